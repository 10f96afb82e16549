#pragma once

#include "ui/UiKit.h"

#include <memory>
#include <vector>

namespace ormo
{
/** Lets a test read what a kit keeps alive and which ids it has taken. */
struct UiKitTestAccess
{
    using Kept = std::vector<std::shared_ptr<juce::Component>>;

    static const Kept& owned_components (const UiKit& kit) { return kit._owned_components; }
    static const Kept& anonymous_components (const UiKit& kit) { return kit._anonymous_components; }
    static const juce::StringArray& initial_ids (const UiKit& kit) { return kit._initial_ids; }
    static const juce::StringArray& named_ids (const UiKit& kit) { return kit._named_ids; }
};
} // namespace ormo
