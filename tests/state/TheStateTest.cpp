/*
 * Google Test cases for TheState and OrmoUndoManager. The fixture builds a state through
 * test::StateFixture and attaches two recording parts and one catch-all listener. Tests then
 * change part trees, host parameters, the patch name and undo history. They check who is notified,
 * the unsaved flag, and log lines counted with test::count_in_log. Parameter flushes and undo
 * action signals arrive on the message loop, so some tests pump it until a condition holds.
 */
#include "state/ID.h"
#include "state/VTHelpers.h"
#include "support/LogReader.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
// Host rows that exist only in the state tests.
const ParamDescription test_host_a ("tst_host_a", "A", "Host A", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription test_host_b ("tst_host_b", "B", "Host B", -1, false, true, false, false, false, 0.0f, 10.0f, 0.1f, 5.0f, "");

// A part that creates its own tree with a unique id and records every callback as "added <type>",
// "removed <type>" or "prop <type>.<property>", so assertions can compare whole call sequences.
struct RecordingPart : TheState::Part
{
    RecordingPart (juce::Identifier t) : TheState::Part (t), tree (VTHelpers::make_unique_value_tree (t))
    {
        // "level" exists before the part is attached, so it is part of the default copy; the undo
        // test later expects this 1.0f back.
        tree.setProperty ("level", 1.0f, nullptr);
    }
    juce::ValueTree get_value_tree() const override { return tree; }
    bool sanitize (juce::ValueTree) override { return true; }
    void state_change_child_added (juce::ValueTree&, juce::ValueTree& c) override { log.add ("added " + c.getType().toString()); }
    void state_change_child_removed (juce::ValueTree&, juce::ValueTree& c, int) override { log.add ("removed " + c.getType().toString()); }
    void state_change_property_changed (juce::ValueTree& t, const juce::Identifier& p) override { log.add ("prop " + t.getType().toString() + "." + p.toString()); }
    juce::ValueTree tree;
    juce::StringArray log;
};

// Registered directly with the state, so it hears changes from every part; it records only
// additions and property changes.
struct RecordingListener : TheState::Listener
{
    void state_change_child_added (juce::ValueTree&, juce::ValueTree& c) override { log.add ("added " + c.getType().toString()); }
    void state_change_property_changed (juce::ValueTree& t, const juce::Identifier& p) override { log.add ("prop " + t.getType().toString() + "." + p.toString()); }
    juce::StringArray log;
};

// f is declared first, so the listener and both parts are destroyed before the state they are
// registered with.
struct StateTest : ::testing::Test
{
    test::StateFixture f;
    RecordingListener everything;
    RecordingPart strip { ID::MOD_SRC_TREE };
    RecordingPart curve { "Gain_Curve" };

    // Attach order fixes child order in the parts tree: strip is child 0 and curve is child 1.
    void SetUp() override
    {
        f.state->add_listener (&everything);
        f.state->attach_part (&strip);
        f.state->attach_part (&curve);
    }
};
} // namespace

// Attaching appends each live part tree under the parts tree, which hangs off apvts.state, and
// stores a copy in the default state, all without notifications or an unsaved mark.
TEST_F (StateTest, AttachWritesDefaultCopiesWithoutMarkingUnsaved)
{
    auto parts = f.state->get_parts_tree();
    ASSERT_EQ (parts.getNumChildren(), 2);
    EXPECT_EQ (parts.getChild (0), strip.tree);
    EXPECT_EQ (parts.getChild (1), curve.tree);
    EXPECT_EQ (parts.getParent(), f.apvts.state);

    auto defaults = f.state->get_default_state();
    ASSERT_EQ (defaults.getNumChildren(), 2);
    EXPECT_TRUE (defaults.getChild (1).isEquivalentTo (curve.tree));
    // isEquivalentTo compares content, while ValueTree equality compares the shared object, so
    // these two together prove a separate copy.
    EXPECT_NE (defaults.getChild (1), curve.tree); // a copy, not the live tree

    EXPECT_FALSE (f.state->has_unsaved_changes());
    EXPECT_TRUE (strip.log.isEmpty());
    EXPECT_TRUE (everything.log.isEmpty());
    EXPECT_EQ (f.state->get_part ("Gain_Curve"), &curve);
}

