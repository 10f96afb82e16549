/*
 * Checks ChoiceWidget against choice parameters that the tests create as dynamic parameters in a
 * ParamRegistry. register_choice_row puts each choice type into the process-wide description
 * table. ChoiceParams::add builds a DYN_PARAM tree, lets the registry make the parameter and sets
 * its value without an undo step. The Choices fixture binds one widget to a new parameter per call
 * and snapshots it. ChoiceMenus opens a real editor so the right-press menu can be tested.
 */
#include "PaintedWidgets.h"
#include "kick/KickModelFixture.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "support/TestEnvironment.h"
#include "ui/TestEditor.h"
#include "widgets/ChoiceWidget.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace ormo
{
namespace
{
using test::colour_of;

/** A row of the parameter table with these choice texts over 0 .. max, registered once. */
void register_choice_row (const juce::String& id, float max, const juce::StringArray& choices)
{
    // The table is shared by the whole process, so a row is added only once, while the choice
    // texts are replaced on every call.
    auto& table = ParamDescription::get_all_param_descriptions();
    if (! table.contains (id))
        ParamDescription (id, id, id, 0, false, false, false, false, false, 0.0f, max, 0.0f, max / 2.0f, {});
    table.getReference (id).choices = choices;
}

/** Choice parameters as the state's dynamic parameters, with an undo manager. */
struct ChoiceParams
{
    ChoiceParams()
    {
        register_choice_row ("test_choice_3", 2.0f, { "SOFT", "MID", "HARD" });
        register_choice_row ("test_choice_2", 1.0f, { "OFF", "ON" });
        register_choice_row ("test_choice_none", 3.0f, {});
        register_choice_row ("test_choice_unknown", 1.0f, { "???", "x" });
    }

    // Each call uses a new key (key_1, key_2, ...), so parameters from earlier calls stay
    // separate.
    std::shared_ptr<PluginParam> add (const juce::String& type_id, float ranged_value)
    {
        juce::ValueTree tree (ID::DYN_PARAM);
        tree.setProperty (ID::OBJECT_ID, "key_" + juce::String (++count), nullptr);
        tree.setProperty (ID::PARAM_TYPE_ID, type_id, nullptr);
        // The tree is appended before the registry is told, and the registry then gets both parent
        // and child.
        holder.appendChild (tree, nullptr);
        registry.state_change_child_added (holder, tree);
        auto param = registry.get_param ("key_" + juce::String (count));
        EXPECT_NE (param, nullptr);
        param->float_value->set_value_01_wo_um (param->float_value->convert_to_01 (ranged_value));
        return param;
    }

    OrmoUndoManager undo_manager { -1, 10 };
    ParamRegistry registry { -1, &undo_manager, 1 };
    juce::ValueTree holder { "HOLDER" };
    int count = 0;
};

struct Choices : ::testing::Test
{
    Choices()
    {
        choice.dot_on_clr.set_name ("green");
        choice.dot_off_clr.set_name ("shade3");
        choice.setSize (120, 50); // text band 40 high, dot row of 10 at y 40: dots at x 50, 60, 70
    }

    // Rebinds the same widget to a fresh parameter on every call; the previous parameter is
    // released when param is replaced.
    ChoiceWidget& bind (const juce::String& type_id, float value)
    {
        param = params.add (type_id, value);
        choice.sync_to (param, &params.undo_manager);
        return choice;
    }

    float value() const { return param->float_value->get_ranged_value(); }

    /** The text band painted as it is now. */
    juce::Image text_band() { return test::snapshot (choice).getClippedImage ({ 0, 0, 120, 40 }).createCopy(); }

    test::EditorLooks looks;
    ChoiceParams params;
    std::shared_ptr<PluginParam> param;
    ChoiceWidget choice { nullptr };
};

// Exact comparison: it returns false on a size difference or on any differing pixel.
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

/** The popup menu windows on the desktop. */
juce::Array<juce::Component*> menu_windows()
{
    juce::Array<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    // Menu windows are identified by their run-time type name.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            found.add (c);
    return found;
}
} // namespace

TEST_F (Choices, PressesStepToTheNextChoiceAsOneUndoStepEach)
{
    KETTRIMA_NEEDS_DISPLAY();
    const struct
    {
        float value;
        float next;
    } cases[] = { { 0.0f, 1.0f }, { 1.7f, 2.0f }, { 2.0f, 0.0f } };
    // 1.7 counts as choice 1, so it steps to 2, and the last choice, 2, wraps to 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        bind ("test_choice_3", c.value);
        // Cleared after binding, so the only undo step is the click's.
        params.undo_manager.clearUndoHistory();
        Receiver r;
        int changes = 0;
        choice.on_change.connect (&r, [&] { ++changes; });

        test::TestWindow window (choice, 120, 50);
        window.click ({ 60.0f, 20.0f });
        EXPECT_FLOAT_EQ (value(), c.next);
        EXPECT_EQ (changes, 1);
        ASSERT_TRUE (params.undo_manager.canUndo());
        // One undo restores the start value and empties the history, so each press is one undo
        // step.
        ASSERT_TRUE (params.undo_manager.undo());
        EXPECT_NEAR (value(), c.value, 1e-5f);
        EXPECT_FALSE (params.undo_manager.canUndo());
    }
}

