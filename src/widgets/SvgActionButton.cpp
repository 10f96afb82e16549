#include "widgets/SvgActionButton.h"

#include "widgets/StateColours.h"

#include <iterator>
#include <map>
#include <string>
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
    is recoloured) gets no width; a path drawn only by its stroke becomes its
    outline, filled with the stroke's fill; a path with a fill and a stroke keeps
    its fill and gets its outline as a path of its own right after it. All draw,
    and recolour, as before. */
void prepare_for_copies (juce::Drawable& drawing)
{
    auto* composite = dynamic_cast<juce::DrawableComposite*> (&drawing);
    if (composite == nullptr)
        return;

    for (int i = 0; i < composite->getNumChildComponents(); ++i)
    {
        auto* part = dynamic_cast<juce::Drawable*> (composite->getChildComponent (i));
        if (part == nullptr)
            continue;
        auto* path = dynamic_cast<juce::DrawablePath*> (part);
        if (path == nullptr || path->getStrokeType().getStrokeThickness() <= 0.0f)
        {
            prepare_for_copies (*part);
            continue;
        }

        const auto stroke_fill = path->getStrokeFill();
        if (stroke_fill.isInvisible())
        {
            path->setStrokeThickness (0.0f);
            continue;
        }

        const auto outline = path->getStrokePath();
        if (path->getFill().isInvisible())
        {
            path->setStrokeThickness (0.0f);
            path->setFill (stroke_fill);
            path->setPath (outline);
            continue;
        }

        // A copy keeps the clip path and the transform.
        auto stroke = path->createCopy();
        auto& stroke_path = dynamic_cast<juce::DrawablePath&> (*stroke);
        stroke_path.setStrokeThickness (0.0f);
        stroke_path.setFill (stroke_fill);
        stroke_path.setPath (outline);
        // The fill keeps the place it had with the stroke: two points that draw
        // nothing hold its bounds, so it lands on the same pixels as before.
        auto fill = path->getPath();
        const auto area = outline.getBounds();
        fill.startNewSubPath (area.getTopLeft());
        fill.startNewSubPath (area.getBottomRight());
        path->setStrokeThickness (0.0f);
        path->setPath (fill);
        composite->addAndMakeVisible (stroke.release(), ++i);
    }
}
/** The prepared drawing of the bytes, shared by every button made of the same bytes
    while one of them lives: an editor has several buttons of each icon. Keyed by
    the bytes themselves, since a button may be made of any memory. */
std::shared_ptr<const juce::Drawable> shared_drawing (const void* data, size_t size)
{
    static std::map<std::string, std::weak_ptr<const juce::Drawable>> drawings;
    for (auto entry = drawings.begin(); entry != drawings.end();)
        entry = entry->second.expired() ? drawings.erase (entry) : std::next (entry);

    std::string bytes (static_cast<const char*> (data), size);
    if (const auto entry = drawings.find (bytes); entry != drawings.end())
        return entry->second.lock();

    juce::MemoryInputStream stream (data, size, false);
    std::shared_ptr<juce::Drawable> drawing = juce::Drawable::createFromImageDataStream (stream);
    if (drawing == nullptr)
        return {};
    prepare_for_copies (*drawing);
    drawings.emplace (std::move (bytes), drawing);
    return drawing;
}
} // namespace

SvgActionButton::SvgActionButton (PluginUi* ui, const void* data, size_t size, bool stretched)
    : juce::DrawableButton (juce::String(), stretched ? ImageStretched : ImageFitted),
      Layoutable (ui, *this, SizeHints {}),
      SyncableButton (this, this)
{
    _drawing = shared_drawing (data, size);

    _named_strings.add ("on_clr", on_clr.get_name_ptr());
    _named_strings.add ("off_clr", off_clr.get_name_ptr());
    _named_strings.add ("disabled_clr", disabled_clr.get_name_ptr());
    _named_strings.add ("tooltip_off", &tooltip_off);

    onStateChange = [this] {
        // Not while only under the mouse.
        if (getState() == buttonNormal || getState() == buttonDown)
            on_toggle_state_change.emit (getToggleState());
    };
    // The pictures come with the first size, in the colours the button has then.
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
