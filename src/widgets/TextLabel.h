#pragma once

#include "foundation/Signal.h"
#include "ui/Layoutable.h"
#include "ui/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The text widget. Shows one text in a named colour with a font height relative
    to its own height, and reports presses only on the drawn text. Made editable
    (keyword TextEditor), a single click opens the inline editor, which limits the
    length and the characters and may force upper case; every change of the
    editor's text and every committed change are reported.

    Layout parameters text, h_just and v_just show at the next resize, colours and
    text_h at the next paint, the editing ones when the editor opens next.
    Message thread only. */
class TextLabel : public juce::Label,
                  public Layoutable
{
public:
    TextLabel (PluginUi* ui, juce::String text);
    ~TextLabel() override;

    /** Stores and shows the text (upper-cased first when only_uppercase is set);
        the same text changes nothing. */
    void set_text (juce::String t);

    /** Applies the justification, then shows the stored text. */
    void update_text();

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextEditor* createEditorComponent() override;
    void textWasEdited() override;
    void textEditorTextChanged (juce::TextEditor& ed) override;
    void textEditorFocusLost (juce::TextEditor& ed) override;

    /** The font for drawing and editing: text_h times the height, at least 2 pixels. */
    juce::Font font_for_height() const;

    NamedColour text_clr { "text_normal" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour text_edit_clr { "shade9" };
    NamedColour edit_back_clr { "panel_back_clr" };
    NamedColour edit_frame_clr { "shade9" };
    float text_h = 0.8f;
    juce::Font font;
    juce::String text;
    float h_just = 0.0f;
    float v_just = 0.0f;
    juce::String allowed_chars;
    float max_len = 0.0f;
    float edit_multiline = 1.0f;
    float only_uppercase = 0.0f;

    Signal<juce::String> on_text_edited;
    Signal<juce::String> on_text_changed;
    Signal<> on_click;
    Signal<> on_mouse_up;
    Signal<> on_right_click;

    /** The drawn text's area at the last paint: the glyph boxes of its visible
        characters, the whole label for an empty text, empty for blanks. */
    juce::Rectangle<float> _text_bounds;

private:
    bool _upper_case() const noexcept { return only_uppercase > 0.5f; }
    juce::Justification _justification() const;

    JUCE_DECLARE_NON_COPYABLE (TextLabel)
};
} // namespace ormo
