/*
 * Tests the colour registry's text reader, its lookup fallbacks, its version counter, the
 * NamedColour cache and the file-watching updater. All tests work on the one shared registry
 * through the ColourText fixture. The fixture empties the table before each test and restores the
 * embedded colours afterwards, so no test changes what the rest of the suite sees. read() passes a
 * string to _read_from_stream, the same entry point that file contents go through, and argb()
 * looks a name up through _get_clr. Many expectations depend on the fallback rules: an empty table
 * gives transparent black, and a non-empty table gives red for an unknown name.
 */
#include "UiTestHelpers.h"
#include "ui/ColourRegistryUpdater.h"
#include "ui/NamedColour.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace ormo;

namespace
{
/** Each test starts from an empty table and leaves the embedded colours behind. */
class ColourText : public ::testing::Test
{
protected:
    // Emptying the table here lets tests observe the empty-table case, in which every lookup gives
    // transparent black.
    void SetUp() override { registry._colours.clear(); }
    void TearDown() override
    {
        registry._colours.clear();
        // Clearing first means the restored table holds exactly the embedded names, with nothing
        // left over from the test.
        test::read_embedded_colours();
    }

    void read (const char* text)
    {
        // The stream does not copy the text, which is fine because it only lives for this call;
        // strlen means no terminating zero byte reaches the reader.
        juce::MemoryInputStream stream (text, std::strlen (text), false);
        registry._read_from_stream (stream);
    }

    // Comparing packed ARGB integers keeps every expectation a plain number comparison.
    juce::uint32 argb (const char* name) const { return registry._get_clr (name).getARGB(); }

    // A reference to the static registry, so every fixture instance and the updater act on the
    // same table.
    ColourRegistry& registry = ColourRegistry::_the_registry;
};

// Opaque red, the colour _get_clr returns for a name that is missing from a table that is not
// empty.
constexpr juce::uint32 red = 0xffff0000;
} // namespace

