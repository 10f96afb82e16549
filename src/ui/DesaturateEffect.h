#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The greyed-out look: every pixel becomes the average of its three colour
    bytes (undoing and redoing the premultiplied alpha of ARGB pixels in integer
    steps), then the image is drawn with the given opacity. */
class DesaturateEffect : public juce::ImageEffectFilter
{
public:
    void applyEffect (juce::Image& image, juce::Graphics& g, float scale_factor, float alpha) override;

    /** The grey value of one premultiplied ARGB pixel. */
    static juce::uint8 grey_of_argb (juce::uint32 b, juce::uint32 g, juce::uint32 r, juce::uint32 a) noexcept;
};
} // namespace ormo
