#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** A widget's colour under the mouse: each of red, green and blue becomes
    255 - (255 - channel) / 1.4 (truncated), alpha kept. */
inline juce::Colour brightened (juce::Colour c) noexcept
{
    return c.brighter (0.4f);
}

/** Text placement from a layout number: -1 left, 1 right, anything else centred;
    the vertical one -1 top, 1 bottom, anything else centred. */
inline juce::Justification justification_of (float h_just, float v_just) noexcept
{
    const int h = h_just == -1.0f ? juce::Justification::left
                  : h_just == 1.0f ? juce::Justification::right
                                   : juce::Justification::horizontallyCentred;
    const int v = v_just == -1.0f ? juce::Justification::top
                  : v_just == 1.0f ? juce::Justification::bottom
                                   : juce::Justification::verticallyCentred;
    return juce::Justification (h | v);
}

/** The font of a widget's text: a share of a height, never below 2 pixels. */
inline juce::Font text_font (float share, float height)
{
    return juce::Font (juce::jmax (share * height, 2.0f));
}
} // namespace ormo
