/*
 * Tests how PluginProcessor saves and restores its state through getStateInformation and
 * setStateInformation. The tests check a round trip of parameter values and the patch name; that a
 * host thread gets the newest values without changing the live ValueTree or the undo manager; that
 * a state set from a host thread is applied on the message thread; and that many reads from a host
 * thread while the message thread edits and flushes end without deadlock. OffThreadTreeWatch
 * counts the live tree's changes by thread, and the fixture's helpers set parameters in gestures
 * and read single values from saved blocks.
 */
#include "EngineTestProcessor.h"

#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ormo
{
namespace
{
using test::HostedProcessor;

const ParamDescription st_gain_row ("st_gain", "Gain", "St Gain", -1, false, true, true, false, false, -60.0f, 6.0f, 0.8f, -12.0f, "");
const ParamDescription st_level_row ("st_level", "Level", "St Level", -1, false, true, false, false, false, 0.0f, 10.0f, 0.5f, 5.0f, "");

/** Notes whether the live state tree changed on any thread but the message thread. */
struct OffThreadTreeWatch : juce::ValueTree::Listener
{
    explicit OffThreadTreeWatch (juce::ValueTree t) : tree (std::move (t)) { tree.addListener (this); }
    ~OffThreadTreeWatch() override { tree.removeListener (this); }

    // Adds one to the counter for the thread the change arrived on.
    void note() { (juce::MessageManager::existsAndIsCurrentThread() ? on_message_thread : off_message_thread)++; }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { note(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { note(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { note(); }

    juce::ValueTree tree;
    std::atomic<int> on_message_thread { 0 };
    std::atomic<int> off_message_thread { 0 };
};

struct ProcessorStateTest : ::testing::Test
{
    HostedProcessor<> processor;
    Model& model = *processor.model;
    juce::RangedAudioParameter& gain = *model.apvts->getParameter ("st_gain");
    juce::RangedAudioParameter& level = *model.apvts->getParameter ("st_level");

    // Wraps the change in a gesture, as an editor drag would.
    void set (juce::RangedAudioParameter& p, float value01)
    {
        p.beginChangeGesture();
        p.setValueNotifyingHost (value01);
        p.endChangeGesture();
    }

    /** The stored value of a parameter in a host block. */
    static float stored_value (const juce::MemoryBlock& block, const juce::String& id)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (xml == nullptr)
            return std::numeric_limits<float>::quiet_NaN();
        for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
            if (e->getStringAttribute ("id") == id)
                return (float) e->getDoubleAttribute ("value");
        return std::numeric_limits<float>::quiet_NaN();
    }

    // Runs getStateInformation on a separate thread and joins it, so the call never comes from the
    // message thread.
    juce::MemoryBlock get_state_on_host_thread()
    {
        juce::MemoryBlock block;
        std::thread host ([&] { processor.getStateInformation (block); });
        host.join();
        return block;
    }
};

TEST_F (ProcessorStateTest, AStateTakenFromTheHostComesBackThroughTheHost)
{
    set (gain, 0.3f);
    set (level, 0.7f);
    model.the_state->set_and_validate_patch_name ("ROUND TRIP", false);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Kettrima_Plugin");
    EXPECT_NE (xml->getChildByName ("PARTS"), nullptr);
    // The block stores real values, not 0 to 1 ones, so 0.3 is compared after convertFrom0to1.
    EXPECT_FLOAT_EQ (stored_value (block, "st_gain"), gain.convertFrom0to1 (0.3f));
    // No holder of the state lock remains once the call has returned.
    EXPECT_EQ (model.state_lock->get_num_holders(), 0);

    set (gain, 0.9f);
    set (level, 0.1f);
    model.the_state->set_and_validate_patch_name ("OTHER", false);
    model.the_state->current_patch_file = "/patches/OTHER.Kettrima";

    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (gain.getValue(), 0.3f, 1.0e-5f);
    EXPECT_NEAR (level.getValue(), 0.7f, 1.0e-5f);
    EXPECT_EQ (model.the_state->get_patch_name(), "ROUND TRIP");
    // Restoring a state clears the current patch file.
    EXPECT_TRUE (model.the_state->current_patch_file.isEmpty());

    // Written again, the restored state carries the same values.
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    for (const auto* id : { "st_gain", "st_level" })
        EXPECT_EQ (stored_value (again, id), stored_value (block, id)) << id;
}

TEST_F (ProcessorStateTest, AHostThreadGetsTheNewestValuesWithoutTouchingTheLiveTree)
{
    set (gain, 0.25f);
    // Flushes 0.25 into the tree before the watch is attached, so the flush is not counted.
    model.apvts->copyState();
    OffThreadTreeWatch watch (model.apvts->state);
    const int undo_actions = model.undo_manager->getNumActionsInCurrentTransaction();

    // Changed by the host a moment ago: the framework's tree does not hold it yet.
    gain.setValueNotifyingHost (0.75f);
    const auto block = get_state_on_host_thread();

    // The block carries 0.75 although the tree still holds 0.25, and nothing is written into the
    // tree or the undo manager to get it.
    EXPECT_FLOAT_EQ (stored_value (block, "st_gain"), gain.convertFrom0to1 (0.75f));
    EXPECT_EQ (watch.off_message_thread.load(), 0);
    EXPECT_EQ (watch.on_message_thread.load(), 0);
    const auto live = model.apvts->state.getChildWithProperty (ID::PARAM_ID, "st_gain");
    EXPECT_FLOAT_EQ ((float) live[ID::VALUE], gain.convertFrom0to1 (0.25f));
    EXPECT_EQ (model.undo_manager->getNumActionsInCurrentTransaction(), undo_actions);
}

TEST_F (ProcessorStateTest, AStateFromAHostThreadIsAppliedOnTheMessageThread)
{
    set (gain, 0.2f);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    set (gain, 0.6f);
    model.the_state->current_patch_file = "/patches/x.Kettrima";

    OffThreadTreeWatch watch (model.apvts->state);
    std::atomic<bool> returned { false };
    std::thread host ([&] {
        processor.setStateInformation (block.getData(), (int) block.getSize());
        returned = true;
    });
    // Pumps the message loop, where the state is applied, until the host thread's call has
    // returned, for at most 10 seconds.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }, 10000));
    host.join();

    EXPECT_NEAR (gain.getValue(), 0.2f, 1.0e-5f);
    EXPECT_GT (watch.on_message_thread.load(), 0);
    EXPECT_EQ (watch.off_message_thread.load(), 0);
    // As with a restore from the message thread, the patch file path is cleared.
    EXPECT_TRUE (model.the_state->current_patch_file.isEmpty());
}

TEST_F (ProcessorStateTest, HammeringGetStateWhileTheMessageThreadFlushesEndsWithoutDeadlock)
{
    OffThreadTreeWatch watch (model.apvts->state);
    constexpr int rounds = 300;
    std::atomic<int> done { 0 };
    std::atomic<int> unreadable { 0 };

    std::thread host ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            // Either value missing or unparseable counts the block as unreadable.
            if (std::isnan (stored_value (block, "st_gain")) || std::isnan (stored_value (block, "st_level")))
                ++unreadable;
            ++done;
        }
    });

    // The message thread changes parameters, as the host and as an editor's gesture
    // (recorded in the tree through the undo manager under the state lock), and flushes
    // them into the tree as the framework's timer does, also under the state lock.
    auto level_value = model.param_registry->get_param ("st_level")->float_value;
    int step = 0;
    const bool finished = test::run_message_loop_until (
        [&] {
            const float v = (float) (step++ % 100) / 100.0f;
            set (gain, v);
            model.undo_manager->start_new_transaction (level_value->transaction_name);
            level_value->begin_gesture();
            level_value->set_value_01_as_part_of_gesture (1.0f - v);
            level_value->end_gesture();
            model.undo_manager->finish_transaction();
            {
                // One flush under the state lock and one without it, so both paths run against the
                // host thread's reads.
                const LockWithCounter::ScopedLock guard (*model.state_lock);
                model.apvts->copyState();
            }
            model.apvts->copyState();
            // The loop ends once the host thread has finished all 300 reads, or after 60 seconds.
            return done.load() == rounds;
        },
        60000);
    host.join();

    EXPECT_TRUE (finished);
    EXPECT_EQ (unreadable.load(), 0);
    EXPECT_GT (watch.on_message_thread.load(), 0);
    EXPECT_EQ (watch.off_message_thread.load(), 0);
    EXPECT_EQ (model.state_lock->get_num_holders(), 0);
}
} // namespace
} // namespace ormo
