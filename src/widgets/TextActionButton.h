#pragma once

#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/SyncableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The editor's push button (keyword TextActionBtn): a text on an optional
    background and frame, brightened once under the mouse and twice while pressed,
    dim while disabled. It has no signal of its own: its users act on the
    element's _on_mouse_down, so the action runs on the press. text shows from the
    next resize. Message thread only. */
class TextActionButton : public juce::TextButton,
                         public Layoutable,
                         public SyncableButton
{
public:
    TextActionButton (PluginUi* ui, juce::String text);
    ~TextActionButton() override;

    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool is_dragable() const override { return false; }

    /** The colour of text and border for the current looks. */
    juce::Colour state_colour (bool highlighted, bool down);

    float text_h = 0.9f;
    float draw_border = 0.0f;
    float border_strength = 3.0f;
    juce::String text;
    NamedColour text_clr { "text_normal" };
    NamedColour disabled_clr { "text_disabled" };
    NamedColour back_clr { "invisible" };

    JUCE_DECLARE_NON_COPYABLE (TextActionButton)
};
} // namespace ormo
