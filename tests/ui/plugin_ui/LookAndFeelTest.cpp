/*
 * Checks what the project's LookAndFeel paints and configures for popup menus, combo-box popups
 * and alert windows. paint_item paints a menu item into an image, and the tests judge it by
 * probing single pixels against named colours with near's small tolerance. The text area is judged
 * by comparing it with an unticked item painted with the expected text. Some tests also stack
 * their images into a sheet and write it out as a PNG for inspection by eye. PopupItems reads the
 * embedded colours in SetUp and holds a default-font scope and one LookAndFeel for each test.
 */
#include "support/UiHarness.h"
#include "ui/plugin_ui/LookAndFeel.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
// Compares each channel within a tolerance, 2 by default, because antialiasing and alpha blending
// round differently from the colour arithmetic behind the expected values.
bool near (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance && std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::String utf8 (const char* text)
{
    // Decodes the literal as UTF-8, so a § in it becomes a single character.
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::Colour named (const char* name)
{
    return NamedColour (name).get_colour();
}

// The mark an item should show in its icon area. unmarked means both probe points must show the
// menu background.
enum class Mark
{
    unmarked,
    circle,
    cross,
};

struct ItemCase
{
    const char* name;
    juce::String text;
    bool ticked = false;
    bool active = true;
    bool highlighted = false;
    bool with_icon = false;
    Mark mark = Mark::unmarked;
    // Name of the mark's colour; unused when the mark is unmarked or the item has an icon.
    const char* mark_colour = "";
    /** The text as the item must show it (painted as a plain item for comparison). */
    juce::String shown;
    /** A text the item must not show; empty for none. */
    juce::String not_shown = {};
};

/** Items 300 × 90: the item's rectangle less 1 all round and 5 at each side is
    (6, 1, 288, 88); its left 59 pixels (2/3 of 88) are the icon area, whose mark
    square has the side 0.4 × 59 centred in it. */
class PopupItems : public ::testing::Test
{
protected:
    static constexpr int width = 300;
    static constexpr int height = 90;
    static constexpr float icon_left = 6.0f;
    static constexpr float icon_width = 59.0f;
    // Mark side is 23.6 pixels; the probe points below are placed relative to it.
    static constexpr float mark_side = 0.4f * icon_width;
    // x = 65. same_text_region compares only the columns from here to the right edge.
    static constexpr float text_left = icon_left + icon_width;

    void SetUp() override { test::read_embedded_colours(); }

    juce::Image paint_item (const ItemCase& c, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // The background is painted first, as a menu does, so each item is judged over the real
        // popup background.
        laf.drawPopupMenuBackground (g, width, height);
        // A 20 × 20 blue square, passed as the icon only when with_icon is set; otherwise no icon
        // is passed.
        juce::DrawableRectangle icon;
        icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 20.0f, 20.0f)));
        icon.setFill (juce::Colours::blue);
        // The separator and submenu flags are false, and no shortcut or text colour is given.
        // Ticked, active and highlighted come from the case, but the text comes from the
        // parameter, so the same case can be repainted with other text.
        laf.drawPopupMenuItem (g, { 0, 0, width, height }, false, c.active, c.highlighted, c.ticked, false, text, {},
                               c.with_icon ? &icon : nullptr, nullptr);
        return image;
    }

    /** Whether the two images agree right of the icon area (where the text goes). */
    static bool same_text_region (const juce::Image& a, const juce::Image& b)
    {
        // Requires exact equality on every pixel from x = 65 to 299 over all 90 rows; any
        // difference in the drawn text makes it false.
        for (int y = 0; y < height; ++y)
            for (int x = (int) text_left; x < width; ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    /** A point inside the mark's circle but off the cross's diagonals. */
    static juce::Point<int> inside_circle() { return (centre() + juce::Point<float> (0.35f * mark_side, 0.0f)).toInt(); }

    /** A point on a diagonal of the cross, outside the circle. */
    static juce::Point<int> on_cross_outside_circle()
    {
        // Offsets of 0.45 × 23.6 ≈ 10.6 in both x and y put the point on the down-right diagonal,
        // at (46, 55) after toInt truncates.
        return (centre() + juce::Point<float> (0.45f * mark_side, 0.45f * mark_side)).toInt();
    }

    // Centre of the icon area: x = 6 + 29.5 = 35.5 and y = 1 + 44 = 45. inside_circle lies 0.35 ×
    // 23.6 ≈ 8.3 to the right on the same row, at (43, 45).
    static juce::Point<float> centre() { return { icon_left + 0.5f * icon_width, 1.0f + 88.0f / 2.0f }; }

    test::ScopedDefaultFont font;
    LookAndFeel laf;
};
} // namespace

