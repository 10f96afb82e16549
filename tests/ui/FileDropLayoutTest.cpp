/*
 * Drives a FileDropLayout over a vertical layout through the JUCE file and item drag callbacks,
 * and checks when its drop zone replaces the children. The fixture wires in an acceptance test
 * that counts its calls and accepts exactly one existing file. It also wires in a handler that
 * records each dropped list. Snapshots of the painted zone are compared pixel by pixel or scanned
 * for rows of text. Every test enters a drag before dropping or exiting it, and a partner layout
 * is shown to follow item drags made on the first one.
 */
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/V_Layout.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
using DropLayout = FileDropLayout<V_Layout>;
using Details = juce::DragAndDropTarget::SourceDetails;

// Images count as equal only with the same bounds and every pixel equal; the first difference ends
// the scan.
bool same_pixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

/** Rows of the image with a pixel other than the one at (0, 0), counted as runs. */
int text_bands (const juce::Image& image)
{
    // The top-left pixel is taken as the background, so the text must not touch (0, 0).
    const auto ground = image.getPixelAt (0, 0);
    int bands = 0;
    bool in_band = false;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        bool inked = false;
        for (int x = 0; x < image.getWidth() && ! inked; ++x)
            inked = image.getPixelAt (x, y) != ground;
        // A band is counted on the first inked row after an uninked one; for example, rows ink,
        // ink, blank, ink give 2.
        bands += inked && ! in_band ? 1 : 0;
        in_band = inked;
    }
    return bands;
}

/** A drop layout 200 × 100 with two children, accepting one existing file. */
class FileDrop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::read_embedded_colours();
        folder = test::make_temp_folder ("drops");
        wav = folder.getChildFile ("kick.wav");
        // The file has to exist on disk for accept_files to accept its path.
        ASSERT_TRUE (wav.replaceWithText ("RIFF"));
        layout.setSize (200, 100);
        layout.add_child (first, true);
        layout.add_child (second, true);
        layout.update_layout();
        layout._named_strings.set ("text", "DROP AUDIO");
        layout._named_strings.set ("drop_zone_clr", "shade2");
        // Counts every call so tests can see the check being asked again. It refuses empty lists,
        // lists of two or more, and any path that is not an existing file.
        layout.accept_files = [this] (const juce::StringArray& files) {
            ++asked;
            return files.size() == 1 && juce::File (files[0]).existsAsFile();
        };
        layout.files_dropped = [this] (const juce::StringArray& files) { dropped.push_back (files); };
    }

    bool children_visible() const { return first.isVisible() && second.isVisible(); }
    bool children_hidden() const { return ! first.isVisible() && ! second.isVisible(); }

    juce::File folder, wav;
    DropLayout layout { nullptr };
    TestElement first, second;
    int asked = 0;
    std::vector<juce::StringArray> dropped;
};
} // namespace

TEST_F (FileDrop, AnAcceptedFileShowsTheDropZoneUntilItLeaves)
{
    const juce::StringArray files { wav.getFullPathName() };
    EXPECT_TRUE (layout.isInterestedInFileDrag (files));

    layout.fileDragEnter (files, 10, 10);
    EXPECT_TRUE (layout.is_drop_zone_shown());
    EXPECT_TRUE (children_hidden());
    // Points two pixels in from opposite corners must show the zone's fill colour rather than the
    // children.
    const auto zone = test::snapshot (layout);
    test::write_png (zone, "file_drop_zone");
    EXPECT_EQ (zone.getPixelAt (2, 2), juce::Colour (0xff2d2d2d));
    EXPECT_EQ (zone.getPixelAt (197, 97), juce::Colour (0xff2d2d2d));
    // Counts pixels on row 50 whose brightness is above 0.9 as text.
    int white = 0;
    for (int x = 0; x < 200; ++x)
        white += zone.getPixelAt (x, 50).getBrightness() > 0.9f ? 1 : 0;
    EXPECT_GT (white, 10); // the text crosses the middle row

    layout.fileDragExit (files);
    EXPECT_FALSE (layout.is_drop_zone_shown());
    EXPECT_TRUE (children_visible());
    // A fully transparent pixel at (2, 2) shows that the zone's fill is no longer painted.
    EXPECT_EQ (test::snapshot (layout).getPixelAt (2, 2).getAlpha(), 0);
}

