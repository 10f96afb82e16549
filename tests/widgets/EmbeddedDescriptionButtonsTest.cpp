/*
 * Builds the editor's kit in code with the components the editor makes itself, reads the embedded
 * layout description into it, and fails for every refused parameter on a line naming one of those
 * components. It then spot-checks that values from the description landed on those widgets and on
 * a few made from description lines. The log is counted before the read, so only lines the reader
 * writes during this test are scanned.
 */
#include "engine/PeakMeter.h"
#include "PaintedWidgets.h"
#include "support/LogReader.h"
#include "ui/EmbeddedResources.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/layouts/V_Layout.h"
#include "ui/UiKit.h"
#include "widgets/ImageActionButton.h"
#include "widgets/LevelDisplay.h"
#include "widgets/SvgActionButton.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"
#include "widgets/ToolTipWidget.h"
#include "widgets/UserMessageWidget.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
// Looks the resource up by name and decodes it with juce's image loaders, which pick the format
// from the bytes.
juce::Image logo (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    return juce::ImageFileFormat::loadFrom (resource.data, resource.size);
}

// Returns a new button made from the resource's SVG data; each caller passes the pointer straight
// to the kit.
SvgActionButton* icon (const char* name)
{
    const auto resource = EmbeddedResources::find (name);
    return new SvgActionButton (nullptr, resource.data, resource.size, false);
}
} // namespace

