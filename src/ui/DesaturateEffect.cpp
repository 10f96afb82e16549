/*
 * Turns each RGB or ARGB pixel of an image grey in place through its bitmap data, then draws the
 * result at the given opacity. Images of other formats are drawn unchanged.
 */
#include "ui/DesaturateEffect.h"

namespace ormo
{
juce::uint8 DesaturateEffect::grey_of_argb (juce::uint32 b, juce::uint32 g, juce::uint32 r, juce::uint32 a) noexcept
{
    const auto s = b + g + r;
    // Fully transparent and fully opaque pixels need no alpha correction, so they take the plain
    // average.
    if (a == 0 || a >= 255)
        return (juce::uint8) (s / 3);
    // The division undoes the premultiplied alpha, the product redoes it.
    const auto v = (((s * 255u) / (3u * a)) * a + 127u) >> 8;
    // Example: a = 128 and b = g = r = 64 give s = 192. Then 192 × 255 / 384 = 127, and 127 × 128
    // + 127 = 16383, so 16383 >> 8 = 63.
    return (juce::uint8) juce::jmin (v, 255u);
}

void DesaturateEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float alpha)
{
    if (image.isValid() && (image.getFormat() == juce::Image::RGB || image.getFormat() == juce::Image::ARGB))
    {
        const bool argb = image.getFormat() == juce::Image::ARGB;
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < pixels.height; ++y)
        {
            for (int x = 0; x < pixels.width; ++x)
            {
                auto* p = pixels.getPixelPointer (x, y);
                if (argb)
                {
                    auto* pixel = reinterpret_cast<juce::PixelARGB*> (p);
                    const auto v = grey_of_argb (pixel->getBlue(), pixel->getGreen(), pixel->getRed(), pixel->getAlpha());
                    pixel->setARGB (pixel->getAlpha(), v, v, v);
                }
                else
                {
                    auto* pixel = reinterpret_cast<juce::PixelRGB*> (p);
                    // RGB pixels have no alpha, so they take the plain average and are written as
                    // opaque.
                    const auto v = (juce::uint8) (((juce::uint32) pixel->getBlue() + pixel->getGreen() + pixel->getRed()) / 3u);
                    pixel->setARGB (255, v, v, v);
                }
            }
        }
    }

    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}
} // namespace ormo
