/*
 * Creates groups lazily by name and keeps them for the holder's lifetime.
 */
#include "ui/SelectionGroupsHolder.h"

namespace ormo
{
std::shared_ptr<SelectionGroup> SelectionGroupsHolder::get_or_create (const juce::String& name)
{
    if (! _groups.contains (name))
        _groups.set (name, std::make_shared<SelectionGroup> (name));
    return _groups[name];
}
} // namespace ormo
