#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ormo
{
/** The image resampled to width x height pixels: a new image of the source's pixel
    format (ARGB, RGB or single channel), of the platform's native type, by
    stb_image_resize's default filters. ARGB is resampled as the premultiplied
    colour it is; where the filter overshoots next to a sharp edge, a pixel is
    brought back into range keeping its colour's ratio to its alpha. An invalid
    image for an invalid source, a size that is not positive, or a format outside
    those three. */
juce::Image resample_image (const juce::Image& image, int width, int height);
} // namespace ormo