TEST_F (ColourText, EmbeddedTextDefinesTheNinetyNamesWithTheirColours)
{
    const std::pair<const char*, juce::uint32> expected[] = {
        { "shade0", 0xff000000 }, { "shade1", 0xff202020 }, { "shade2", 0xff2d2d2d }, { "shade3", 0xff3d3d3d },
        { "shade4", 0xff535353 }, { "shade4p5", 0xff737373 }, { "shade5", 0xff909090 }, { "shade5p5", 0xffa2a2a2 },
        { "shade6", 0xffb3b3b3 }, { "shade7", 0xffd3d3d3 }, { "shade8", 0xffe3e3e3 }, { "shade9", 0xffffffff },
        { "invisible", 0x00000000 }, { "trans_dark", 0xc0202020 }, { "trans_light", 0x77ffffff }, { "gold", 0xffe3c37c },
        { "purple", 0xffb27ed3 }, { "lila_soft", 0xff989ffa }, { "lila_dark", 0xff363e9b }, { "dark_blue", 0xff0433ff },
        { "light_blue", 0xff0096ff }, { "blurkis", 0xff099ccd }, { "tuerkis", 0xff5db99e }, { "patrol", 0xff009193 },
        { "green", 0xff59aa68 }, { "green_dark", 0xff1c8300 }, { "green_light", 0xff83ca3d }, { "yellow", 0xffe9c544 },
        { "orange", 0xfffe8002 }, { "red", 0xffd45846 }, { "alarm_red", 0xffff0000 }, { "rose", 0xffff7e79 },
        { "bright_green", 0xff62ff22 }, { "dialog_green", 0xff92ff65 }, { "dialog_red", 0xffff9a36 },
        { "text_disabled", 0xff2d2d2d }, { "text_off", 0xff535353 }, { "text_normal", 0xffa2a2a2 }, { "text_on", 0xffb3b3b3 },
        { "symb_disabled", 0xff2d2d2d }, { "symb_off", 0xff535353 }, { "symb_normal", 0xffa2a2a2 }, { "symb_on", 0xffb3b3b3 },
        { "progress_cancel", 0xffff9a36 }, { "progress_bar", 0xff62ff22 }, { "slider_selected", 0xff989ffa },
        { "slider_selected_text", 0xff989ffa }, { "slider_normal_text", 0xffa2a2a2 }, { "bar_slider_val", 0xff909090 },
        { "bar_slider_back", 0xff3d3d3d }, { "bar_slider_grab", 0xffd3d3d3 }, { "atv_pie_clr", 0xff989ffa },
        { "atv_zero_clr", 0xff3d3d3d }, { "atv_disabled_clr", 0xff2d2d2d }, { "fx_symb_selected", 0xffe3c37c },
        { "fx_symb_unselected", 0xffb3b3b3 }, { "fx_symb_disabled", 0xff3d3d3d }, { "mod_src_value", 0xff909090 },
        { "mod_sel", 0xffe3c37c }, { "mod_normal", 0xffb3b3b3 }, { "remove_cross_active", 0xffd45846 },
        { "remove_cross_hoovered", 0xffff7e79 }, { "remove_cross_clicked", 0xffff0000 }, { "sel_indicator_default", 0xffd3d3d3 },
        { "slider_sel_indicator", 0xff989ffa }, { "mod_sel_indicator", 0xffe3c37c }, { "panel_back_clr", 0xff131313 },
        { "resize_grab_light", 0xff909090 }, { "resize_grab_dark", 0xff2d2d2d }, { "popup_back_clr", 0xff202020 },
        { "popup_back_highlighted", 0xff3d3d3d }, { "popup_text_normal", 0xffa2a2a2 }, { "popup_text_highlighted", 0xffb3b3b3 },
        { "popup_tick_clr", 0xff83ca3d }, { "wave_clr", 0xffd3d3d3 }, { "grab_clr", 0xff848dff }, { "grab_1_clr", 0xffcfff00 },
        { "grab_2_clr", 0xff84ffce }, { "wave_1_clr", 0xfff4ff00 }, { "wave_2_clr", 0xff62ff22 }, { "wave_3_clr", 0xff03aeff },
        { "wave_1_clr_dim", 0x60f4ff00 }, { "wave_2_clr_dim", 0x6062ff22 }, { "wave_3_clr_dim", 0x6003aeff },
        { "wave_1_clr_dim2", 0x40f4ff00 }, { "wave_2_clr_dim2", 0x4062ff22 }, { "wave_3_clr_dim2", 0x4003aeff },
        { "curve_clr", 0xff989ffa }, { "fade_grab_clr", 0xff535353 }, { "alert_icon_clr", 0xff3d3d3d },
    };
    // Checking the list's own length stops a dropped row from quietly weakening the checks below.
    ASSERT_EQ (std::size (expected), 90u);

    test::read_embedded_colours();
    // Exactly 90 entries also proves that the embedded text defines no names beyond this list.
    EXPECT_EQ (registry._colours.size(), 90);
    for (const auto& [name, colour] : expected)
    {
        // contains() is needed because a colour check alone cannot tell "alarm_red", whose value
        // equals the fallback red, from an undefined name.
        EXPECT_TRUE (registry._colours.contains (name)) << name;
        EXPECT_EQ (argb (name), colour) << name;
    }

    // Names the code uses that the text leaves to the default colour.
    for (const char* name : { "block_disabled_frame_clr", "popup_tick_off", "grayed_out_label", "dot_on_clr" })
        EXPECT_EQ (argb (name), red) << name;
}

TEST_F (ColourText, LineRules)
{
    struct Case
    {
        const char* text;
        const char* name;
        juce::uint32 expected; // 1 stands for "not defined"
    };
    // No case expects the ARGB value 1, so it can serve as the marker for "must not be defined".
    constexpr juce::uint32 undefined = 1;
    // Cases that expect red rather than undefined are lines that do define the name, but whose
    // value resolves through the unknown-name fallback. For example, "a = later" is read before
    // "later" exists, so a stores red.
    const Case cases[] = {
        { "a = 0xff102030", "a", 0xff102030 },
        { "a = FF102030", "a", 0xff102030 },           // eight digits without the prefix are a literal
        { "a = 0X80102030", "a", red },                // capital X: a reference to an unknown name
        { "a = 0xfffffff", "a", red },                 // seven digits
        { "a = 0xfffffffff", "a", red },               // nine digits
        { "a=0x00000000", "a", 0x00000000 },
        { " \t a\t=\t0x11223344 \v\f", "a", 0x11223344 },
        { "a = 0xff102030 # a comment", "a", 0xff102030 },
        { "a = 0xff102030 // a comment", "a", 0xff102030 },
        { "# a = 0xff102030", "a", undefined },
        { "a // = 0xff102030", "a", undefined },
        { "a 0xff102030", "a", undefined },            // no "="
        { "a b = 0xff102030", "a b", undefined },      // blank inside the name
        { "a-b = 0xff102030", "a-b", undefined },
        { "= 0xff102030", "", undefined },
        { "a = ", "a", undefined },                    // empty reference
        { "a = b c", "a", undefined },                 // reference that is no identifier
        { "a = later\nlater = 0xff00ff00", "a", red }, // a forward reference
        { "b = 0xff445566\na = b", "a", 0xff445566 },
        { "a = 0xff000001\na = 0xff000002", "a", 0xff000002 },
        { "x = 0xff000001\ra = 0xff000002\r\nb = 0xff000003", "b", 0xff000003 },
        { "x = 0xff000001\ra = 0xff000002\r\nb = 0xff000003", "a", 0xff000002 },
        { "x = 0x00000001 = 2", "x", undefined },      // neither a colour nor a name after the first "="
    };

    for (const auto& c : cases)
    {
        // A fresh table for each case keeps a name defined by one case from satisfying the next.
        registry._colours.clear();
        // Keeps the table non-empty, so an undefined name gives red rather than transparent.
        read ("other = 0xff000000");
        // The case is a second read into the same table, so "other" stays defined and misses give
        // red.
        read (c.text);
        if (c.expected == undefined)
        {
            EXPECT_FALSE (registry._colours.contains (c.name)) << c.text;
            EXPECT_EQ (argb (c.name), red) << c.text;
        }
        else
        {
            EXPECT_TRUE (registry._colours.contains (c.name)) << c.text;
            EXPECT_EQ (argb (c.name), c.expected) << c.text;
        }
    }
}