TEST_F (FileDrop, RefusedDragsChangeNothing)
{
    // A missing file, the same existing file twice, and an empty list: accept_files rejects each
    // one, so neither the enter nor the drop has any effect.
    const juce::StringArray cases[] = {
        { folder.getChildFile ("missing.wav").getFullPathName() },
        { wav.getFullPathName(), wav.getFullPathName() },
        {},
    };
    for (const auto& files : cases)
    {
        layout.fileDragEnter (files, 0, 0);
        layout.filesDropped (files, 0, 0);
        EXPECT_FALSE (layout.is_drop_zone_shown()) << files.joinIntoString (",");
        EXPECT_TRUE (children_visible());
        EXPECT_TRUE (dropped.empty());
    }

    // A layout with neither accept_files nor accept_item refuses both kinds of drag, even for a
    // file the fixture would accept.
    DropLayout bare (nullptr);
    TestElement child;
    bare.add_child (child, true);
    const juce::StringArray files { wav.getFullPathName() };
    const Details details (juce::var ("item"), nullptr, {});
    EXPECT_FALSE (bare.isInterestedInFileDrag (files));
    EXPECT_FALSE (bare.isInterestedInDragSource (details));
    bare.fileDragEnter (files, 0, 0);
    bare.itemDragEnter (details);
    EXPECT_FALSE (bare.is_drop_zone_shown());
    EXPECT_TRUE (child.isVisible());
}

TEST_F (FileDrop, ADropHandsTheFilesOverAndHidesTheZone)
{
    const juce::StringArray files { wav.getFullPathName() };
    layout.fileDragEnter (files, 0, 0);
    layout.filesDropped (files, 5, 5);
    ASSERT_EQ (dropped.size(), 1u);
    EXPECT_EQ (dropped[0], files);
    EXPECT_FALSE (layout.is_drop_zone_shown());
    EXPECT_TRUE (children_visible());
}

TEST_F (FileDrop, TheAcceptanceTestIsAskedAnewOnEveryCallback)
{
    const juce::StringArray files { wav.getFullPathName() };
    layout.fileDragEnter (files, 0, 0);
    // Remembers how many checks the enter cost, so the exit can be shown to ask again.
    const auto after_enter = asked;
    EXPECT_GE (after_enter, 1);

    // The file went away during the drag: the exit is no longer for this layout.
    ASSERT_TRUE (wav.deleteFile());
    layout.fileDragExit (files);
    EXPECT_GT (asked, after_enter);
    EXPECT_TRUE (layout.is_drop_zone_shown());
    EXPECT_TRUE (children_hidden());

    // The drop is refused for the same reason, so nothing reaches files_dropped and the zone stays
    // up.
    layout.filesDropped (files, 0, 0);
    EXPECT_TRUE (dropped.empty());
    EXPECT_TRUE (layout.is_drop_zone_shown());
}

TEST_F (FileDrop, TheHandlersTextWinsUnlessItIsEmpty)
{
    const juce::StringArray files { wav.getFullPathName() };
    // Sets the text handler and the text parameter, then snapshots between an enter and an exit,
    // so each call starts from a hidden zone.
    const auto zone_with = [&] (std::function<juce::String (const juce::StringArray&)> text_handler, const juce::String& text) {
        layout.files_drop_text = std::move (text_handler);
        layout._named_strings.set ("text", text);
        layout.fileDragEnter (files, 0, 0);
        auto image = test::snapshot (layout);
        layout.fileDragExit (files);
        return image;
    };

    const auto plain = zone_with ({}, "DROP AUDIO");
    const auto from_handler = zone_with ([] (const juce::StringArray&) { return juce::String ("DROP AUDIO"); }, "OTHER");
    const auto empty_handler = zone_with ([] (const juce::StringArray&) { return juce::String(); }, "DROP AUDIO");
    const auto other = zone_with ({}, "OTHER");
    // Equal pictures mean equal text: the handler's text wins over OTHER, an empty handler result
    // falls back to the text parameter, and a different text changes the picture.
    EXPECT_TRUE (same_pixels (plain, from_handler));
    EXPECT_TRUE (same_pixels (plain, empty_handler));
    EXPECT_FALSE (same_pixels (plain, other));
}

