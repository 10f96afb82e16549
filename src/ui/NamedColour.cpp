/*
 * Caches the registry colour for a name and refreshes it when the name or the registry version
 * changes. In high-contrast mode the registry answers directly on every call.
 */
#include "ui/NamedColour.h"

#include "ui/ColourRegistry.h"

namespace ormo
{
NamedColour::NamedColour (const juce::String& name) : _name (name)
{
    _look_up();
}

juce::Colour NamedColour::get_colour()
{
    auto& registry = ColourRegistry::_the_registry;
    // set_name changes only _name, so this mismatch is what triggers the lookup.
    if (_name != _looked_up_name || _registry_version != registry._version)
        _look_up();

    if (registry._high_contrast_mode)
        return registry._get_high_contrast_mode_clr (_name);
    return _colour;
}

void NamedColour::_look_up()
{
    auto& registry = ColourRegistry::_the_registry;
    _colour = registry._get_clr (_name);
    _looked_up_name = _name;
    _registry_version = registry._version;
}
} // namespace ormo