TEST_F (Choices, ShowsTheChoiceOfTheTruncatedValueAndLightsItsDot)
{
    const auto on = colour_of ("green"), off = colour_of ("shade3");
    bind ("test_choice_3", 1.0f);
    const auto at_one = text_band();
    auto image = test::snapshot (choice);
    // The dots at x 50, 60 and 70, at y 45 in the dot row, light for choices 0, 1 and 2.
    EXPECT_EQ (image.getPixelAt (50, 45), off);
    EXPECT_EQ (image.getPixelAt (60, 45), on);
    EXPECT_EQ (image.getPixelAt (70, 45), off);

    bind ("test_choice_3", 1.7f);
    // 1.7 truncates to 1, so its text matches that at 1.0 and dot 1 stays lit.
    EXPECT_TRUE (same_pixels (text_band(), at_one)) << "1.7 shows choice 1";
    image = test::snapshot (choice);
    EXPECT_EQ (image.getPixelAt (60, 45), on);
    EXPECT_EQ (image.getPixelAt (70, 45), off);

    bind ("test_choice_3", 2.0f);
    EXPECT_FALSE (same_pixels (text_band(), at_one));
    EXPECT_EQ (test::snapshot (choice).getPixelAt (70, 45), on);
    test::write_png (test::gallery ({ image, test::snapshot (choice) }), "choice_widget");

    // The dot row's share: 0 gives the text the whole height and no dot.
    choice.dot_area_h = 0.0f;
    image = test::snapshot (choice);
    EXPECT_EQ (test::count_pixels (image, on) + test::count_pixels (image, off), 0);
}

TEST_F (Choices, SwitchModeOnlyWithTwoChoices)
{
    choice.as_switch = 1.0f;
    choice.text_clr.set_name ("gold");
    choice.text_off_clr.set_name ("rose");
    const struct
    {
        const char* type_id;
        float value;
        const char* text_colour;
    } cases[] = {
        { "test_choice_2", 1.0f, "gold" },
        { "test_choice_2", 0.0f, "rose" },
        { "test_choice_3", 2.0f, "gold" },
        { "test_choice_3", 0.0f, "gold" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type_id) + " " + juce::String (c.value));
        bind (c.type_id, c.value);
        const bool two = juce::String (c.type_id) == "test_choice_2";
        // A switch needs exactly two choices; with three, as_switch has no effect.
        EXPECT_EQ (choice.is_switch(), two);
        const auto image = test::snapshot (choice);
        const int dots = test::count_pixels (image, colour_of ("green")) + test::count_pixels (image, colour_of ("shade3"));
        // Switches draw no dots. With three choices the dots remain, and the text keeps text_clr
        // even at 0.
        EXPECT_EQ (dots > 0, ! two);
        EXPECT_GT (test::count_pixels (image, colour_of (c.text_colour)), 10);
        if (two)
        {
            // The text fills the whole height: ink reaches below the dot row's top.
            int lowest = -1;
            // Records the lowest row that has any ink.
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 120; ++x)
                    if (image.getPixelAt (x, y).getAlpha() > 0)
                        lowest = y;
            EXPECT_GT (lowest, 40);
        }
    }
}

