#pragma once

#include "support/UiHarness.h"
#include "ui/NamedColour.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo::test
{
/** The embedded colours and font, as an open editor has them. */
struct EditorLooks
{
    EditorLooks() { read_embedded_colours(); }

    ScopedDefaultFont font;
};

/** The colour the name has in the embedded colour table. */
inline juce::Colour colour_of (const juce::String& name)
{
    return NamedColour (name).get_colour();
}

/** The component sized and painted as it is now (its button state included). */
inline juce::Image painted (juce::Component& c, int width, int height)
{
    c.setSize (width, height);
    return snapshot (c);
}

/** How many pixels of the image have exactly this colour. */
inline int count_pixels (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}

/** Pictures in a row (or a column), on the editor's panel colour, for looking at. */
inline juce::Image gallery (const juce::Array<juce::Image>& images, int gap = 6, bool column = false)
{
    int along = gap, across = 0;
    for (const auto& i : images)
    {
        along += (column ? i.getHeight() : i.getWidth()) + gap;
        across = juce::jmax (across, column ? i.getWidth() : i.getHeight());
    }
    across += 2 * gap;
    juce::Image out (juce::Image::ARGB, juce::jmax (1, column ? across : along), juce::jmax (1, column ? along : across), true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff131313));
    int at = gap;
    for (const auto& i : images)
    {
        g.drawImageAt (i, column ? gap : at, column ? at : gap);
        at += (column ? i.getHeight() : i.getWidth()) + gap;
    }
    return out;
}
} // namespace ormo::test
