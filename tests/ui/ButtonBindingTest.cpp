/*
 * Tests how a toggle bound to a plugin parameter shows and writes its value. Binding reads the
 * parameter's 0..1 position, and later value changes move the toggle. A click through a test
 * window writes the parameter as one named undo transaction framed by one gesture begin and end
 * that the host hears. HostGestures counts those gestures for one parameter index, and the fixture
 * adds lookups of parameters and their host indices to the kit model. Further cases check that
 * undo moves the toggle without writing back, that rebinding drops the earlier listener and
 * parameter, and that value changes reach the button's other listeners once.
 */
#include "kick/KickModelFixture.h"
#include "support/UiHarness.h"
#include "ui/Layoutable.h"
#include "ui/SyncableButton.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** A toggle widget as the button widgets are built: the button, then Layoutable,
    then the binding. */
struct BindingTestToggle : juce::ToggleButton, Layoutable, SyncableButton
{
    // 60 by 20 matches the test window, and the click point lies at its middle.
    BindingTestToggle() : Layoutable (nullptr, *this, {}), SyncableButton (this, this) { setSize (60, 20); }
};

/** The gestures the host hears of one parameter. */
struct HostGestures : juce::AudioProcessorListener
{
    // Registers on construction and unregisters on destruction, so it must not outlive the
    // processor.
    HostGestures (juce::AudioProcessor& p, int index) : processor (p), parameter_index (index) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    // The bool adds 1 only for the watched index; gestures on other parameters are ignored.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begins += i == parameter_index; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ends += i == parameter_index; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const int parameter_index;
    int begins = 0;
    int ends = 0;
};

struct ButtonBinding : test::KickModel
{
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a void function; a missing id
    // records a failure and returns null.
    std::shared_ptr<PluginParam> param (const juce::String& id)
    {
        auto p = model.param_registry->get_param (id);
        EXPECT_NE (p, nullptr) << id;
        return p;
    }

    // The index the processor passes to its listeners, matched by HostGestures.
    int host_index (const juce::String& id) const { return model.apvts->getParameter (id)->getParameterIndex(); }

    /** Clicks in the middle of the toggle through the window's peer. */
    static void click (test::TestWindow& window) { window.click ({ 30.0f, 10.0f }); }

    BindingTestToggle toggle;
};
} // namespace

TEST_F (ButtonBinding, ShowsOnOnlyAboveHalf)
{
    auto clip = param ("clip_on");
    // On strictly above 0.5: 0.5 is off and 0.5000001 on, and the final 0.2 after 1.0 checks the
    // return to off.
    const struct
    {
        float position;
        bool on;
    } cases[] = { { 0.0f, false }, { 0.5f, false }, { 0.5000001f, true }, { 1.0f, true }, { 0.2f, false } };

    // At binding the position decides; afterwards the value that arrives.
    for (const auto& c : cases)
    {
        clip->float_value->set_value_01_wo_um (c.position);
        // A fresh toggle per case shows what binding alone reads from the position.
        BindingTestToggle fresh;
        fresh.sync_to (clip, model.undo_manager);
        EXPECT_EQ (fresh.getToggleState(), c.on) << c.position;
    }
    toggle.sync_to (clip, model.undo_manager);
    for (const auto& c : cases)
    {
        clip->float_value->set_value_01_wo_um (c.position);
        EXPECT_EQ (toggle.getToggleState(), c.on) << c.position;
    }
    EXPECT_EQ (toggle._sync_to, "clip_on");
}

