#pragma once

#include "foundation/Signal.h"
#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/SyncableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The editor's two-state button (keyword TextButton): a word whose colour shows
    the state, plain (optionally framed and underlined while on) or beside a round
    indicator. A press shows the colour the click will lead to. Buttons of one
    parent with the same group_id form a radio group. Every change of the mouse
    state and of the toggle state is told through on_state_changed, then
    on_new_state. Message thread only. */
class TextToggleButton : public juce::ToggleButton,
                         public Layoutable,
                         public SyncableButton
{
public:
    explicit TextToggleButton (PluginUi* ui);
    ~TextToggleButton() override;

    /** Applies state "on" (exactly that text), then the texts. */
    void updated_named_params() override;

    /** text when set, else on_text or off_text by the state. */
    void update_button_text();

    /** The tooltip while off when set, else the tooltip, else the state's text. */
    juce::String get_tooltip() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    void buttonStateChanged() override;

    /** The colour of text, underline and dot for the current looks. */
    juce::Colour state_colour (bool highlighted, bool down);

    float text_h = 0.9f;
    float draw_text = 1.0f;
    float draw_border = 0.0f;
    float draw_circle = 0.0f;
    float circle_thick = 0.05f;
    float circle_diam = 0.7f;
    float fix_text_clr = 0.0f;
    float border_strength = 3.0f;
    float group_id = 0.0f;
    float underline = 0.0f;
    float underline_h = 0.1f;
    float h_just = 0.0f;
    float v_just = 0.0f;
    juce::String on_text { "ON" };
    juce::String off_text { "OFF" };
    juce::String text;
    juce::String tooltip_off;
    juce::String state;
    NamedColour on_clr { "text_on" };
    NamedColour off_clr { "text_off" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour text_clr { "text_normal" };

    Signal<> on_state_changed { "TextToggleButton::on_state_changed" };
    Signal<bool> on_new_state { "TextToggleButton::on_new_state" };

private:
    void _paint_plain (juce::Graphics& g);
    void _paint_circle (juce::Graphics& g, juce::Colour c);

    JUCE_DECLARE_NON_COPYABLE (TextToggleButton)
};
} // namespace ormo