TEST_F (PopupItems, MarkCodesChooseMarkColourAndShownText)
{
    // Fields in order: name, text, ticked, active, highlighted, with_icon, mark, mark colour,
    // shown text, text that must not show. In these cases %, § and $ together give a circle when
    // ticked and a cross when not. % alone only recolours the circle. § or $ without % stay in the
    // text. An item with an icon shows no mark.
    const std::vector<ItemCase> cases {
        { "ticked, no codes", "Load", true, true, false, false, Mark::circle, "popup_tick_clr", "Load" },
        { "unticked, no codes", "Load", false, true, false, false, Mark::unmarked, "", "Load" },
        { "three codes, unticked", utf8 ("Lo%a§d$"), false, true, false, false, Mark::cross, "popup_tick_off", "Load" },
        { "three codes, ticked", utf8 ("%§$Load"), true, true, false, false, Mark::circle, "popup_tick_clr", "Load" },
        { "percent alone, ticked", "Load%", true, true, false, false, Mark::circle, "popup_tick_inactive", "Load" },
        { "percent alone, unticked", "Load%", false, true, false, false, Mark::unmarked, "", "Load" },
        { "cross without active code", utf8 ("%§Load"), false, true, false, false, Mark::cross, "popup_tick_inactive", "Load" },
        { "section without percent", utf8 ("Load§"), false, true, false, false, Mark::unmarked, "", utf8 ("Load§"), "Load" },
        { "section and dollar without percent, ticked", utf8 ("Load§$"), true, true, false, false, Mark::circle, "popup_tick_clr",
          utf8 ("Load§$"), "Load" },
        { "icon, ticked", "Load", true, true, false, true, Mark::unmarked, "", "" },
        { "icon, cross codes", utf8 ("%§$Load"), false, true, false, true, Mark::unmarked, "", "" },
        { "inactive, ticked", "Load", true, false, false, false, Mark::circle, "popup_tick_clr", "Load" },
    };

    // One row per case, with a 4-pixel gap, for the sheet written at the end.
    juce::Image sheet (juce::Image::ARGB, width, (height + 4) * (int) cases.size(), true);
    juce::Graphics sheet_g (sheet);
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = paint_item (c, c.text);
        sheet_g.drawImageAt (image, 0, (height + 4) * row++);

        const auto back = named ("popup_back_clr");
        const auto a = image.getPixelAt (inside_circle().x, inside_circle().y);
        const auto b = image.getPixelAt (on_cross_outside_circle().x, on_cross_outside_circle().y);
        if (c.with_icon)
        {
            // The icon shows in the mark's place, at opacity 0.6; no mark on top.
            EXPECT_TRUE (near (a, back.overlaidWith (juce::Colours::blue.withMultipliedAlpha (0.6f)), 3)) << a.toDisplayString (true);
            EXPECT_TRUE (near (b, back)) << b.toDisplayString (true);
            continue;
        }

        // For unmarked cases mark is just the background, so both probes expect background.
        const auto mark = c.mark == Mark::unmarked ? back : named (c.mark_colour);
        EXPECT_TRUE (near (a, c.mark == Mark::circle ? mark : back)) << a.toDisplayString (true);
        EXPECT_TRUE (near (b, c.mark == Mark::cross ? mark : back)) << b.toDisplayString (true);

        // The comparison item is the same case unticked and painted with the expected text, so
        // equal text regions mean the text was shown exactly as shown says.
        ItemCase plain = c;
        plain.ticked = false;
        EXPECT_TRUE (same_text_region (image, paint_item (plain, c.shown)));
        if (c.not_shown.isNotEmpty())
        {
            // not_shown must give a different text area; for example, with "Load§" this proves the
            // § is really drawn and not dropped.
            EXPECT_FALSE (same_text_region (image, paint_item (plain, c.not_shown)));
        }
    }
    test::write_png (sheet, "popup_menu_items");
}

