#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Lets a host parameter ask the model for a value text of its own. */
class Value2StringAccessor
{
public:
    virtual ~Value2StringAccessor() = default;

    /** The model's text for the value, empty when it has none. */
    virtual juce::String get_specific_conversion (juce::String id, float value) = 0;
};
} // namespace ormo