TEST (EmbeddedDescription, ButtonsDisplaysAndLinesTakeEveryParameterTheirLinesGive)
{
    test::EditorLooks looks;
    juce::PropertySet settings;

    // The editor's block with the components the editor makes in code: the three
    // logos, the menu icons and arrows of the patch and the three layers, the level
    // meter, UNDO and REDO, the tooltip and message lines, each as the editor makes
    // it, and plain columns for its layouts.
    V_Layout root (nullptr);
    UiKit kit ("plugin_ui");
    // The stack-held root goes in with false; every component made with new in this test goes in
    // with true.
    kit.add_initial_component ("plugin_ui", &root, false);
    for (const char* layout : { "ogl_master", "main_rows", "wave_1_layout", "wave_2_layout", "wave_3_layout" })
        kit.add_initial_component (layout, new V_Layout (nullptr), true);
    kit.add_initial_component ("tarvo_logo", new ImageActionButton (nullptr, logo (EmbeddedResources::publisher_logo), 0.8f, 0.9f, 1.0f), true);
    kit.add_initial_component ("ormo_logo", new ImageActionButton (nullptr, logo (EmbeddedResources::maker_logo), 0.8f, 0.9f, 1.0f), true);
    kit.add_initial_component ("vorn_logo", icon (EmbeddedResources::product_logo), true);
    for (const char* prefix : { "patch", "wav_1", "wav_2", "wav_3" })
    {
        kit.add_initial_component (juce::String (prefix) + "_burger", icon (EmbeddedResources::menu_icon), true);
        kit.add_initial_component (juce::String (prefix) + "_prev", icon (EmbeddedResources::previous_icon), true);
        kit.add_initial_component (juce::String (prefix) + "_next", icon (EmbeddedResources::next_icon), true);
    }
    kit.add_initial_component ("level_meter", new LevelDisplay (nullptr, std::make_shared<PeakMeter>()), true);
    kit.add_initial_component ("undo", new TextActionButton (nullptr, "UNDO"), true);
    kit.add_initial_component ("redo", new TextActionButton (nullptr, "REDO"), true);
    kit.add_initial_component ("tooltips", new ToolTipWidget (nullptr, &settings), true);
    kit.add_initial_component ("user_message", new UserMessageWidget (nullptr), true);

    LayoutReader reader (nullptr, &root, -1);
    auto stream = EmbeddedResources::open (EmbeddedResources::layout_description);
    ASSERT_NE (stream, nullptr);
    // The description must be preprocessed before add() builds anything into the kit.
    reader._preprocess (*stream);
    // Counting the lines first lets the scan below start at the first line this read writes.
    const int log_lines_before = juce::StringArray::fromLines (test::read_log_file()).size();
    reader.add (kit);
    const auto log = juce::StringArray::fromLines (test::read_log_file());

    // A refused line counts when the text after its first quote starts with any of these. That
    // covers the generic widget keywords, the code-made ids, and the prefixes of the patch and
    // wave menu and arrow buttons.
    const juce::StringArray ours { "TextButton", "TextActionBtn", "Choice", "tarvo_logo", "ormo_logo", "vorn_logo",
                                   "level_meter", "undo", "redo", "tooltips", "user_message", "patch_", "wav_1_",
                                   "wav_2_", "wav_3_" };
    int refusals = 0;
    // Stops one short of the end because each report is followed by the description line that
    // caused it, which is read as log[i + 1].
    for (int i = log_lines_before; i + 1 < log.size(); ++i)
        if (log[i].contains ("invalid parameter: '"))
        {
            // Keeps what follows the first quote and drops the leading indentation. For example, a
            // next line reading `'    undo text="UNDO"` becomes `undo text="UNDO"`, which starts
            // with "undo" and is counted.
            const auto line = log[i + 1].fromFirstOccurrenceOf ("'", false, false).trimStart();
            for (const auto& start : ours)
                if (line.startsWith (start))
                {
                    // A line matching several entries is reported and counted once per entry.
                    ADD_FAILURE() << line << "  <- " << log[i].fromFirstOccurrenceOf ("invalid parameter: ", true, false);
                    ++refusals;
                }
        }
    EXPECT_EQ (refusals, 0);

    // auto_play, wv2_mute and wave2_wave3 are made from description lines, not from the components
    // added above.
    auto* auto_play = kit.get_as<TextToggleButton> ("auto_play");
    ASSERT_NE (auto_play, nullptr);
    EXPECT_EQ (auto_play->getButtonText(), "PLAY");
    EXPECT_EQ (auto_play->get_tooltip(), "Click to start autoplay");
    auto* mute = kit.get_as<TextToggleButton> ("wv2_mute");
    ASSERT_NE (mute, nullptr);
    // _sync_to holds the parameter name as read; nothing is bound in this test.
    EXPECT_EQ (mute->_sync_to, "wave_2_mute");
    auto* copy = kit.get_as<TextActionButton> ("wave2_wave3");
    ASSERT_NE (copy, nullptr);
    EXPECT_FLOAT_EQ (copy->text_h, 1.2f);
    // Colours are compared by their palette names, so no colour value needs resolving.
    EXPECT_EQ (copy->text_clr.get_name(), "wave_2_clr");
    auto* undo = kit.get_as<TextActionButton> ("undo");
    ASSERT_NE (undo, nullptr);
    EXPECT_EQ (undo->text, "UNDO");
    EXPECT_EQ (undo->disabled_clr.get_name(), "shade3");
    EXPECT_FLOAT_EQ (undo->border_strength, 1.0f);
    // The logo was made in code by icon(), so these colours show that the description wrote onto
    // the existing object.
    auto* product = kit.get_as<SvgActionButton> ("vorn_logo");
    ASSERT_NE (product, nullptr);
    EXPECT_EQ (product->on_clr.get_name(), "bright_green");
    EXPECT_EQ (product->off_clr.get_name(), "shade7");
    auto* meter = kit.get_as<LevelDisplay> ("level_meter");
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->hot_clr.get_name(), "shade5");
    auto* tooltips = kit.get_as<ToolTipWidget> ("tooltips");
    ASSERT_NE (tooltips, nullptr);
    EXPECT_FLOAT_EQ (tooltips->h_just, -1.0f);
    auto* message = kit.get_as<UserMessageWidget> ("user_message");
    ASSERT_NE (message, nullptr);
    EXPECT_FLOAT_EQ (message->h_just, -1.0f);
    EXPECT_FLOAT_EQ (message->_size_hints.L, 0.03f);
    // get_as is dereferenced without a null check, so a missing "tooltips_on" would crash rather
    // than fail.
    EXPECT_EQ (kit.get_as<TextToggleButton> ("tooltips_on")->get_tooltip(), "Click to activate TOOLTIPs.");
}
} // namespace ormo