TEST_F (Choices, UnboundShowsQuestionMarksAndIgnoresPresses)
{
    KETTRIMA_NEEDS_DISPLAY();
    const auto unbound = text_band();
    EXPECT_EQ (test::count_pixels (test::snapshot (choice), colour_of ("shade3")), 0) << "no dots";

    test::TestWindow window (choice, 120, 50);
    // Neither a left nor a right click on an unbound widget steps the value or opens a menu.
    window.click ({ 60.0f, 20.0f });
    window.click ({ 60.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    test::run_message_loop_for (50);
    EXPECT_TRUE (menu_windows().isEmpty());

    bind ("test_choice_unknown", 0.0f);
    EXPECT_TRUE (same_pixels (text_band(), unbound)) << "the text \"???\"";
}

TEST_F (Choices, WithoutChoiceTextsNothingHappens)
{
    KETTRIMA_NEEDS_DISPLAY();
    bind ("test_choice_none", 1.0f);
    params.undo_manager.clearUndoHistory();
    const auto image = test::snapshot (choice);
    // Without choice texts, every pixel stays transparent.
    EXPECT_EQ (test::count_pixels (image, juce::Colour()), 120 * 50) << "no text, no dots";

    test::TestWindow window (choice, 120, 50);
    window.click ({ 60.0f, 20.0f });
    window.click ({ 60.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    test::run_message_loop_for (50);
    // The clicks leave the value, the undo history and the desktop as they were.
    EXPECT_FLOAT_EQ (value(), 1.0f);
    EXPECT_FALSE (params.undo_manager.canUndo());
    EXPECT_TRUE (menu_windows().isEmpty());
}

TEST_F (Choices, FollowsTheParameterWhateverSetsIt)
{
    bind ("test_choice_3", 0.0f);
    const auto at_zero = text_band();
    // The parameter is set from outside without the undo manager: 1.0 in 0 .. 1 is 2 in the range,
    // the last choice. The message loop lets the change reach the widget.
    param->float_value->set_value_01_wo_um (1.0f);
    test::run_message_loop_for (20);
    EXPECT_FALSE (same_pixels (text_band(), at_zero));
    EXPECT_EQ (test::snapshot (choice).getPixelAt (70, 45), colour_of ("green"));
}

struct ChoiceMenus : test::KickModel
{
    // Settings are cleared so the editor opens at the default 800 high.
    ChoiceMenus() { test::forget_settings(); }

    test::EditorLooks looks;
    ChoiceParams params;
};

TEST_F (ChoiceMenus, RightPressOffersEveryChoiceInItemsOneThirtiethOfTheEditorHigh)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto editor = std::make_unique<test::TestEditor> (*processor);
    ASSERT_EQ (editor->getHeight(), 800);

    // The widget is given the editor, whose height the item heights are checked against.
    ChoiceWidget choice (editor.get());
    auto param = params.add ("test_choice_3", 0.0f);
    choice.sync_to (param, &params.undo_manager);
    Receiver r;
    int changes = 0;
    choice.on_change.connect (&r, [&] { ++changes; });

    test::TestWindow window (choice, 120, 50);
    window.click ({ 60.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (test::run_message_loop_until ([] { return ! menu_windows().isEmpty(); }, 2000));
    auto* menu = menu_windows().getFirst();
    EXPECT_EQ (param->float_value->get_ranged_value(), 0.0f) << "the right press does not step";

    juce::Array<int> heights;
    for (auto* item : menu->getChildren())
        if (item->isVisible() && item->getHeight() > 0)
            heights.add (item->getHeight());
    // 800 / 30 = 26.67, which gives items 26 pixels high.
    EXPECT_EQ (heights, juce::Array<int> ({ 26, 26, 26 }));

    // The keyboard picks the last one: down to the first item, twice more, return. The
    // framework dismisses an open menu without a pick when no window of this process has
    // the X server's focus, which a parallel test process's new window can take; such a
    // dismissal says nothing about the widget, so this process takes the focus back and
    // the menu is opened again (four times at most).
    for (int attempt = 0; attempt < 5 && changes == 0; ++attempt)
    {
        if (attempt > 0)
        {
            ASSERT_TRUE (menu_windows().isEmpty()) << "the menu stayed open without a pick";
            window.peer().grabFocus();
            test::run_message_loop_until ([] { return juce::Process::isForegroundProcess(); }, 2000);
            window.click ({ 60.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
            ASSERT_TRUE (test::run_message_loop_until ([] { return ! menu_windows().isEmpty(); }, 2000));
            menu = menu_windows().getFirst();
        }
        auto* peer = menu->getPeer();
        ASSERT_NE (peer, nullptr);
        for (int i = 0; i < 3; ++i)
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        // Waits up to 5 seconds for the pick to arrive as a change. A dismissal ends the attempt
        // with changes still 0.
        test::run_message_loop_until ([&] { return changes == 1; }, 5000);
    }
    ASSERT_EQ (changes, 1);
    // The third item is choice 2, and the pick leaves an undo step.
    EXPECT_EQ (param->float_value->get_ranged_value(), 2.0f);
    EXPECT_TRUE (params.undo_manager.canUndo());

    // Dismissed, the menu changes nothing.
    window.click ({ 60.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    ASSERT_TRUE (test::run_message_loop_until ([] { return ! menu_windows().isEmpty(); }, 2000));
    // Closing all menus without a pick must leave the value and the change count as they were.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::run_message_loop_until ([] { return menu_windows().isEmpty(); }, 2000));
    EXPECT_EQ (param->float_value->get_ranged_value(), 2.0f);
    EXPECT_EQ (changes, 1);
}
} // namespace ormo