TEST_F (PopupItems, OnlyActiveHighlightedItemsAreFilled)
{
    struct Case
    {
        const char* name;
        bool active, highlighted;
        const char* fill;
    };
    for (const auto& c : { Case { "active highlighted", true, true, "popup_back_highlighted" },
                           Case { "inactive highlighted", false, true, "popup_back_clr" },
                           Case { "active", true, false, "popup_back_clr" } })
    {
        SCOPED_TRACE (c.name);
        // Positional ItemCase: text Load, not ticked, no icon, no mark.
        const auto image = paint_item ({ c.name, "Load", false, c.active, c.highlighted, false, Mark::unmarked, "", "Load" }, "Load");
        // Inside the item less its 1-pixel rim, far right of the text.
        EXPECT_TRUE (near (image.getPixelAt (width - 3, height / 2), named (c.fill)));
        // Row 2 lies just inside the 1-pixel rim and row 0 lies on it, so the rim keeps the popup
        // background even when the item is filled.
        EXPECT_TRUE (near (image.getPixelAt (width / 2, 2), named (c.fill)));
        EXPECT_TRUE (near (image.getPixelAt (width / 2, 0), named ("popup_back_clr")));
    }
}

TEST_F (PopupItems, SeparatorIsOneFaintLineAcrossTheMiddle)
{
    juce::Image image (juce::Image::ARGB, 100, 9, true);
    juce::Graphics g (image);
    laf.drawPopupMenuBackground (g, 100, 9);
    // The separator flag is set together with all the other flags; at every probed column only the
    // line's row may differ from the background.
    laf.drawPopupMenuItem (g, { 0, 0, 100, 9 }, true, true, true, true, true, "Load", {}, nullptr, nullptr);

    const auto back = named ("popup_back_clr");
    const auto line = back.overlaidWith (laf.findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4c));
    // Row round(9 × 0.5 − 0.5) = 4, from x = 5 to 94.
    for (int y = 0; y < 9; ++y)
        for (int x : { 2, 5, 50, 94, 97 })
            EXPECT_TRUE (near (image.getPixelAt (x, y), y == 4 && x >= 5 && x < 95 ? line : back)) << x << ", " << y;
}

TEST_F (PopupItems, TextSizeFollowsTheItemAndTheArrowThePopupFont)
{
    // Items 21 pixels high draw their text 2/3 × 19 pixels high, whatever the popup font.
    auto paint = [this] (float popup_height) {
        // This field is what getPopupMenuFont returns as its height, as the next check confirms.
        laf._popup_font_height = popup_height;
        EXPECT_FLOAT_EQ (laf.getPopupMenuFont().getHeight(), popup_height);
        juce::Image image (juce::Image::ARGB, 300, 21, true);
        juce::Graphics g (image);
        laf.drawPopupMenuBackground (g, 300, 21);
        // hasSubMenu is true, so an arrow is drawn; the item is neither ticked nor highlighted.
        laf.drawPopupMenuItem (g, { 0, 0, 300, 21 }, false, true, false, false, true, "Open", {}, nullptr, nullptr);
        return image;
    };
    const auto small = paint (14.0f);
    const auto large = paint (40.0f);

    // The submenu arrow stands 0.6 × the popup font's ascent left of the right edge.
    auto arrow_left = [] (const juce::Image& image) {
        // Scans columns from 150 rightwards, each from top to bottom, and returns the first column
        // with a pixel that differs from the background at (299, 0), which is the arrow's left
        // edge; returns −1 if there is none.
        for (int x = 150; x < 300; ++x)
            for (int y = 0; y < 21; ++y)
                if (image.getPixelAt (x, y) != image.getPixelAt (299, 0))
                    return x;
        return -1;
    };
    // Truncates to whole pixels, so the expected shift is the difference of two truncated widths.
    const auto strip = [] (float popup_height) { return (int) (0.6f * juce::Font (popup_height).getAscent()); };
    // The arrow must lie past x = 200, so the scan did not stop on the text.
    ASSERT_GT (arrow_left (small), 200);
    EXPECT_EQ (arrow_left (small) - arrow_left (large), strip (40.0f) - strip (14.0f));

    // The left halves must match pixel for pixel at font heights 14 and 40, so the text ignores
    // the popup font.
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ (small.getPixelAt (x, y), large.getPixelAt (x, y)) << x << ", " << y;

    // Text is drawn (something other than background left of the arrow).
    bool drawn = false;
    // Row 10 is the item's middle row; any pixel there that differs from the background counts as
    // drawn text.
    for (int x = 0; x < 150 && ! drawn; ++x)
        drawn = small.getPixelAt (x, 10) != small.getPixelAt (299, 0);
    EXPECT_TRUE (drawn);
}

