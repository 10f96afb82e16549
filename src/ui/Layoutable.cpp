/*
 * Implements the shared editor-element base. The constructor registers each size hint and frame
 * setting under its layout parameter name, so the layout reader can write them by name. set_bounds
 * turns the hints into margins inside an offered rectangle, add_child and update_layout walk the
 * component tree, and _paint_borders draws the frame chosen by frame_type. Greying out is
 * inherited through the chain of Layoutable parents. The destructor emits _on_dtor before
 * unlinking, while the element's members are still valid.
 */
#include "ui/Layoutable.h"

#include "foundation/TextHelpers.h"

#include <typeinfo>

namespace ormo
{
bool Layoutable::_debug_draw_outer_borders = false;
bool Layoutable::_debug_draw_inner_borders = false;

Layoutable::Layoutable (PluginUi* ui, juce::Component& self, const SizeHints& hints)
    : _self (self), _size_hints (hints), _plugin_ui (ui), _observer (self)
{
    // These are pointers into this object's own members, so a layout line setting W or frame_thick
    // writes straight into them.
    _named_floats.add ("W", &_size_hints.W);
    _named_floats.add ("H", &_size_hints.H);
    _named_floats.add ("L", &_size_hints.L);
    _named_floats.add ("R", &_size_hints.R);
    _named_floats.add ("T", &_size_hints.T);
    _named_floats.add ("B", &_size_hints.B);
    _named_floats.add ("V", &_size_hints.V);
    _named_floats.add ("S", &_size_hints.S);
    _named_floats.add ("A", &_size_hints.A);
    _named_floats.add ("X", &_size_hints.X);
    _named_floats.add ("Y", &_size_hints.Y);
    _named_strings.add ("tooltip", &_tooltip);
    _named_strings.add ("frame_type", &_frame_type);
    // Colour parameters write the colour's name, not a colour; NamedColour looks the new name up
    // on its next get_colour.
    _named_strings.add ("frame_clr", _frame_clr.get_name_ptr());
    _named_floats.add ("header_h", &_header_h);
    _named_floats.add ("header_alpha", &_header_alpha);
    _named_strings.add ("frame_back_clr", _frame_back_clr.get_name_ptr());
    _named_floats.add ("frame_thick", &_frame_thick);
    _named_floats.add ("gray_out_alpha", &_gray_out_alpha);
    _named_floats.add ("round_corners", &_round_corners);
    _named_floats.add ("with_header", &_with_header);

    self.setName ("layoutable");
}

Layoutable::~Layoutable()
{
    // Emitted before unlink_from_all so that its receivers are still reached.
    _on_dtor.emit();
    unlink_from_all();
    // Drops any component effect and repaints the component without it.
    if (_self.getComponentEffect() != nullptr)
    {
        _self.setComponentEffect (nullptr);
        _self.repaint();
    }
}

juce::String Layoutable::_to_string()
{
    // typeid of the pointer gives its static type, so this names Layoutable* whatever the
    // element's real class is.
    return __merge ({ typeid (this).name(), "$" + _id });
}

void Layoutable::set_bounds (juce::Component& c, juce::Rectangle<int> offered)
{
    // Plain components get the whole offered rectangle.
    auto* element = dynamic_cast<Layoutable*> (&c);
    if (element == nullptr)
    {
        c.setBounds (offered);
        return;
    }

    const auto& h = element->_size_hints;
    const auto width_offered = (float) offered.getWidth();
    const auto height_offered = (float) offered.getHeight();

    // Each margin is a fraction of the whole offered size, not of what remains. For example,
    // offered 200 wide with S=0.1 and L=0.05 gives left=30 and width 170; R=0 gives right=20 and
    // width 150.
    const auto left = (int) (((h.S + h.A) + h.L) * width_offered);
    auto width = juce::jmax (0, offered.getWidth() - left);
    const auto right = (int) (((h.S + h.A) + h.R) * width_offered);
    width = juce::jmax (0, width - right);
    const auto top = (int) (((h.A + h.V) + h.T) * height_offered);
    auto height = juce::jmax (0, offered.getHeight() - top);
    const auto bottom = (int) (((h.A + h.V) + h.B) * height_offered);
    height = juce::jmax (0, height - bottom);

    // The position is shifted by left and top even when the clamped size is zero.
    c.setBounds (offered.getX() + left, offered.getY() + top, width, height);
}

void Layoutable::add_child (juce::Component& child, bool attach)
{
    // Recorded before setVisible(true) below, so that a re-adopted child can get its earlier
    // visibility back.
    const bool was_visible = child.isVisible();
    auto* element = dynamic_cast<Layoutable*> (&child);
    // In release builds a plain child is still reparented; only the id and the added flag are
    // skipped.
    jassert (element != nullptr);

    // The child leaves its old parent even when attach is false, which leaves it with no parent at
    // all.
    if (auto* old_parent = child.getParentComponent())
        old_parent->removeChildComponent (old_parent->getIndexOfChildComponent (&child));

    if (attach)
    {
        child.setVisible (true);
        _self.addChildComponent (child);
        if (element != nullptr && element->_was_added)
            child.setVisible (was_visible);
    }

    if (element != nullptr)
    {
        // Copies this element's id as it is now; a later change of _id is not followed.
        element->_parent_id = _id;
        element->_was_added = true;
    }
}

void Layoutable::update_layout()
{
    // resized runs before the recursion, so each child lays itself out only after its parent has
    // placed it.
    _self.resized();
    // Plain children are skipped, and so are all their descendants.
    for (auto* child : _self.getChildren())
        if (auto* element = dynamic_cast<Layoutable*> (child))
            element->update_layout();
}

bool Layoutable::is_greyed_out() const
{
    if (_greyed_out)
        return true;
    for (auto* parent = _self.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        auto* element = dynamic_cast<Layoutable*> (parent);
        // A plain component ends the search, even if a greyed-out Layoutable sits above it.
        if (element == nullptr)
            return false;
        if (element->_greyed_out)
            return true;
    }
    return false;
}

void Layoutable::_paint_borders (juce::Graphics& g, juce::Component& component)
{
    const auto w = (float) component.getWidth();
    const auto h = (float) component.getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);

