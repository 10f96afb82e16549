#include "PaintedWidgets.h"
#include "support/TestEnvironment.h"
#include "ui/layouts/V_Layout.h"
#include "ui/SettingKeys.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"
#include "widgets/ToolTipWidget.h"
#include "widgets/UserMessageWidget.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using test::colour_of;

/** An element with a tooltip that a plain framework component covers, as a text
    field's inline editor covers the field. */
struct Covered : juce::Component, Layoutable
{
    Covered() : Layoutable (nullptr, *this, {})
    {
        set_tooltip ("The element below");
        addAndMakeVisible (plain);
    }
    void resized() override { plain.setBounds (getLocalBounds()); }

    juce::Component plain;
};

/** A small editor window: a column with a toggle, a push button, the tooltips
    switch, an empty row layout, a covered element and the tooltip line at the
    bottom, each 40 pixels high in a 200-pixel-wide window. */
struct TooltipLine : ::testing::Test
{
    TooltipLine()
    {
        toggle.text = "PLAY";
        toggle.set_tooltip ("Stops playing");
        toggle.tooltip_off = "Starts playing";
        toggle.update_button_text();
        push.set_tooltip ("Saves the patch");
        switch_help.set_tooltip ("Click to activate TOOLTIPs.");
        for (juce::Component* c : { (juce::Component*) &toggle, (juce::Component*) &push, (juce::Component*) &switch_help,
                                    (juce::Component*) &empty, (juce::Component*) &covered, (juce::Component*) &line })
            column.add_child (*c, true);
        line.text_clr.set_name ("gold");
        line.stopTimer(); // the tests tick it themselves, but for one
    }

    static juce::Point<float> centre_of_row (int row) { return { 100.0f, 40.0f * (float) row + 20.0f }; }

    /** One tick of the line's timer after the pointer moved there. */
    juce::String hover (test::TestWindow& window, int row)
    {
        window.move_to (centre_of_row (row));
        line.timerCallback();
        return line.getText();
    }

    test::EditorLooks looks;
    juce::PropertySet settings;
    V_Layout column { nullptr };
    TextToggleButton toggle { nullptr };
    TextActionButton push { nullptr, "SAVE" };
    TextActionButton switch_help { nullptr, "TIPS" };
    V_Layout empty { nullptr };
    Covered covered;
    ToolTipWidget line { nullptr, &settings };
};

/** The message line with a channel whose errors go after 150 ms and infos after 400 ms. */
struct MessageLine : ::testing::Test
{
    MessageLine()
    {
        line.listen_to (channel);
        line.setBounds (0, 0, 200, 30);
        line.setVisible (true);
    }

    /** Pixels of the line in the colour. */
    int pixels_in (const char* colour_name) { return test::count_pixels (test::snapshot (line), colour_of (colour_name)); }

    test::EditorLooks looks;
    std::shared_ptr<UserMessage> channel = std::make_shared<UserMessage> (150, 400);
    UserMessageWidget line { nullptr };
};
} // namespace

TEST_F (TooltipLine, ShowsTheTooltipOfTheElementUnderThePointer)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (column, 200, 240);
    EXPECT_EQ (hover (window, 1), "Saves the patch");
    EXPECT_EQ (hover (window, 0), "Starts playing") << "the toggle's tooltip while off";
    toggle.setToggleState (true, juce::dontSendNotification);
    line.timerCallback();
    EXPECT_EQ (line.getText(), "Stops playing");

    EXPECT_EQ (hover (window, 3), "") << "an empty layout has no tooltip";
    EXPECT_EQ (hover (window, 1), "Saves the patch");
    EXPECT_EQ (hover (window, 4), "") << "a plain component clears the line; its parent is not asked";

    const auto image = test::painted (line, 200, 40);
    EXPECT_EQ (test::count_pixels (image, colour_of ("gold")), 0);
    hover (window, 1);
    EXPECT_GT (test::count_pixels (test::snapshot (line), colour_of ("gold")), 20);
    test::write_png (test::snapshot (line), "tooltip_line");
}