// A direct child added to a part tree is reported once to that part and once to the listener, with
// no separate report for the child's own child.
TEST_F (StateTest, ListenersHearOnlyRelevantChanges)
{
    auto source = VTHelpers::make_unique_value_tree (ID::MAIN_ADSR_TYPE_ID);
    juce::ValueTree dyn (ID::DYN_PARAM);
    source.appendChild (dyn, nullptr);
    strip.tree.appendChild (source, nullptr);

    EXPECT_EQ (strip.log, juce::StringArray ({ "added MAIN_ADSR" }));
    EXPECT_EQ (everything.log, juce::StringArray ({ "added MAIN_ADSR" }));
    EXPECT_TRUE (curve.log.isEmpty());

    strip.log.clear();
    everything.log.clear();
    // dyn is a grandchild of strip.tree.
    dyn.setProperty (ID::VALUE, 0.3f, nullptr); // deeper than a part tree: nobody hears it
    EXPECT_TRUE (strip.log.isEmpty());
    EXPECT_TRUE (everything.log.isEmpty());

    strip.tree.setProperty ("level", 0.5f, nullptr);
    EXPECT_EQ (strip.log, juce::StringArray ({ "prop mod_strip.level" }));
    EXPECT_EQ (everything.log, juce::StringArray ({ "prop mod_strip.level" }));
    EXPECT_TRUE (curve.log.isEmpty());
    EXPECT_TRUE (f.state->has_unsaved_changes());
}

// A property missing from the default copy logs an error but still reaches the part. Counting
// before and after keeps the check independent of earlier log lines.
TEST_F (StateTest, PropertyWithoutDefaultIsLoggedAndStillForwarded)
{
    const auto error = juce::String ("TheState::valueTreePropertyChanged called with property that has no default value.");
    const int before = test::count_in_log (error);
    curve.tree.setProperty ("new_prop", 1, nullptr);
    EXPECT_EQ (test::count_in_log (error), before + 1);
    EXPECT_EQ (curve.log, juce::StringArray ({ "prop Gain_Curve.new_prop" }));
}

// The first parameter move sets the unsaved flag and logs the line once; later moves while already
// unsaved add no log line, even after 300 ms of message loop.
TEST_F (StateTest, HostParameterMoveMarksUnsavedOnce)
{
    const auto line = juce::String ("unsaved state property changed to true");
    const int before = test::count_in_log (line);

    f.param ("tst_host_a")->setValueNotifyingHost (0.9f);
    // The framework flushes parameter values into the tree on its timer.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return f.state->has_unsaved_changes(); }));
    EXPECT_EQ (test::count_in_log (line), before + 1);

    f.param ("tst_host_a")->setValueNotifyingHost (0.1f);
    f.param ("tst_host_b")->setValueNotifyingHost (0.7f);
    test::run_message_loop_for (300);
    EXPECT_EQ (test::count_in_log (line), before + 1);
}

// One undo reverts every edit made inside the named transaction, including the patch name, and
// clears the unsaved flag again.
TEST_F (StateTest, UndoOfANamedTransactionRestoresEveryChange)
{
    // Clearing first means the single undo() below can only reach this transaction.
    f.undo_manager->clearUndoHistory();
    f.undo_manager->start_new_transaction ("edit");
    strip.tree.setProperty ("level", 0.25f, f.undo_manager.get());
    curve.tree.appendChild (juce::ValueTree ("crv_pnt"), f.undo_manager.get());
    f.state->set_and_validate_patch_name ("Boom", false);
    f.undo_manager->finish_transaction();
    EXPECT_TRUE (f.state->has_unsaved_changes());

    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_FLOAT_EQ ((float) strip.tree["level"], 1.0f);
    EXPECT_EQ (curve.tree.getNumChildren(), 0);
    // With the name property gone, the name reads back as "PRESET".
    EXPECT_EQ (f.state->get_patch_name(), "PRESET");
    EXPECT_FALSE (f.state->has_unsaved_changes());
}

// "   " cleans to "PRESET", which equals the current name, so nothing is written and no
// transaction opens; setting "Deep Kick" twice opens only one transaction and logs once.
TEST_F (StateTest, PatchNameTransactionOnlyForRealChanges)
{
    juce::StringArray transactions;
    Receiver r;
    f.undo_manager->_on_new_transaction.connect (&r, [&] (juce::String name) { transactions.add (name); });
    const int logged_before = test::count_in_log ("New UNDO transaction: change patchname");

    EXPECT_EQ (f.state->set_and_validate_patch_name ("   ", true), "PRESET"); // equals the missing name
    EXPECT_TRUE (transactions.isEmpty());
    EXPECT_FALSE (f.state->get_parts_tree().hasProperty (ID::PATCH_NAME_ID));

    EXPECT_EQ (f.state->set_and_validate_patch_name ("Deep Kick", true), "Deep Kick");
    EXPECT_EQ (f.state->set_and_validate_patch_name ("Deep Kick", true), "Deep Kick");
    EXPECT_EQ (transactions, juce::StringArray ({ "change patchname" }));
    EXPECT_EQ (test::count_in_log ("New UNDO transaction: change patchname"), logged_before + 1);
    EXPECT_EQ (f.state->get_patch_name(), "Deep Kick");
}

