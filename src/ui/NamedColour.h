#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** A colour given by its name in the ColourRegistry. The name is looked up
    again only when it or the registry's version changed since the last lookup,
    so asking for the colour on every paint is cheap. Message thread only. */
class NamedColour
{
public:
    explicit NamedColour (const juce::String& name);

    /** The colour to paint with now. */
    juce::Colour get_colour();

    const juce::String& get_name() const noexcept { return _name; }
    void set_name (const juce::String& name) { _name = name; }

    /** The name itself, for colour layout parameters that write into it. */
    juce::String* get_name_ptr() noexcept { return &_name; }

private:
    void _look_up();

    juce::String _name;
    juce::String _looked_up_name;
    juce::Colour _colour;
    int _registry_version = 0;
};
} // namespace ormo