TEST_F (TooltipLine, ItsOwnTimerFollowsThePointer)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (column, 200, 240);
    line.startTimer (ToolTipWidget::timer_interval_ms);
    // The pointer is moved again on every turn of the loop: the framework's own fake moves
    // (after the window is mapped or moved) follow the X server's shared pointer, which the
    // other test processes' windows may hold anywhere.
    EXPECT_TRUE (test::run_message_loop_until ([&]
                                               {
                                                   window.move_to (centre_of_row (1));
                                                   return line.getText() == "Saves the patch";
                                               },
                                               2000));
}

TEST_F (TooltipLine, OtherWindowsHeldButtonsAndModalComponentsKeepTheText)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (column, 200, 240);
    ASSERT_EQ (hover (window, 1), "Saves the patch");

    {
        TextActionButton elsewhere (nullptr, "X");
        elsewhere.set_tooltip ("In another window");
        test::TestWindow other (elsewhere, 100, 40);
        other.move_to ({ 50.0f, 20.0f });
        line.timerCallback();
        EXPECT_EQ (line.getText(), "Saves the patch") << "over another window";
    }
    // The other window moved the pointer off every window as it closed.
    line.timerCallback();
    EXPECT_EQ (line.getText(), "") << "over no component at all";

    // While a button is held the tooltip of where the drag started stays.
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                               juce::ModifierKeys::middleButtonModifier })
    {
        SCOPED_TRACE (button);
        EXPECT_EQ (hover (window, 1), "Saves the patch");
        window.press (centre_of_row (1), button);
        window.drag_to (centre_of_row (0));
        line.timerCallback();
        EXPECT_EQ (line.getText(), "Saves the patch");
        window.drag_to (centre_of_row (3));
        line.timerCallback();
        EXPECT_EQ (line.getText(), "Saves the patch");
        window.release (centre_of_row (3));
        line.timerCallback();
        EXPECT_EQ (line.getText(), "") << "released over the empty layout";
    }

    // Another component in a modal state blocks the elements.
    EXPECT_EQ (hover (window, 0), "Starts playing");
    juce::Component modal;
    modal.setBounds (0, 0, 10, 10);
    modal.addToDesktop (0);
    modal.enterModalState (false);
    EXPECT_EQ (hover (window, 1), "Starts playing");
    modal.exitModalState (0);
    modal.removeFromDesktop();
    EXPECT_EQ (hover (window, 1), "Saves the patch");
}

