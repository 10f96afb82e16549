/*
 * Draws a two-state button either as plain text or as a round indicator with the text to its
 * right. Both looks are coloured by state_colour from the toggle state, hover and press. Named
 * parameters are bound to the fields in the constructor and applied in updated_named_params. Every
 * state change refreshes the on or off text before the signals fire, and each resize reapplies the
 * radio group.
 */
#include "widgets/TextToggleButton.h"

#include "widgets/StateColours.h"

namespace ormo
{
TextToggleButton::TextToggleButton (PluginUi* ui)
    : juce::ToggleButton (juce::String()),
      Layoutable (ui, *this, SizeHints {}),
      SyncableButton (this, this)
{
    _named_floats.add ("text_h", &text_h);
    _named_floats.add ("draw_border", &draw_border);
    _named_floats.add ("draw_circle", &draw_circle);
    _named_floats.add ("draw_text", &draw_text);
    _named_floats.add ("fix_text_clr", &fix_text_clr);
    _named_floats.add ("circle_thick", &circle_thick);
    _named_floats.add ("circle_diam", &circle_diam);
    _named_floats.add ("underline", &underline);
    _named_floats.add ("underline_h", &underline_h);
    _named_floats.add ("border_strength", &border_strength);
    _named_floats.add ("group_id", &group_id);
    _named_floats.add ("h_just", &h_just);
    _named_floats.add ("v_just", &v_just);
    _named_strings.add ("text", &text);
    _named_strings.add ("on_text", &on_text);
    _named_strings.add ("off_text", &off_text);
    _named_strings.add ("state", &state);
    _named_strings.add ("tooltip_off", &tooltip_off);
    _named_strings.add ("on_clr", on_clr.get_name_ptr());
    _named_strings.add ("off_clr", off_clr.get_name_ptr());
    _named_strings.add ("disabled_clr", disabled_clr.get_name_ptr());
    _named_strings.add ("text_clr", text_clr.get_name_ptr());
}

TextToggleButton::~TextToggleButton()
{
    unlink_from_all();
}

void TextToggleButton::updated_named_params()
{
    // Any other state text leaves the toggle state as it is; "on" switches it on with a
    // synchronous notification, which runs buttonStateChanged.
    if (state == "on")
        setToggleState (true, juce::sendNotificationSync);
    update_button_text();
}

void TextToggleButton::update_button_text()
{
    // A fixed text wins over both state texts; with text empty and the button off, off_text is
    // shown.
    const auto wanted = text.isNotEmpty() ? text : (getToggleState() ? on_text : off_text);
    if (wanted != getButtonText())
    {
        setButtonText (wanted);
        repaint();
    }
}

juce::String TextToggleButton::get_tooltip()
{
    if (! getToggleState() && tooltip_off.isNotEmpty())
        return tooltip_off;
    if (_tooltip.isNotEmpty())
        return _tooltip;
    return "Button state is set to: " + getButtonText();
}

void TextToggleButton::resized()
{
    // Radio group changes switch the other members off only when this one is on.
    setRadioGroupId ((int) group_id, juce::sendNotificationSync);
}

void TextToggleButton::buttonStateChanged()
{
    // Refreshed first so listeners see the button text of the new state.
    update_button_text();
    on_state_changed.emit();
    on_new_state.emit (getToggleState());
}

juce::Colour TextToggleButton::state_colour (bool highlighted, bool down)
{
    if (! isEnabled())
        return disabled_clr.get_colour();
    auto c = getToggleState() ? on_clr.get_colour() : off_clr.get_colour();
    if (highlighted)
        c = brightened (c);
    // The hover brightening is discarded here, so an off button being pressed shows brightened
    // on_clr.
    if (down) // the look of the state the click leads to
        c = brightened (getToggleState() ? off_clr.get_colour() : on_clr.get_colour());
    return c;
}

void TextToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto c = state_colour (highlighted, down);
    g.setColour (c);
    // The colour set here is what the plain look draws its frame, text and underline in.
    if (draw_circle > 0.5f)
        _paint_circle (g, c);
    else
        _paint_plain (g);
    paint_borders (g, this);
}

void TextToggleButton::_paint_plain (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (draw_border > 0.0f)
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), border_strength);

    if (draw_text > 0.5f)
    {
        g.setFont (text_font (text_h, h));
        g.drawFittedText (getButtonText(), 0, 0, getWidth(), getHeight(), justification_of (h_just, v_just), 10);
    }

    if (underline > 0.0f && getToggleState())
    {
        // Measured in the current font, which is the text font only when draw_text is on; w 100
        // and text 30 wide give uw 40, starting at x 30.
        const auto uw = g.getCurrentFont().getStringWidthFloat (getButtonText()) + 0.1f * w;
        // With h 20 and underline_h 0.1 the bar is 2 pixels high at y 18; jmax keeps a negative
        // share from giving a negative height.
        g.fillRect (juce::Rectangle<float> ((w - uw) / 2.0f, h * (1.0f - underline_h), uw, juce::jmax (h * underline_h, 0.0f)));
    }
}

void TextToggleButton::_paint_circle (juce::Graphics& g, juce::Colour c)
{
    const int width = getWidth();
    const int height = getHeight();
    const auto h = (float) height;
    // For h 20 and the defaults: t 1, ring size s 18, dot d 12.6, ring at x0 1 and y0 1, so the
    // indicator fills the left h by h square.
    const auto t = circle_thick * h;
    const auto s = h - 2.0f * t;
    const auto d = circle_diam * s;
    const auto x0 = (juce::jmax (h, 0.0f) - s) / 2.0f;
    const auto y0 = t;

    if (draw_text > 0.5f)
    {
        // Otherwise the text takes the state colour already set by paintButton.
        if (fix_text_clr > 0.5f)
            g.setColour (text_clr.get_colour());
        g.setFont (text_font (text_h, h));
        g.drawFittedText (getButtonText(), height + 2, 0, juce::jmax (width - height - 2, 0), height, juce::Justification::centredLeft, 10);
    }

    g.setColour (c);
    g.fillEllipse (x0 + (s - d) / 2.0f, y0 + (s - d) / 2.0f, d, d);
    // While on, the ring takes off_clr around the state-coloured dot; while off, ring and dot
    // share the state colour.
    g.setColour (getToggleState() ? off_clr.get_colour() : c);
    g.drawEllipse (x0, y0, s, s, t);
}
} // namespace ormo