TEST (LookAndFeelOptions, ComboBoxPopupTargetsTheBoxAndKeepsItsSelectionVisible)
{
    LookAndFeel laf;
    juce::ComboBox box;
    box.addItem ("one", 4);
    box.addItem ("two", 7);
    box.setSelectedId (7, juce::dontSendNotification);
    box.setSize (180, 30);
    juce::Label label;
    label.setSize (100, 23);

    // Given the box and its label, the options must target the box, keep the selected id 7
    // visible, use the box width 180 as minimum width and the label height 23 as item height, mark
    // no item as initially selected, and leave the column limit at its default.
    const auto options = laf.getOptionsForComboBoxPopupMenu (box, label);
    EXPECT_EQ (options.getTargetComponent(), &box);
    EXPECT_EQ (options.getItemThatMustBeVisible(), 7);
    EXPECT_EQ (options.getMinimumWidth(), 180);
    EXPECT_EQ (options.getStandardItemHeight(), 23);
    EXPECT_EQ (options.getInitiallySelectedItemId(), 0);
    EXPECT_EQ (options.getMaximumNumColumns(), juce::PopupMenu::Options().getMaximumNumColumns());
}

TEST (AlertBox, InformationAndQuestionIconsTakeTheNamedColour)
{
    test::read_embedded_colours();
    test::ScopedDefaultFont font;
    LookAndFeel laf;

    struct Case
    {
        juce::MessageBoxIconType type;
        const char* name;
    };
    // Warning and none are included to show they do not take alert_icon_clr: none shows bare
    // background and warning a fixed colour of its own.
    const std::vector<Case> cases { { juce::MessageBoxIconType::InfoIcon, "info" },
                                    { juce::MessageBoxIconType::QuestionIcon, "question" },
                                    { juce::MessageBoxIconType::WarningIcon, "warning" },
                                    { juce::MessageBoxIconType::NoIcon, "none" } };

    juce::Image sheet (juce::Image::ARGB, 400, 160 * (int) cases.size(), true);
    juce::Graphics sheet_g (sheet);
    int row = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AlertWindow alert ("Title", "Something to say.", c.type);
        alert.setLookAndFeel (&laf);
        alert.addButton ("OK", 1);
        alert.setSize (400, 150);
        const auto image = test::snapshot (alert);
        sheet_g.drawImageAt (image, 0, 160 * row++);

        // The icon square is 130 wide at (-13, -13); both probes lie inside the
        // circle and the triangle, clear of the character.
        const auto back = alert.findColour (juce::AlertWindow::backgroundColourId);
        // The colour expected at both probes for each icon type, laid over the window's background
        // colour.
        const auto icon = c.type == juce::MessageBoxIconType::NoIcon        ? back
                          : c.type == juce::MessageBoxIconType::WarningIcon ? back.overlaidWith (juce::Colour (0x66ff2a00))
                                                                              : back.overlaidWith (named ("alert_icon_clr"));
        for (const auto& p : { juce::Point<int> (20, 100), juce::Point<int> (85, 95) })
            EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), icon)) << p.toString() << " " << image.getPixelAt (p.x, p.y).toDisplayString (true);
        // (20, 140) lies below the icon square, which ends at y = −13 + 130 = 117, so it shows
        // bare background in every case.
        EXPECT_TRUE (near (image.getPixelAt (20, 140), back));
        // The window's look-and-feel is reset before the window goes out of scope, so it no longer
        // refers to laf.
        alert.setLookAndFeel (nullptr);
    }
    test::write_png (sheet, "alert_boxes");
}
