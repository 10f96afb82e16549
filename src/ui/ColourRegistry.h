#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** The process-wide table of named colours (_the_registry), filled from a colour
    text each time an editor is built. Message thread only; no lock. */
class ColourRegistry
{
public:
    ColourRegistry();
    ~ColourRegistry();

    ColourRegistry (const ColourRegistry&) = delete;
    ColourRegistry& operator= (const ColourRegistry&) = delete;

    /** Reads a colour text into the table, adding and replacing names without
        clearing it first, then raises _version by one (also when nothing was defined).
        A line is "name = 0xAARRGGBB" (the prefix is optional) or "name = earlier_name",
        which copies that name's present colour; "#" and "//" begin comments. */
    void _read_from_stream (juce::InputStream& stream);

    /** Transparent black while the table is empty, _default_colour for a name it
        lacks, else the stored colour. */
    juce::Colour _get_clr (const juce::String& name) const;

    /** As _get_clr, but the colour stored under "hcm_" + name wins when there is one. */
    juce::Colour _get_high_contrast_mode_clr (const juce::String& name) const;

    /** The text without surrounding whitespace when that is a non-empty run of
        A-Z, a-z, 0-9 and "_"; else the empty text. */
    static juce::String _as_identifer (const juce::String& text);

    static ColourRegistry _the_registry;

    juce::HashMap<juce::String, juce::Colour> _colours { 101 };
    juce::Colour _default_colour { 0xffff0000 };
    int _version = -1;
    bool _high_contrast_mode = false;

private:
    void _read_line (const juce::String& line);
};
} // namespace ormo
