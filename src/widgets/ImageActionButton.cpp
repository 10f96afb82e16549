/*
 * Wraps juce::ImageButton so that the image, the three opacities and the off_clr overlay reach the
 * framework button. The layout description may set these after construction, so setImage runs
 * again from resized() and paint(); it hands them over only when they changed. get_tooltip chooses
 * between the two tooltip strings by the toggle state.
 */
#include "widgets/ImageActionButton.h"

namespace ormo
{
ImageActionButton::ImageActionButton (PluginUi* ui, const juce::Image& image_, float opacity_normal_, float opacity_over_, float opacity_down_)
    : juce::ImageButton (juce::String()),
      Layoutable (ui, *this, SizeHints {}),
      SyncableButton (this, this),
      image (image_),
      opacity_normal (opacity_normal_),
      opacity_over (opacity_over_),
      opacity_down (opacity_down_)
{
    // This first call uses the constructor's opacities; later layout values are applied by the
    // calls in resized and paint.
    setImage();
    _named_floats.add ("opacity_normal", &opacity_normal);
    _named_floats.add ("opacity_over", &opacity_over);
    _named_floats.add ("opacity_down", &opacity_down);
    // on_clr is only registered by name here; setImage uses off_clr alone.
    _named_strings.add ("on_clr", on_clr.get_name_ptr());
    _named_strings.add ("off_clr", off_clr.get_name_ptr());
    _named_strings.add ("tooltip_off", &tooltip_off);
}

ImageActionButton::~ImageActionButton()
{
    unlink_from_all();
}

void ImageActionButton::setImage()
{
    const auto overlay = off_clr.get_colour();
    const Opacities opacities { opacity_normal, opacity_over, opacity_down };
    // The opacities count too: the layout line sets them after construction.
    if (getNormalImage() == image && last_overlay == overlay && _last_opacities == opacities)
        return;

    // No resize to the image, rescale with the button, keep proportions; the final 0 means every
    // point of the bounds takes the mouse.
    setImages (false, true, true, image, opacity_normal, overlay, image, opacity_over, overlay, image, opacity_down, overlay, 0.0f);
    last_overlay = overlay;
    _last_opacities = opacities;
    repaint();
}

void ImageActionButton::resized()
{
    setImage();
}

void ImageActionButton::paint (juce::Graphics& g)
{
    setImage();
    paint_borders (g, this);
    juce::ImageButton::paint (g);
}

juce::String ImageActionButton::get_tooltip()
{
    // An empty tooltip_off falls back to the regular tooltip even while the button is off.
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return _tooltip;
}
} // namespace ormo
