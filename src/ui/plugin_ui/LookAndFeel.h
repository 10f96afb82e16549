#pragma once

#include "ui/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The editor's look of framework components: popup menus and the alert icon in
    named colours, popup menus with their own font height, and mark codes in menu
    item texts. A text holding "%" is marked by code: "%" is removed, "§" asks for
    a cross when the item is not ticked, "$" makes the mark active; every code is
    removed from the shown text. Without "%" the text shows as it is.

    Message thread only (painting). */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    void drawAlertBox (juce::Graphics& g,
                       juce::AlertWindow& alert,
                       const juce::Rectangle<int>& text_area,
                       juce::TextLayout& text_layout) override;

    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics& g,
                            const juce::Rectangle<int>& area,
                            bool is_separator,
                            bool is_active,
                            bool is_highlighted,
                            bool is_ticked,
                            bool has_sub_menu,
                            const juce::String& text,
                            const juce::String& shortcut_key_text,
                            const juce::Drawable* icon,
                            const juce::Colour* text_colour) override;

    /** A plain font of the popup font height in the default sans-serif face. */
    juce::Font getPopupMenuFont() override;

    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label) override;

    /** Set by the editor on every resize. */
    float _popup_font_height = 20.0f;

private:
    NamedColour _popup_back_clr { "popup_back_clr" };
    NamedColour _popup_text_normal { "popup_text_normal" };
    NamedColour _popup_back_highlighted { "popup_back_highlighted" };
    NamedColour _popup_text_highlighted { "popup_text_highlighted" };
    NamedColour _popup_tick_clr { "popup_tick_clr" };
    // Left out of the colour text on purpose: these marks draw in the table's default.
    NamedColour _popup_tick_off { "popup_tick_off" };
    NamedColour _popup_tick_inactive { "popup_tick_inactive" };
    NamedColour _alert_icon_clr { "alert_icon_clr" };

    JUCE_DECLARE_NON_COPYABLE (LookAndFeel)
};
} // namespace ormo