TEST (TheState, PatchNameCleaning)
{
    // Expected cleaning: trim, drop the listed characters, cut to 40 characters, and fall back to
    // "PRESET" when nothing is left. Forty spaces plus "kick" gives "PRESET", so the cut to 40
    // happens before trimming. "Sub / Kick" keeps both spaces around the removed slash. The UTF-8
    // input is expected back unchanged.
    const std::pair<juce::String, juce::String> cases[] = {
        { "", "PRESET" },
        { "     ", "PRESET" },
        { "\"#@,;:<>*^|?\\/", "PRESET" },
        { "  Bo:o?m  ", "Boom" },
        { juce::String::repeatedString ("a", 50), juce::String::repeatedString ("a", 40) },
        { juce::String::repeatedString (" ", 40) + "kick", "PRESET" },
        { "Sub / Kick", "Sub  Kick" },
        { juce::String (juce::CharPointer_UTF8 ("Kl\xc3\xb6pfer")), juce::String (juce::CharPointer_UTF8 ("Kl\xc3\xb6pfer")) },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (TheState::validate_patch_name (in), out) << in;
}

// Attaching registers the part as the only listener; destroying the part removes it from the
// listener list and from part lookup, while its tree stays in the parts tree.
TEST (TheState, ListenerDestroyedWhileRegisteredLeavesTheList)
{
    test::StateFixture f;
    auto part = std::make_unique<RecordingPart> ("WAVE_1");
    f.state->attach_part (part.get());
    EXPECT_EQ (f.state->get_listeners().size(), 1);
    part.reset();
    EXPECT_EQ (f.state->get_listeners().size(), 0);
    EXPECT_EQ (f.state->get_part ("WAVE_1"), nullptr);
    // The change must not call into the destroyed part.
    f.state->get_parts_tree().getChild (0).setProperty ("x", 1, nullptr); // nobody is called
}

// count_transactions starts off, so start and finish leave open_transactions at 0. With it on,
// three starts and one finish leave 2, and no pending name remains.
TEST (OrmoUndoManager, CountsTransactionsWhenAskedAndKeepsTheMinimum)
{
    OrmoUndoManager undo (1, 500);
    EXPECT_TRUE (undo.log_transactions);
    undo.start_new_transaction ("a");
    undo.finish_transaction();
    EXPECT_EQ (undo.open_transactions, 0);

    undo.count_transactions = true;
    undo.start_new_transaction ("x");
    undo.start_new_transaction ("y");
    undo.start_new_transaction ("z");
    undo.finish_transaction();
    EXPECT_EQ (undo.open_transactions, 2);
    EXPECT_TRUE (undo.pending_transaction_name.isEmpty());

    // 600 transactions of 100 units each exceed 30000 units; the last 500 stay undoable.
    juce::ValueTree tree ("T");
    for (int i = 0; i < 600; ++i)
    {
        undo.start_new_transaction ("t" + juce::String (i));
        for (int j = 0; j < 100; ++j)
            tree.setProperty ("p" + juce::String (j), i, &undo);
    }
    int undone = 0;
    // undo() is called until it returns false, which counts the transactions still in history;
    // losing the oldest ones puts the count between 500 and 599.
    while (undo.undo())
        ++undone;
    EXPECT_GE (undone, 500);
    EXPECT_LT (undone, 600);
}

// _on_action fires on the message loop after a change is performed and again after an undo, so
// each step waits for the counter to grow.
TEST (OrmoUndoManager, ActionSignalFollowsHistoryChanges)
{
    OrmoUndoManager undo (1, 500);
    Receiver r;
    int actions = 0;
    undo._on_action.connect (&r, [&] { ++actions; });
    juce::ValueTree tree ("T");
    undo.start_new_transaction ("t");
    tree.setProperty ("p", 1, &undo);
    ASSERT_TRUE (test::run_message_loop_until ([&] { return actions > 0; }));
    const int after_perform = actions;
    undo.undo();
    EXPECT_TRUE (test::run_message_loop_until ([&] { return actions > after_perform; }));
}