TEST_F (ColourText, ZeroByteEndsALineAndReadingGoesOn)
{
    // The array holds an embedded zero byte; sizeof - 1 drops only the terminator, whereas strlen
    // would stop at the embedded zero. "b = a" resolving to 0xff000004 shows that the line after
    // the zero was read.
    const char text[] = "x = 0xff000001\0a = 0xff000004\nb = a";
    juce::MemoryInputStream stream (text, sizeof (text) - 1, false);
    registry._read_from_stream (stream);
    EXPECT_EQ (argb ("x"), 0xff000001u);
    EXPECT_EQ (argb ("a"), 0xff000004u);
    EXPECT_EQ (argb ("b"), 0xff000004u);
}

TEST_F (ColourText, AReferenceCopiesTheColourOfThatMoment)
{
    // References are resolved when their line is read: b takes a's first value and is not linked
    // to later redefinitions of a.
    read ("a = 0xff000001\nb = a\na = 0xff000002");
    EXPECT_EQ (argb ("a"), 0xff000002u);
    EXPECT_EQ (argb ("b"), 0xff000001u);
}

TEST_F (ColourText, EmptyTableGivesTransparentBlackAndAnUnknownNameRed)
{
    // The table is empty from SetUp, so even the empty name gives 0; after one definition, the
    // same two lookups fall back to red.
    EXPECT_EQ (argb ("shade0"), 0x00000000u);
    EXPECT_EQ (argb (""), 0x00000000u);
    read ("shade0 = 0xff000000");
    EXPECT_EQ (argb ("shade0"), 0xff000000u);
    EXPECT_EQ (argb ("nothing"), red);
    EXPECT_EQ (argb (""), red);
}

TEST_F (ColourText, EveryReadingRaisesTheVersionAndKeepsTheColours)
{
    // Three reads follow, and the version rises by one for each. This includes re-reading
    // identical text and a read that defines nothing.
    const auto before = registry._version;
    test::read_embedded_colours();
    EXPECT_EQ (registry._version, before + 1);
    const auto gold = argb ("gold");
    const auto size = registry._colours.size();

    test::read_embedded_colours();
    read ("# nothing defined");
    EXPECT_EQ (registry._version, before + 3);
    EXPECT_EQ (argb ("gold"), gold);
    // Re-reading the same text overwrites the same names and the comment-only text adds none, so
    // neither the size nor the colours change.
    EXPECT_EQ (registry._colours.size(), size);
}

TEST_F (ColourText, HighContrastLookupPrefersTheHcmName)
{
    // On an empty table the high-contrast lookup also gives transparent black.
    EXPECT_EQ (registry._get_high_contrast_mode_clr ("a").getARGB(), 0u);
    // "a" takes its hcm_ value, and "b" has none so it uses its own. "c" has hcm_c but no own
    // entry and gets red, so the hcm_ name is only used when the base name is defined.
    read ("a = 0xff000001\nhcm_a = 0xff0000aa\nb = 0xff000002\nhcm_c = 0xff0000cc");
    EXPECT_EQ (registry._get_high_contrast_mode_clr ("a").getARGB(), 0xff0000aau);
    EXPECT_EQ (registry._get_high_contrast_mode_clr ("b").getARGB(), 0xff000002u);
    EXPECT_EQ (registry._get_high_contrast_mode_clr ("c").getARGB(), red); // "c" itself is not there
}