TEST_F (FileDrop, LineCountAndTextHeight)
{
    test::ScopedDefaultFont font;
    const juce::StringArray files { wav.getFullPathName() };
    const auto zone_with = [&] (float n_lines, float text_h, const char* picture) {
        // The text is long enough to fill as many lines as n_lines allows.
        layout._named_strings.set ("text", "DROP YOUR AUDIO FILES ON THIS LAYER NOW");
        layout._named_floats.set ("n_lines", n_lines);
        layout._named_floats.set ("text_h", text_h);
        layout.fileDragEnter (files, 0, 0);
        auto image = test::snapshot (layout);
        layout.fileDragExit (files);
        test::write_png (image, picture);
        return image;
    };

    const auto lines_2_9 = zone_with (2.9f, 0.2f, "file_drop_lines_2_9");
    const auto lines_2 = zone_with (2.0f, 0.2f, "file_drop_lines_2");
    const auto lines_3 = zone_with (3.0f, 0.2f, "file_drop_lines_3");
    // n_lines 2.9 draws the same as 2, so the line count is cut down to a whole number; the band
    // scan then finds 2 and 3 rows of text.
    EXPECT_TRUE (same_pixels (lines_2_9, lines_2));
    EXPECT_EQ (text_bands (lines_2_9), 2);
    EXPECT_EQ (text_bands (lines_3), 3);

    // 0.001 × 100 is raised to 2 pixels.
    const auto tiny = zone_with (1.0f, 0.001f, "file_drop_text_tiny");
    // The tiny text (0.1 pixels) matches text_h 0.02, which is 2 pixels at height 100, and differs
    // from 3 pixels.
    EXPECT_TRUE (same_pixels (tiny, zone_with (1.0f, 0.02f, "file_drop_text_2px")));
    EXPECT_FALSE (same_pixels (tiny, zone_with (1.0f, 0.03f, "file_drop_text_3px")));
}

TEST_F (FileDrop, APartnerShowsAndHidesItsZoneWithAnItemDrag)
{
    DropLayout partner (nullptr);
    TestElement partner_child;
    partner.add_child (partner_child, true);
    partner.accept_item = [] (const Details& d) { return d.description == juce::var ("layer"); };
    // The link goes one way here: item callbacks on layout reach partner, which has no partner of
    // its own.
    layout.partner = &partner;
    std::vector<juce::var> items;
    layout.accept_item = [] (const Details& d) { return d.description == juce::var ("layer"); };
    layout.item_dropped = [&] (const Details& d) { items.push_back (d.description); };

    const Details layer (juce::var ("layer"), nullptr, {});
    const Details other (juce::var ("other"), nullptr, {});

    // The layout refuses "other", so neither zone shows.
    layout.itemDragEnter (other);
    EXPECT_FALSE (layout.is_drop_zone_shown());
    EXPECT_FALSE (partner.is_drop_zone_shown());

    layout.itemDragEnter (layer);
    EXPECT_TRUE (layout.is_drop_zone_shown());
    EXPECT_TRUE (partner.is_drop_zone_shown());
    EXPECT_FALSE (partner_child.isVisible());
    // The exit hides both zones and gives the partner's child back its visibility.
    layout.itemDragExit (layer);
    EXPECT_FALSE (layout.is_drop_zone_shown());
    EXPECT_FALSE (partner.is_drop_zone_shown());
    EXPECT_TRUE (partner_child.isVisible());

    layout.itemDragEnter (layer);
    // A drop hands the description to item_dropped once and hides both zones.
    layout.itemDropped (layer);
    EXPECT_EQ (items, (std::vector<juce::var> { juce::var ("layer") }));
    EXPECT_FALSE (layout.is_drop_zone_shown());
    EXPECT_FALSE (partner.is_drop_zone_shown());

    // A partner without its own acceptance test ignores the notifications.
    partner.accept_item = nullptr;
    layout.itemDragEnter (layer);
    EXPECT_TRUE (layout.is_drop_zone_shown());
    EXPECT_FALSE (partner.is_drop_zone_shown());
    // Ends the drag so the layout's zone is hidden again.
    layout.itemDragExit (layer);
}
