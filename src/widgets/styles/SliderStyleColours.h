#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** A disabled slider's colour: each of red, green and blue times 1 / 1.4,
    truncated, alpha kept (the framework's darker by 0.4). */
inline juce::Colour darkened (juce::Colour c) noexcept
{
    return c.darker (0.4f);
}

/** A disabled slider's value colour: grey of the largest channel, then darkened. */
inline juce::Colour greyed (juce::Colour c) noexcept
{
    const auto m = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
    return darkened (juce::Colour (m, m, m, c.getAlpha()));
}
} // namespace ormo