TEST_F (ColourText, AsIdentifier)
{
    // _as_identifer trims the surrounding blanks and gives an empty string when anything inside is
    // not a name character. That covers inner blanks, a hyphen and non-ASCII bytes; a lone
    // underscore is accepted.
    const std::pair<const char*, const char*> cases[] = {
        { "  name_1\t", "name_1" }, { "", "" }, { "   ", "" }, { "a b", "" }, { "a-b", "" }, { "\xc3\xa4", "" }, { "_", "_" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (ColourRegistry::_as_identifer (juce::CharPointer_UTF8 (text)), juce::String (expected)) << text;
}

TEST_F (ColourText, NamedColourLooksUpAgainOnlyWhenNameOrVersionChanged)
{
    // NamedColour keeps its colour together with the registry version and looks up again only when
    // the name or the version differs.
    NamedColour early ("gold"); // made before any reading: transparent black
    EXPECT_EQ (early.get_colour().getARGB(), 0u);

    read ("gold = 0xffe3c37c\nblue = 0xff0000ff");
    EXPECT_EQ (early.get_colour().getARGB(), 0xffe3c37cu);

    // A change of the table without a new reading is not seen: the colour is cached.
    registry._colours.set ("gold", juce::Colour (0xff123456));
    EXPECT_EQ (early.get_colour().getARGB(), 0xffe3c37cu);

    // A new name is looked up at once.
    early.set_name ("blue");
    EXPECT_EQ (early.get_colour().getARGB(), 0xff0000ffu);
    *early.get_name_ptr() = "undefined_name";
    EXPECT_EQ (early.get_colour().getARGB(), red);

    // A new reading makes every colour look its name up again.
    early.set_name ("gold");
    EXPECT_EQ (early.get_colour().getARGB(), 0xff123456u);
    registry._colours.set ("gold", juce::Colour (0xff654321));
    // An empty read defines nothing but raises the version, so the direct write just above becomes
    // visible.
    read ("");
    EXPECT_EQ (early.get_colour().getARGB(), 0xff654321u);

    // A copy carries name and colour.
    NamedColour copy = early;
    EXPECT_EQ (copy.get_name(), "gold");
    EXPECT_EQ (copy.get_colour().getARGB(), 0xff654321u);

    // The read raises the version, and because "gold" is still defined, the relookup takes
    // hcm_gold. The flag is reset because the registry is shared with the other tests.
    registry._high_contrast_mode = true;
    read ("hcm_gold = 0xff00ff00");
    EXPECT_EQ (early.get_colour().getARGB(), 0xff00ff00u);
    registry._high_contrast_mode = false;
}

TEST_F (ColourText, UpdaterReadsAChangedFileAnewAndTellsItsOwner)
{
    const auto file = test::make_temp_folder ("colours").getChildFile ("colours.txt");
    ASSERT_TRUE (file.replaceWithText ("a = 0xff000001\nb = 0xff000002\n"));
    // A stale entry that is not in the file shows whether the updater clears the table before
    // reading.
    read ("stale = 0xff999999");

    // timerCallback is called directly, so the test never waits for a timer.
    ColourRegistryUpdater updater (file);
    int calls = 0;
    updater._on_colours_changed = [&] { ++calls; };

    // The file's modification time differs from the one the updater stored, so the first call
    // reads the file and notifies the owner.
    updater.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (registry._colours.contains ("stale")); // the table is cleared first
    EXPECT_EQ (argb ("b"), 0xff000002u);

    updater.timerCallback(); // unchanged file: nothing
    EXPECT_EQ (calls, 1);

    ASSERT_TRUE (file.replaceWithText ("a = 0xff0000aa\n"));
    // Moves the time 2000 ms past the stored one, so the next callback sees a different time
    // however fast the rewrite followed.
    ASSERT_TRUE (file.setLastModificationTime (juce::Time (updater._last_modification_ms + 2000)));
    updater.timerCallback();
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (argb ("a"), 0xff0000aau);
    // "b" is gone because the table is cleared before every re-read.
    EXPECT_FALSE (registry._colours.contains ("b"));

    // A vanished file keeps the table and still tells the owner.
    ASSERT_TRUE (file.deleteFile());
    // When the file has been deleted, the table is kept but the owner is still notified, so calls
    // reaches 3.
    updater.timerCallback();
    EXPECT_EQ (calls, 3);
    EXPECT_EQ (argb ("a"), 0xff0000aau);

    // An updater built without a file never notifies its owner, which leaves calls at 3.
    ColourRegistryUpdater without_file;
    without_file._on_colours_changed = [&] { ++calls; };
    without_file.timerCallback();
    EXPECT_EQ (calls, 3);
}
