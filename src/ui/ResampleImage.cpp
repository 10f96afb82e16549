#include "ui/ResampleImage.h"

// The implementation is compiled here, private to this file.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <vector>

namespace ormo
{
namespace
{
/** Channels per pixel as the resampler sees them, and the alpha channel's index.
    ARGB pixels lie in memory as B, G, R, A; RGB as three colour bytes. */
struct Layout
{
    int channels;
    int alpha;
};

bool layout_of (juce::Image::PixelFormat format, Layout& layout)
{
    switch (format)
    {
        case juce::Image::ARGB: layout = { 4, 3 }; return true;
        case juce::Image::RGB: layout = { 3, STBIR_ALPHA_CHANNEL_NONE }; return true;
        case juce::Image::SingleChannel: layout = { 1, STBIR_ALPHA_CHANNEL_NONE }; return true;
        case juce::Image::UnknownFormat:
        default: return false;
    }
}

/** The pixels row by row into one unpadded buffer of 0..1 values. */
std::vector<float> packed (const juce::Image::BitmapData& bitmap, int channels)
{
    std::vector<float> out ((size_t) (bitmap.width * bitmap.height * channels));
    auto* to = out.data();
    for (int y = 0; y < bitmap.height; ++y)
    {
        const auto* row = bitmap.getLinePointer (y);
        for (int x = 0; x < bitmap.width; ++x)
            for (int c = 0; c < channels; ++c)
                *to++ = (float) row[x * bitmap.pixelStride + c] / 255.0f;
    }
    return out;
}

/** The filter overshoots next to sharp edges. A premultiplied pixel is brought back
    into range as a whole, so its colour keeps its ratio to its alpha (a flat colour
    stays that colour up to its edges): above full alpha all four shrink together;
    below none it is empty; no colour above its alpha. */
void keep_premultiplied (std::vector<float>& argb)
{
    for (size_t i = 0; i + 3 < argb.size(); i += 4)
    {
        float* p = argb.data() + i;
        if (! (p[3] > 0.0f))
        {
            p[0] = p[1] = p[2] = p[3] = 0.0f;
            continue;
        }
        if (p[3] > 1.0f)
        {
            for (int c = 0; c < 4; ++c)
                p[c] /= p[3];
        }
        for (int c = 0; c < 3; ++c)
            p[c] = juce::jlimit (0.0f, p[3], p[c]);
    }
}

void unpack (const std::vector<float>& from, juce::Image::BitmapData& bitmap, int channels)
{
    const auto* in = from.data();
    for (int y = 0; y < bitmap.height; ++y)
    {
        auto* row = bitmap.getLinePointer (y);
        for (int x = 0; x < bitmap.width; ++x)
            for (int c = 0; c < channels; ++c)
                row[x * bitmap.pixelStride + c] = (juce::uint8) juce::roundToInt (juce::jlimit (0.0f, 1.0f, *in++) * 255.0f);
    }
}
} // namespace

juce::Image resample_image (const juce::Image& image, int width, int height)
{
    Layout layout {};
    if (! image.isValid() || width <= 0 || height <= 0 || ! layout_of (image.getFormat(), layout))
        return {};

    // Read through a copy of the handle: BitmapData of a const image is read-only anyway.
    juce::Image source (image);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const auto input = packed (in, layout.channels);

    // In floats, so that the filter's overshoot can be undone before rounding.
    std::vector<float> output ((size_t) (width * height * layout.channels));
    const int flags = layout.channels == 4 ? STBIR_FLAG_ALPHA_PREMULTIPLIED : 0;
    const int float_size = (int) sizeof (float);
    if (stbir_resize_float_generic (input.data(), in.width, in.height, in.width * layout.channels * float_size,
                                    output.data(), width, height, width * layout.channels * float_size,
                                    layout.channels, layout.alpha, flags,
                                    STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr)
        == 0)
        return {};
    if (layout.channels == 4)
        keep_premultiplied (output);

    juce::Image result (image.getFormat(), width, height, true, juce::NativeImageType());
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    unpack (output, out, layout.channels);
    return result;
}
} // namespace ormo
