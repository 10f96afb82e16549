#pragma once

#include "ui/SelectionGroup.h"

#include <memory>

namespace ormo
{
/** The editor's selection groups by name. */
class SelectionGroupsHolder
{
public:
    /** The group of that name, made and kept when there is none yet. */
    std::shared_ptr<SelectionGroup> get_or_create (const juce::String& name);

    int size() const noexcept { return _groups.size(); }

private:
    juce::HashMap<juce::String, std::shared_ptr<SelectionGroup>> _groups;
};
} // namespace ormo
