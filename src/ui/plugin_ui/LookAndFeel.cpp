/*
 * Draws alert boxes and popup menus in named colours. read_mark_codes strips the mark codes from
 * each item text, and its flags choose between a dot, a cross or no mark. The popup font's height
 * sizes the submenu arrow, while the item text is sized from the row height. Combo box popups are
 * anchored to the box and sized from it.
 */
#include "ui/plugin_ui/LookAndFeel.h"

namespace ormo
{
namespace
{
const juce::String code_marked ("%");
const juce::String code_cross (juce::CharPointer_UTF8 ("§"));
const juce::String code_active ("$");

/** What the mark codes of an item text ask for, and the text without them. */
struct MarkCodes
{
    // The item text with every code removed, or the text unchanged when it holds no "%".
    juce::String shown;
    bool wants_cross = false;
    // Stays true when the text has no "%", so a plain ticked item draws in the active tick colour.
    bool mark_active = true;
};

// Example: "%§Mute" gives "Mute" with a cross that is not active, and "%$On" gives "On" with an
// active mark. A "§" or "$" without "%" stays in the shown text.
MarkCodes read_mark_codes (const juce::String& text)
{
    MarkCodes codes { text };
    if (! text.contains (code_marked))
        return codes;

    codes.shown = codes.shown.replace (code_marked, {});
    if (codes.shown.contains (code_cross))
    {
        codes.shown = codes.shown.replace (code_cross, {});
        codes.wants_cross = true;
    }
    // "$" is looked for only after "%" and "§" are gone, so the order of the codes in the text
    // does not matter.
    codes.mark_active = codes.shown.contains (code_active);
    codes.shown = codes.shown.replace (code_active, {});
    return codes;
}
} // namespace

LookAndFeel::LookAndFeel() = default;
LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawAlertBox (juce::Graphics& g,
                                juce::AlertWindow& alert,
                                const juce::Rectangle<int>& text_area,
                                juce::TextLayout& text_layout)
{
    const float corner_size = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner_size, 2.0f);

    // The fill and the clip sit 1 px inside the 2 px outline, so the fill cannot cover the
    // outline's inner half.
    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner_size);

    // Example: an alert 90 px high gives a 110 px icon. With extra components or more than two
    // buttons, it is capped at the text height plus 50.
    auto icon_size = juce::jmin (130, bounds.getHeight() + 20);
    if (alert.containsAnyExtraComponents() || alert.getNumButtons() > 2)
        icon_size = juce::jmin (icon_size, text_area.getHeight() + 50);

    // The icon starts a tenth of its size above and left of the origin, so part of it is cut off
    // by the clip region. Example: size 130 gives (-13, -13, 130, 130).
    const juce::Rectangle<int> icon_rect (icon_size / -10, icon_size / -10, icon_size, icon_size);
    int icon_space_used = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        juce::Path icon;
        char character;
        juce::Colour colour;
        const auto r = icon_rect.toFloat();

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            // Triangle with its apex at the top middle. The warning colour is a fixed value, while
            // info and question icons use the named alert colour.
            icon.addTriangle (r.getX() + r.getWidth() * 0.5f, r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (r);
            colour = _alert_icon_clr.get_colour();
        }

        // The glyph's outline joins the shape; even-odd filling cuts it out.
        juce::GlyphArrangement glyphs;
        // The glyph is 0.9 of the icon height and centred. Passing the character through uint8
        // keeps these ASCII characters unchanged.
        glyphs.addFittedText ({ r.getHeight() * 0.9f, juce::Font::bold },
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              r.getX(),
                              r.getY(),
                              r.getWidth(),
                              r.getHeight(),
                              juce::Justification::centred,
                              false);
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (colour);
        g.fillPath (icon);
        icon_space_used = 80;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // When an icon was drawn, the text starts 80 px right of the border. It always starts at y =
    // 30 and ends the button height plus 20 above the bottom.
    const juce::Rectangle<int> text_bounds (bounds.getX() + icon_space_used,
                                            30,
                                            bounds.getWidth(),
                                            bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    text_layout.draw (g, text_bounds.toFloat());
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (_popup_back_clr.get_colour());
}