    // Both debug outlines trace the same one-pixel rectangle; the inner one is drawn over the
    // outer one.
    if (_debug_draw_outer_borders)
    {
        g.setColour (juce::Colour (0xff008000));
        g.drawRect (bounds, 1.0f);
    }
    if (_debug_draw_inner_borders)
    {
        g.setColour (juce::Colour (0xffffff00));
        g.drawRect (bounds, 1.0f);
    }

    // Any other frame_type, including an empty one, draws no frame.
    if (_frame_type == "oval")
    {
        g.setColour (_frame_clr.get_colour());
        // The radius is half the height times round_corners, so 1.0 gives a pill shape and 0 gives
        // square corners.
        g.fillRoundedRectangle (bounds, h * 0.5f * _round_corners);
    }
    else if (_frame_type == "inner")
    {
        // Draws a 2-pixel black outline, then 1-pixel frame-colour lines along the bottom and
        // right edges.
        g.setColour (juce::Colour (0xff000000));
        g.drawLine (0.0f, h - 1.0f, w, h - 1.0f, 2.0f);
        g.drawLine (0.0f, h - 1.0f, 0.0f, 0.0f, 2.0f);
        g.drawLine (0.0f, 0.0f, w, 0.0f, 2.0f);
        g.drawLine (w - 1.0f, 0.0f, w - 1.0f, h - 1.0f, 2.0f);
        g.setColour (_frame_clr.get_colour());
        g.drawLine (0.0f, h, w, h, 1.0f);
        g.drawLine (w, h, w, 0.0f, 1.0f);
    }
    else if (_frame_type == "flat")
    {
        g.setColour (_frame_clr.get_colour());
        g.drawRect (bounds, 1.0f);
    }
    else if (_frame_type == "round")
    {
        g.setColour (_frame_clr.get_colour());
        // Uses a fixed radius of 5% of the height; round_corners does not apply here.
        g.drawRoundedRectangle (bounds, 0.05f * h, 1.0f);
    }
    else if (_frame_type == "fill")
    {
        g.setColour (_frame_clr.get_colour());
        g.fillRect (bounds);
    }
    else if (_frame_type == "block")
    {
        // For example, h=40 with the default round_corners of 1.0 gives a 2-pixel corner.
        const auto corner = 0.05f * h * _round_corners;
        g.setColour (_frame_back_clr.get_colour());
        g.fillRoundedRectangle (bounds, corner);

        // with_header is a float parameter read as a flag: any value above 0.5 turns it on.
        if (_with_header > 0.5f)
        {
            // A band at the bottom: rounded lower corners, square upper ones.
            const auto y0 = (1.0f - _header_h) * h;
            // For example, header_h=0.25 and h=40 put y0 at 30 and make the band 10 high.
            const auto band_h = juce::jmax (0.0f, h - y0);
            juce::Path band;
            band.addRoundedRectangle (0.0f, y0, w, band_h, corner);
            // The extra rectangle squares off the band's upper corners; non-zero winding fills the
            // overlap once instead of leaving a hole.
            band.addRectangle (0.0f, y0, w, juce::jmax (0.0f, band_h * 0.5f));
            band.setUsingNonZeroWinding (true);

            // Greyed-out elements use the disabled header colour as it is, ignoring header_alpha.
            if (is_greyed_out())
            {
                g.setColour (_disabled_header_clr.get_colour());
            }
            else
            {
                // header_alpha is clamped to 0..1 and scaled to a byte; for example, 0.5 gives
                // 128.
                const auto alpha = _header_alpha <= 0.0f   ? juce::uint8 (0)
                                   : _header_alpha >= 1.0f ? juce::uint8 (255)
                                                           : (juce::uint8) juce::roundToInt (_header_alpha * 255.0f);
                g.setColour (_frame_clr.get_colour().withAlpha (alpha));
            }
            g.fillPath (band);
        }

        // The outline is drawn last, over the header band, with thickness frame_thick.
        g.setColour (_frame_clr.get_colour());
        g.drawRoundedRectangle (bounds, corner, _frame_thick);
    }
}
} // namespace ormo