TEST_F (ButtonBinding, ClickIsOneUndoableGestureAndUndoMovesTheToggleWithoutWritingBack)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto velocity = param ("velocity_on");
    velocity->float_value->set_value_01_wo_um (0.0f);
    // Cleared so that the later undo finds only this test's transaction.
    model.undo_manager->clearUndoHistory();
    toggle.sync_to (velocity, model.undo_manager);
    ASSERT_FALSE (toggle.getToggleState());

    HostGestures host (*processor, host_index ("velocity_on"));
    juce::StringArray transactions;
    Receiver r;
    // Collects the name of each new undo transaction.
    model.undo_manager->_on_new_transaction.connect (&r, [&] (juce::String name) { transactions.add (name); });

    test::TestWindow window (toggle, 60, 20);
    click (window);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (velocity->float_value->get_ranged_value(), 1.0f);
    EXPECT_EQ (transactions, juce::StringArray ("change Velocity"));
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);

    click (window);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (velocity->float_value->get_ranged_value(), 0.0f);
    // The second click is a second transaction and a second gesture.
    EXPECT_EQ (transactions.size(), 2);
    EXPECT_EQ (host.begins, 2);

    ASSERT_TRUE (model.undo_manager->canUndo());
    EXPECT_EQ (model.undo_manager->getUndoDescription(), "change Velocity");
    ASSERT_TRUE (model.undo_manager->undo());
    // Runs the message loop so that anything the undo posted is handled before the checks.
    test::run_message_loop_for (50);
    // The undo set the value back and the toggle followed; nothing was written
    // back, so the undone step can still be redone and no gesture was started.
    EXPECT_EQ (velocity->float_value->get_ranged_value(), 1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (model.undo_manager->canRedo());
    EXPECT_EQ (transactions.size(), 2);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
}

TEST_F (ButtonBinding, SecondBindingReplacesTheFirstListener)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto clip = param ("clip_on");
    clip->float_value->set_value_01_wo_um (1.0f);
    toggle.sync_to (clip, model.undo_manager);
    // Watches the first syncer without keeping it alive; its expiry shows the rebinding released
    // it.
    std::weak_ptr<ButtonSyncer> first = toggle._syncer;
    toggle.sync_to (clip, model.undo_manager);
    EXPECT_TRUE (first.expired());

    HostGestures host (*processor, host_index ("clip_on"));
    test::TestWindow window (toggle, 60, 20);
    click (window);
    // One gesture per click shows that only one listener reacts, turning the value from 1 to 0.
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (clip->float_value->get_ranged_value(), 0.0f);
}

TEST_F (ButtonBinding, RebindingToAnotherParameterLeavesTheFirstAlone)
{
    auto clip = param ("clip_on");
    auto velocity = param ("velocity_on");
    clip->float_value->set_value_01_wo_um (1.0f);
    velocity->float_value->set_value_01_wo_um (0.0f);

    toggle.sync_to (clip, model.undo_manager);
    ASSERT_TRUE (toggle.getToggleState());
    toggle.sync_to (velocity, model.undo_manager);

    EXPECT_FALSE (toggle.getToggleState());
    // Rebinding writes nothing to the first parameter.
    EXPECT_EQ (clip->float_value->get_ranged_value(), 1.0f);
    EXPECT_EQ (toggle._sync_to, "velocity_on");

    // Only the new parameter moves the toggle now.
    clip->float_value->set_value_01_wo_um (0.0f);
    velocity->float_value->set_value_01_wo_um (1.0f);
    EXPECT_TRUE (toggle.getToggleState());
    clip->float_value->set_value_01_wo_um (1.0f);
    velocity->float_value->set_value_01_wo_um (0.0f);
    EXPECT_FALSE (toggle.getToggleState());
}

TEST_F (ButtonBinding, ParameterChangeReachesOtherListenersOfTheButtonOnce)
{
    auto clip = param ("clip_on");
    clip->float_value->set_value_01_wo_um (0.0f);
    toggle.sync_to (clip, model.undo_manager);
    int clicks = 0;
    toggle.onClick = [&] { ++clicks; };
    HostGestures host (*processor, host_index ("clip_on"));
    int transactions = 0;
    Receiver r;
    model.undo_manager->_on_new_transaction.connect (&r, [&] (juce::String) { ++transactions; });

    clip->float_value->set_value_01_wo_um (1.0f);
    // The same value set twice reaches onClick once.
    clip->float_value->set_value_01_wo_um (1.0f);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (toggle.getToggleState());
    // A change that comes from the parameter opens no transaction and starts no gesture.
    EXPECT_EQ (transactions, 0);
    EXPECT_EQ (host.begins, 0);
}
} // namespace ormo
