/*
 * Reads a layout description with one line per widget and checks that text toggle buttons, text
 * action buttons and a choice accept every keyword given. It also checks the names, texts, tooltip
 * and bindings they end up with, and what only the first layout pass sets.
 */
#include "PaintedWidgets.h"
#include "ui/LayoutTestSupport.h"
#include "widgets/ChoiceWidget.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
struct ButtonKeywords : test::LayoutFixture
{
    test::EditorLooks looks;
};
} // namespace

TEST_F (ButtonKeywords, DescriptionLinesMakeTogglesPushButtonsAndChoices)
{
    const int invalid_before = test::count_in_log ("invalid parameter");
    read ("NL=test_ui\n"
          "    TextButton=play text=\"PLAY\" state=\"on\" group_id=2.7 tooltip_off=\"Starts\" on_clr=\"gold\"\n"
          "    TextButton\n"
          "    TextButton=circle draw_circle=1 circle_thick=0.1 circle_diam=0.5 fix_text_clr=1 text_clr=\"rose\" draw_text=0 "
          "underline=1 underline_h=0.2 h_just=-1 v_just=1 on_text=\"A\" off_text=\"B\" off_clr=\"red\" disabled_clr=\"shade1\" "
          "draw_border=1 border_strength=2 text_h=0.5 sync_to=\"clip_on\"\n"
          "    TextActionBtn=save\n"
          "    TextActionBtn=undo text=\"UNDO\" text_h=1.2 draw_border=0.5 border_strength=1 text_clr=\"gold\" disabled_clr=\"shade3\" back_clr=\"shade1\"\n"
          "    Choice=mode as_switch=1 dot_on_clr=\"green\" dot_off_clr=\"shade3\" text_clr=\"gold\" text_off_clr=\"rose\" "
          "text_h=0.5 dot_area_h=0.3 dot_size=0.4 zero_is_off=1 sync_to=\"mode\"\n");
    // Any keyword a widget does not know would add an "invalid parameter" line to the log.
    EXPECT_EQ (test::count_in_log ("invalid parameter") - invalid_before, 0) << "every parameter is the widget's";

    auto* play = find<TextToggleButton> ("play");
    ASSERT_NE (play, nullptr);
    EXPECT_TRUE (play->getToggleState());
    EXPECT_EQ (play->getButtonText(), "PLAY");
    // The tooltip is built from the button's text "PLAY", not from tooltip_off.
    EXPECT_EQ (play->get_tooltip(), "Button state is set to: PLAY");
    EXPECT_EQ (play->on_clr.get_name(), "gold");

    auto* anonymous = find<TextToggleButton> ("TextButton_3_");
    ASSERT_NE (anonymous, nullptr);
    EXPECT_TRUE (is_anonymous ("TextButton_3_"));
    // A TextButton line with no name gets a generated name, and its text is already set before any
    // layout.
    EXPECT_EQ (anonymous->getButtonText(), "OFF") << "the text is set right after construction";

    auto* circle = find<TextToggleButton> ("circle");
    ASSERT_NE (circle, nullptr);
    EXPECT_EQ (circle->getButtonText(), "B");
    EXPECT_EQ (circle->_sync_to, "clip_on");
    EXPECT_FLOAT_EQ (circle->circle_diam, 0.5f);

    auto* save = find<TextActionButton> ("save");
    auto* undo = find<TextActionButton> ("undo");
    ASSERT_NE (save, nullptr);
    ASSERT_NE (undo, nullptr);
    EXPECT_FLOAT_EQ (undo->text_h, 1.2f);

    auto* mode = find<ChoiceWidget> ("mode");
    ASSERT_NE (mode, nullptr);
    EXPECT_FLOAT_EQ (mode->as_switch, 1.0f);
    EXPECT_EQ (mode->_sync_to, "mode");

    // The first layout pass: group ids and the push buttons' texts.
    root.setBounds (0, 0, 300, 600);
    EXPECT_EQ (play->getRadioGroupId(), 2);
    EXPECT_EQ (save->getButtonText(), "text");
    EXPECT_EQ (undo->getButtonText(), "UNDO");
    // Children keep the order of the description lines.
    EXPECT_EQ (child_ids (root), (juce::StringArray { "play", "TextButton_3_", "circle", "save", "undo", "mode" }));
}
} // namespace ormo
