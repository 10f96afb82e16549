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

/** The pixels row by row into one unpadded buffer. */
std::vector<unsigned char> packed (const juce::Image::BitmapData& bitmap, int channels)
{
    std::vector<unsigned char> out ((size_t) (bitmap.width * bitmap.height * channels));
    auto* to = out.data();
    for (int y = 0; y < bitmap.height; ++y)
    {
        const auto* row = bitmap.getLinePointer (y);
        for (int x = 0; x < bitmap.width; ++x, to += channels)
            std::copy (row + x * bitmap.pixelStride, row + x * bitmap.pixelStride + channels, to);
    }
    return out;
}

/** A filter's overshoot can leave a colour byte above its pixel's alpha, which is no
    premultiplied colour at all; such bytes are cut to the alpha. */
void keep_premultiplied (std::vector<unsigned char>& argb)
{
    for (size_t i = 0; i + 3 < argb.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            argb[i + c] = std::min (argb[i + c], argb[i + 3]);
}

void unpack (const std::vector<unsigned char>& from, juce::Image::BitmapData& bitmap, int channels)
{
    const auto* in = from.data();
    for (int y = 0; y < bitmap.height; ++y)
    {
        auto* row = bitmap.getLinePointer (y);
        for (int x = 0; x < bitmap.width; ++x, in += channels)
            std::copy (in, in + channels, row + x * bitmap.pixelStride);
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

    std::vector<unsigned char> output ((size_t) (width * height * layout.channels));
    const int flags = layout.channels == 4 ? STBIR_FLAG_ALPHA_PREMULTIPLIED : 0;
    if (stbir_resize_uint8_generic (input.data(), in.width, in.height, in.width * layout.channels,
                                    output.data(), width, height, width * layout.channels,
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
