/*
 * Shows a label whose hit area is the drawn text. Each paint measures the glyph boxes with the
 * same font, justification, line limit and squeeze as the drawing and stores their union in
 * _text_bounds, which the mouse handlers test before firing their signals. Text from set_text or
 * an edit passes through update_text, which also reapplies the justification. The inline editor
 * gets the drawing font and a length, character and optional upper-case filter.
 */
#include "widgets/TextLabel.h"

#include "widgets/UpperCaseFilter.h"

namespace ormo
{
namespace
{
// Shared by the glyph measurement and the drawing so the hit area matches what is drawn.
constexpr int max_lines = 2;

// Only exactly -1 and 1 select an edge; any other value, such as 0.5, centres.
int horizontal_flag (float just)
{
    if (just == -1.0f)
        return juce::Justification::left;
    if (just == 1.0f)
        return juce::Justification::right;
    return juce::Justification::horizontallyCentred;
}

int vertical_flag (float just)
{
    if (just == -1.0f)
        return juce::Justification::top;
    if (just == 1.0f)
        return juce::Justification::bottom;
    return juce::Justification::verticallyCentred;
}
} // namespace

TextLabel::TextLabel (PluginUi* ui, juce::String initial_text)
    : juce::Label ({}, {}), Layoutable (ui, *this, SizeHints {}), text (std::move (initial_text))
{
    _named_floats.add ("text_h", &text_h);
    _named_floats.add ("h_just", &h_just);
    _named_floats.add ("v_just", &v_just);
    _named_floats.add ("edit_multiline", &edit_multiline);
    _named_floats.add ("max_len", &max_len);
    _named_floats.add ("only_uppercase", &only_uppercase);
    _named_strings.add ("text", &text);
    _named_strings.add ("text_clr", text_clr.get_name_ptr());
    _named_strings.add ("text_edit_clr", text_edit_clr.get_name_ptr());
    _named_strings.add ("edit_frame_clr", edit_frame_clr.get_name_ptr());
    _named_strings.add ("edit_back_clr", edit_back_clr.get_name_ptr());
    // Shows the initial text and justification at once rather than at the first resize.
    update_text();
}

TextLabel::~TextLabel()
{
    unlink_from_all();
}

void TextLabel::set_text (juce::String t)
{
    // Upper-cased before the comparison, so setting "abc" while "ABC" is stored changes nothing.
    if (_upper_case())
        t = t.toUpperCase();
    if (t == text)
        return;
    text = t;
    update_text();
}

juce::Justification TextLabel::_justification() const
{
    return juce::Justification (horizontal_flag (h_just) | vertical_flag (v_just));
}

void TextLabel::update_text()
{
    // Set on every call, even when the text is unchanged, so new justification parameters take
    // effect at the next resize.
    setJustificationType (_justification());

    if (getText() == text)
        return;
    if (_upper_case())
        text = text.toUpperCase();
    setText (text, juce::sendNotification);
}

juce::Font TextLabel::font_for_height() const
{
    // For example text_h 0.8 at 20 pixels gives 16; at 1 pixel the 0.8 is raised to 2.
    return font.withHeight (juce::jmax (text_h * (float) getHeight(), 2.0f));
}

void TextLabel::paint (juce::Graphics& g)
{
    // isEnabled is false when a parent is disabled too.
    const auto colour = isEnabled() ? text_clr.get_colour() : disabled_clr.get_colour();
    const auto f = font_for_height();
    const auto shown = getText();
    const int w = getWidth();
    const int h = getHeight();

    // With nothing measurable the whole label becomes the hit area, and only the borders are
    // painted.
    if (shown.isEmpty() || ! isVisible() || w <= 0 || h <= 0)
    {
        _text_bounds = { 0.0f, 0.0f, (float) w, (float) h };
    }
    else
    {
        const auto squeeze = juce::Font::getDefaultMinimumHorizontalScaleFactor();
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (f, shown, 0.0f, 0.0f, (float) w, (float) h, getJustificationType(), max_lines, squeeze);
        juce::Rectangle<float> area;
        for (const auto& glyph : glyphs)
        {
            const auto box = glyph.getBounds();
            // A glyph's box is as high as its font.
            if (glyph.isWhitespace() || ! (box.getWidth() > 0.0f) || ! (box.getHeight() > 0.0f))
                continue;
            area = area.isEmpty() ? box : area.getUnion (box);
        }
        _text_bounds = area;

        g.setColour (colour);
        g.setFont (f);
        g.drawFittedText (shown, getLocalBounds(), getJustificationType(), max_lines, squeeze);
    }

    paint_borders (g, this);
}

void TextLabel::resized()
{
    juce::Label::resized();
    update_text();
}

void TextLabel::mouseDown (const juce::MouseEvent& e)
{
    // Presses outside the drawn text are ignored entirely.
    if (! _text_bounds.contains (e.position))
        return;
    // A true result from on_click takes the press, so on_right_click is skipped.
    if (on_click.emit())
        return;
    if (e.mods.isRightButtonDown())
        on_right_click.emit();
}

void TextLabel::mouseUp (const juce::MouseEvent& e)
{
    // A true result from on_mouse_up keeps the editor from opening.
    if (_text_bounds.contains (e.position) && on_mouse_up.emit())
        return;

    // The editor opens only for a left click released inside the enabled label, not dragged and
    // without Ctrl.
    if (isEditableOnSingleClick() && isEnabled() && contains (e.getPosition()) && ! e.mouseWasDraggedSinceMouseDown()
        && ! e.mods.isRightButtonDown() && ! e.mods.isCtrlDown())
        showEditor();
}

juce::TextEditor* TextLabel::createEditorComponent()
{
    auto* ed = new juce::TextEditor (getName());
    // Same font as the drawn text, so the text keeps its size while edited.
    ed->applyFontToAllText (font_for_height());
    ed->setColour (juce::TextEditor::textColourId, text_clr.get_colour());
    ed->setColour (juce::TextEditor::backgroundColourId, edit_back_clr.get_colour());
    ed->setColour (juce::TextEditor::focusedOutlineColourId, edit_frame_clr.get_colour());
    ed->setColour (juce::TextEditor::highlightColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    const bool multi_line = edit_multiline != 0.0f;
    // The second flag turns on word wrap along with multi-line input.
    ed->setMultiLine (multi_line, multi_line);

    // max_len is truncated to an int; in the framework's restriction 0 or less means no length
    // limit and an empty allowed_chars allows any character.
    const int length = (int) max_len;
    if (_upper_case())
        ed->setInputFilter (new UpperCaseFilter (length, allowed_chars), true);
    else
        ed->setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (length, allowed_chars), true);
    return ed;
}

void TextLabel::textWasEdited()
{
    auto edited = getText();
    // Upper-cased here too so the emitted text matches what set_text stores.
    if (_upper_case())
        edited = edited.toUpperCase();
    set_text (edited);
    on_text_edited.emit (edited);
}

void TextLabel::textEditorTextChanged (juce::TextEditor& ed)
{
    const auto current = ed.getText();
    // Listeners see the text as it will be stored; a true result skips the base handling below.
    if (on_text_changed.emit (_upper_case() ? current.toUpperCase() : current))
        return;
    // The framework ends an edit here whose editor lost the focus meanwhile.
    juce::Label::textEditorTextChanged (ed);
}

void TextLabel::textEditorFocusLost (juce::TextEditor& ed)
{
    // Losing the focus commits the edit; the text itself did not change.
    juce::Label::textEditorTextChanged (ed);
}
} // namespace ormo
