/*
 * Draws a push button from named parameters. The constructor binds the fields by name, and resized
 * copies the stored text into the button text. Each paint fills the background, optionally frames
 * it, then draws the text in the colour state_colour picks from the enabled, hover and press
 * state.
 */
#include "widgets/TextActionButton.h"

#include "widgets/StateColours.h"

namespace ormo
{
TextActionButton::TextActionButton (PluginUi* ui, juce::String text_)
    : juce::TextButton (juce::String()),
      Layoutable (ui, *this, SizeHints {}),
      SyncableButton (this, this),
      text (std::move (text_))
{
    // Each field is registered by address, so a value set under its name lands directly in the
    // member that paint reads.
    _named_floats.add ("text_h", &text_h);
    _named_floats.add ("draw_border", &draw_border);
    _named_floats.add ("border_strength", &border_strength);
    _named_strings.add ("text", &text);
    _named_strings.add ("text_clr", text_clr.get_name_ptr());
    _named_strings.add ("disabled_clr", disabled_clr.get_name_ptr());
    _named_strings.add ("back_clr", back_clr.get_name_ptr());
}

TextActionButton::~TextActionButton()
{
    unlink_from_all();
}

void TextActionButton::resized()
{
    // Compared first so an unchanged text causes no repaint.
    if (text != getButtonText())
    {
        setButtonText (text);
        repaint();
    }
}

juce::Colour TextActionButton::state_colour (bool highlighted, bool down)
{
    if (! isEnabled())
        return disabled_clr.get_colour();
    auto c = text_clr.get_colour();
    if (highlighted)
        c = brightened (c);
    if (down)
        c = brightened (c);
    return c;
}

void TextActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (back_clr.get_colour());
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));

    g.setColour (state_colour (highlighted, down));
    // Any positive draw_border frames the button in the text's colour, border_strength pixels
    // thick.
    if (draw_border > 0.0f)
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), border_strength);

    g.setFont (text_font (text_h, h));
    // The text may wrap to up to 10 lines and is squeezed to fit the button.
    g.drawFittedText (getButtonText(), 0, 0, getWidth(), getHeight(), juce::Justification::centred, 10);

    paint_borders (g, this);
}
} // namespace ormo