TEST_F (TooltipLine, WithTooltipsSwitchedOffOnlyTheSwitchHelpShows)
{
    const struct
    {
        int setting; // -1 unset (on by default), 0 off, 1 on
        bool with_settings;
        const char* text;
        bool visible;
    } cases[] = {
        { -1, true, "Saves the patch", true },
        { 1, true, "Saves the patch", true },
        { 0, true, "Saves the patch", false },
        { 0, true, "Click to activate TOOLTIPs.", true },
        { 0, true, "no tooltips here", true },
        { -1, false, "Saves the patch", false },
        { -1, false, "Click to activate TOOLTIPs.", true },
        { 1, true, "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.setting) + (c.with_settings ? " settings " : " none ") + c.text);
        settings.clear();
        if (c.setting >= 0)
            settings.setValue (ID::SHOW_TOOLTIPS, c.setting == 1);
        ToolTipWidget own_line (nullptr, c.with_settings ? &settings : nullptr);
        own_line.stopTimer();
        own_line.text_clr.set_name ("gold");
        ASSERT_TRUE (own_line._named_strings.set ("frame_type", "flat"));
        ASSERT_TRUE (own_line._named_strings.set ("frame_clr", "rose"));
        own_line.setBounds (0, 0, 200, 40);
        own_line.setVisible (true);
        own_line.set_text (c.text);

        const auto image = test::snapshot (own_line);
        EXPECT_EQ (own_line.is_text_shown(), c.visible);
        EXPECT_EQ (test::count_pixels (image, colour_of ("gold")) > 20, c.visible);
        EXPECT_EQ (test::count_pixels (image, colour_of ("rose")) > 0, c.visible) << "hidden: not even the frame";
    }
}

TEST_F (TooltipLine, SwitchedOffItStillFollowsThePointerButShowsOnlyTheSwitchHelp)
{
    KETTRIMA_NEEDS_DISPLAY();
    settings.setValue (ID::SHOW_TOOLTIPS, false);
    test::TestWindow window (column, 200, 240);
    EXPECT_EQ (hover (window, 1), "Saves the patch");
    EXPECT_EQ (test::count_pixels (test::snapshot (line), colour_of ("gold")), 0);
    EXPECT_EQ (hover (window, 2), "Click to activate TOOLTIPs.");
    EXPECT_GT (test::count_pixels (test::snapshot (line), colour_of ("gold")), 20);
}

TEST_F (MessageLine, ErrorsTurnItRedLaterInfosGreenAndTheChannelClearsIt)
{
    channel->set_error_msg ("Can't load - invalid format!");
    EXPECT_EQ (line.getText(), "Can't load - invalid format!");
    EXPECT_GT (pixels_in ("dialog_red"), 20);
    EXPECT_EQ (pixels_in ("dialog_green"), 0);
    test::write_png (test::snapshot (line), "message_line_error");

    channel->set_info_msg ("Saved"); // held back while the error stands
    EXPECT_EQ (line.getText(), "Can't load - invalid format!");

    ASSERT_TRUE (test::run_message_loop_until ([&] { return line.getText() != "Can't load - invalid format!"; }, 2000));
    // The error went; the channel then shows its info text, until that goes too.
    EXPECT_EQ (line.getText(), "Saved");
    EXPECT_GT (pixels_in ("dialog_green"), 20);
    ASSERT_TRUE (test::run_message_loop_until ([&] { return line.getText().isEmpty(); }, 2000));
    EXPECT_EQ (line.text_clr.get_colour(), colour_of ("dialog_green"));

    channel->set_info_msg ("Patch saved");
    EXPECT_GT (pixels_in ("dialog_green"), 20);
    test::write_png (test::snapshot (line), "message_line_info");
}

TEST_F (MessageLine, TheSameTextChangesOnlyItsColourAndAnEmptyTextEmptiesIt)
{
    line.on_user_message_changed ({ "Sample not found", false });
    const int green = pixels_in ("dialog_green");
    EXPECT_GT (green, 20);
    line.on_user_message_changed ({ "Sample not found", true });
    EXPECT_EQ (pixels_in ("dialog_red"), green);
    EXPECT_EQ (pixels_in ("dialog_green"), 0);

    line.on_user_message_changed ({ "", true });
    EXPECT_EQ (line.getText(), "");
    EXPECT_EQ (line.text_clr.get_colour(), colour_of ("dialog_red"));
    EXPECT_EQ (test::count_pixels (test::snapshot (line), juce::Colour()), 200 * 30);
}

TEST_F (MessageLine, KeepsTheChannelAliveAndTheChannelOutlivesNoLine)
{
    std::weak_ptr<UserMessage> weak = channel;
    channel->set_error_msg ("Pack installed");
    channel.reset();
    ASSERT_FALSE (weak.expired()) << "the line keeps the channel";
    ASSERT_TRUE (test::run_message_loop_until ([&] { return line.getText().isEmpty(); }, 2000)) << "and hears its time-out";

    // A line that goes before the channel's time-out is simply not told.
    auto other = std::make_shared<UserMessage> (30, 30);
    {
        UserMessageWidget short_lived (nullptr);
        short_lived.listen_to (other);
        other->set_error_msg ("Gone soon");
        EXPECT_EQ (short_lived.getText(), "Gone soon");
    }
    test::run_message_loop_for (80);
    EXPECT_TRUE (other->get_error_text().isEmpty());

    // A second channel replaces the first.
    auto first = std::make_shared<UserMessage> (10000, 10000);
    auto second = std::make_shared<UserMessage> (10000, 10000);
    line.listen_to (first);
    line.listen_to (second);
    first->set_info_msg ("from the first");
    EXPECT_NE (line.getText(), "from the first");
    second->set_info_msg ("from the second");
    EXPECT_EQ (line.getText(), "from the second");
}
} // namespace ormo
