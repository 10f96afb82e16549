#include "widgets/SvgActionButton.h"

#include "widgets/StateColours.h"

#include <utility>

namespace ormo
{
namespace
{
/** A copy of the drawing with every exactly opaque white fill and stroke in the colour. */
std::unique_ptr<juce::Drawable> recoloured (const juce::Drawable& drawing, juce::Colour colour)
{
    auto copy = drawing.createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    return copy;
}

/** Every copy of a path works out its stroke's outline again, and the button makes
    fifteen copies for each set of pictures. So the source gets no stroke to work
    out: a stroke that is never drawn (its fill is invisible, and only opaque white
    is recoloured) gets no width, and a path drawn only by its stroke becomes its
    outline, filled with the stroke's fill. Both draw, and recolour, as before. */
void prepare_for_copies (juce::Drawable& drawing)
{
    if (auto* shape = dynamic_cast<juce::DrawableShape*> (&drawing))
    {
        const bool has_stroke = shape->getStrokeType().getStrokeThickness() > 0.0f;
        auto* path = dynamic_cast<juce::DrawablePath*> (shape);
        if (has_stroke && ! shape->getStrokeFill().isInvisible() && shape->getFill().isInvisible() && path != nullptr)
        {
            const auto outline = path->getStrokePath();
            const auto fill = path->getStrokeFill();
            path->setStrokeThickness (0.0f);
            path->setStrokeFill (juce::FillType (juce::Colours::transparentBlack));
            path->setFill (fill);
            path->setPath (outline);
        }
        else if (has_stroke && shape->getStrokeFill().isInvisible())
        {
            shape->setStrokeThickness (0.0f);
        }
    }
    for (auto* child : drawing.getChildren())
        if (auto* part = dynamic_cast<juce::Drawable*> (child))
            prepare_for_copies (*part);
}
} // namespace

SvgActionButton::SvgActionButton (PluginUi* ui, const void* data, size_t size, bool stretched)
    : juce::DrawableButton (juce::String(), stretched ? ImageStretched : ImageFitted),
      Layoutable (ui, *this, SizeHints {}),
      SyncableButton (this, this)
{
    juce::MemoryInputStream stream (data, size, false);
    _drawing = juce::Drawable::createFromImageDataStream (stream);
    if (_drawing != nullptr)
        prepare_for_copies (*_drawing);

    _named_strings.add ("on_clr", on_clr.get_name_ptr());
    _named_strings.add ("off_clr", off_clr.get_name_ptr());
    _named_strings.add ("disabled_clr", disabled_clr.get_name_ptr());
    _named_strings.add ("tooltip_off", &tooltip_off);

    onStateChange = [this] {
        // Not while only under the mouse.
        if (getState() == buttonNormal || getState() == buttonDown)
            on_toggle_state_change.emit (getToggleState());
    };

    _update_image();
}

SvgActionButton::~SvgActionButton()
{
    unlink_from_all();
    onStateChange = nullptr;
}

void SvgActionButton::update_image()
{
    _update_image();
}

void SvgActionButton::_update_image()
{
    // Without a drawing there is nothing to recolour: the button shows only its frame.
    if (_drawing == nullptr)
        return;

    // The pictures do not depend on the size: new ones only for new colours.
    const std::array<juce::Colour, 3> colours { off_clr.get_colour(), on_clr.get_colour(), disabled_clr.get_colour() };
    if (_picture_colours == colours)
        return;
    _picture_colours = colours;

    const auto [off, on, disabled_colour] = colours;
    const auto disabled = recoloured (*_drawing, disabled_colour);
    const auto normal = recoloured (*_drawing, off);
    const auto over = recoloured (*_drawing, brightened (off));
    const auto down = recoloured (*_drawing, brightened (on));
    const auto normal_on = recoloured (*_drawing, on);
    const auto over_on = recoloured (*_drawing, brightened (on));
    const auto down_on = recoloured (*_drawing, brightened (off));
    // New pictures lay the button out again; that pass must not make them once more.
    const bool was_resizing = std::exchange (_resizing, true);
    setImages (normal.get(), over.get(), down.get(), disabled.get(), normal_on.get(), over_on.get(), down_on.get(), disabled.get());
    _resizing = was_resizing;
}

void SvgActionButton::mouseDown (const juce::MouseEvent& e)
{
    juce::Component::SafePointer<SvgActionButton> alive (this);
    if (on_click.emit (getToggleState(), e) || alive == nullptr)
        return;
    juce::DrawableButton::mouseDown (e);
    if (alive == nullptr)
        return;
    after_click.emit (getToggleState());
}

void SvgActionButton::resized()
{
    juce::DrawableButton::resized();
    if (! _resizing)
    {
        _resizing = true;
        update_image();
        _resizing = false;
    }
}

void SvgActionButton::paintButton (juce::Graphics& g, bool, bool)
{
    paint_borders (g, this);
}

juce::String SvgActionButton::get_tooltip()
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    return _tooltip;
}
} // namespace ormo