void LookAndFeel::drawPopupMenuItem (juce::Graphics& g,
                                     const juce::Rectangle<int>& area,
                                     bool is_separator,
                                     bool is_active,
                                     bool is_highlighted,
                                     bool is_ticked,
                                     bool has_sub_menu,
                                     const juce::String& text,
                                     const juce::String&,
                                     const juce::Drawable* icon,
                                     const juce::Colour*)
{
    // A separator is a 1 px line in the text colour at alpha 0x4c, 5 px in from each side and
    // vertically centred. Example: a height of 11 drops 5 px first.
    if (is_separator)
    {
        auto r = area.reduced (5, 0);
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto r = area.reduced (1);
    juce::Colour draw_colour;
    // Only active items highlight; an inactive item draws its text at half alpha.
    if (is_active && is_highlighted)
    {
        g.setColour (_popup_back_highlighted.get_colour());
        g.fillRect (r);
        draw_colour = _popup_text_highlighted.get_colour();
    }
    else
    {
        draw_colour = _popup_text_normal.get_colour().withMultipliedAlpha (is_active ? 1.0f : 0.5f);
    }
    g.setColour (draw_colour);

    // Horizontal padding is at most 5 px, less on narrow items. Example: a width of 60 gives 3 px.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The text height follows the row and not _popup_font_height. Example: a 32 px item, after the
    // 1 px inset, gives 20.
    font.setHeight ((float) r.getHeight() * 2.0f / 3.0f);
    g.setFont (font);

    const auto codes = read_mark_codes (text);

    // The mark column of two thirds of the row height is always taken, even with no icon or mark,
    // so all item texts start at the same x.
    const auto icon_width = juce::jmin (juce::roundToInt ((float) r.getHeight() * 2.0f / 3.0f), r.getWidth());
    const auto icon_area = r.removeFromLeft (icon_width).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, icon_area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.6f);
        // A drawable icon adds a further gap of a third of the row height before the text.
        r.removeFromLeft (juce::roundToInt ((float) r.getHeight() / 3.0f));
    }
    else if (is_ticked || codes.wants_cross)
    {
        // The mark takes 40% of the column width and starts at 30%, so it is centred horizontally.
        // Example: a 20 px column gives an 8 px mark at offset 6.
        const auto s = 0.4f * icon_area.getWidth();
        const auto x = icon_area.getX() + 0.3f * icon_area.getWidth();
        const auto y = icon_area.getY() + ((float) r.getHeight() - s) / 2.0f;

        // A tick wins over a cross: a cross is drawn only for an unticked item whose text asked
        // for one.
        if (is_ticked)
        {
            g.setColour (codes.mark_active ? _popup_tick_clr.get_colour() : _popup_tick_inactive.get_colour());
            g.fillEllipse (x, y, s, s);
        }
        else
        {
            // Cross strokes are a seventh of the column width thick and span the same square as
            // the dot.
            const auto thickness = icon_area.getWidth() / 7.0f;
            g.setColour (codes.mark_active ? _popup_tick_off.get_colour() : _popup_tick_inactive.get_colour());
            g.drawLine (x, y, x + s, y + s, thickness);
            g.drawLine (x + s, y, x, y + s, thickness);
        }
        // Restores the item colour, so the arrow and the text do not take the mark's colour.
        g.setColour (draw_colour);
    }

    if (has_sub_menu)
    {
        // Sized by the popup font, not by the item's own text size.
        const auto arrow = 0.6f * getPopupMenuFont().getAscent();
        // The arrow takes 0.6 of the popup font's ascent off the right side and is stroked 2 px
        // wide in the item colour.
        const auto x = (float) r.removeFromRight ((int) arrow).getX();
        const auto centre = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, centre - arrow * 0.5f);
        path.lineTo (x + arrow * 0.6f, centre);
        path.lineTo (x, centre + arrow * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    // Leaves 3 px before the arrow or the right edge. The text is fitted on one line, left aligned
    // and vertically centred.
    r.removeFromRight (3);
    g.drawFittedText (codes.shown, r, juce::Justification::centredLeft, 1);
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    // Plain font at _popup_font_height. drawPopupMenuItem resets the height for its text but keeps
    // this font for the arrow size.
    return juce::Font (_popup_font_height);
}

juce::PopupMenu::Options LookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // The combo popup opens at the box, scrolls the selected item into view, is at least as wide
    // as the box, and uses the label's height per item.
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withItemThatMustBeVisible (box.getSelectedId())
        .withMinimumWidth (box.getWidth())
        .withStandardItemHeight (label.getHeight());
}
} // namespace ormo
