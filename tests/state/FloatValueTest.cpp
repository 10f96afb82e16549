/*
 * Tests FloatValue back-ends: the host parameter from the fixture's registry, ValueTreeParameter
 * and ModulationDepthParam built on trees, and the base class's conversions. Host tests record
 * what the host hears with HostRecorder and what the value signals with ValueRecorder. They check
 * begin, value and end ordering, single-step undo, and host changes from other threads arriving
 * once, on whichever thread is the message thread. MovedMessageThread hands the message thread to
 * a helper thread and takes it back afterwards. The tree tests check default initialisation
 * without undo actions, undoable gestures, and that an unchanged value records nothing.
 */
#include "foundation/MessageThread.h"
#include "state/FloatValueSyncer.h"
#include "state/HostParameter.h"
#include "state/ID.h"
#include "state/ModulationDepthParam.h"
#include "state/VTHelpers.h"
#include "state/ValueTreeParameter.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// fv_auto and fv_plain are looked up in the fixture's registry. fv_src is only handed to back-ends
// built in the tests, which expect its ends to be 0.1 and 20 and its middle position to store 5.
const ParamDescription fv_auto_row ("fv_auto", "Auto", "Auto Host", -1, false, true, true, false, false, 0.0f, 10.0f, 0.2f, 2.0f, "");
const ParamDescription fv_plain_row ("fv_plain", "Plain", "Plain Host", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription fv_src_row ("fv_src", "Src Rate", "Src", -1, false, false, true, false, false, 0.1f, 20.0f, 0.25f, 5.0f, "");

/** What the host learns about one parameter, in order. */
struct HostRecorder : juce::AudioProcessorListener
{
    // Events for other parameter indices are ignored, and values are written with three decimals
    // so whole sequences compare as strings, such as "value 0.800".
    HostRecorder (juce::AudioProcessor& p, int index) : processor (p), watched (index) { processor.addListener (this); }
    ~HostRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (index == watched)
            events.add ("value " + juce::String (value, 3));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("begin");
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == watched)
            events.add ("end");
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const int watched;
    juce::StringArray events;
};

/** Records a value's signals and the thread they came on. */
struct ValueRecorder : Receiver
{
    // A value signal on any thread but the message thread only bumps an atomic counter, so a
    // wrong-thread emission fails a check instead of racing on the vector.
    explicit ValueRecorder (FloatValue& v)
    {
        v._on_value01_changed.connect (this, [this] (float p) {
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++off_message_thread;
            else
                values.push_back (p);
        });
        v._on_gesture_changed.connect (this, [this] (bool starting) { gestures.push_back (starting); });
    }

    std::vector<float> values;
    std::vector<bool> gestures;
    std::atomic<int> off_message_thread { 0 };
};

// Builds a fresh DYN_PARAM tree tagged with a type id, which ValueTreeParameter reports as its
// type_id.
juce::ValueTree dyn_param (const juce::String& type_id)
{
    auto tree = VTHelpers::make_unique_value_tree (ID::DYN_PARAM);
    tree.setProperty (ID::PARAM_TYPE_ID, type_id, nullptr);
    return tree;
}

/** A back-end with a plain member value that counts how often its range is consulted. */
struct CountingValue : FloatValue
{
    float get_ranged_value() const noexcept override { return ranged; }
    float get_default_value_01() const override { return 0.0f; }
    void set_value_01_wo_um (float) override {}
    void begin_gesture() override {}
    void end_gesture() override {}
    void set_value_01_as_part_of_gesture (float) override {}

    // Counts each range lookup, so a test can tell whether the position was recomputed or reused;
    // the counter is mutable because this getter is const.
    const juce::NormalisableRange<float>& _get_range() const noexcept override
    {
        ++range_reads;
        return range;
    }

    float ranged = 5.0f;
    juce::NormalisableRange<float> range { 0.0f, 10.0f, 0.5f, 0.5f };
    mutable int range_reads = 0;
};
} // namespace

TEST (HostParameter, GestureReachesTheHostAsBeginValueEndAndOneUndoRestoresIt)
{
    test::StateFixture f (1, test::StateFixture::WithRegistry {});
    auto param = f.param_registry->get_param ("fv_auto");
    ASSERT_NE (param, nullptr);
    auto& value = *param->float_value;
    auto* host = f.param ("fv_auto");
    HostRecorder recorder (f.processor, host->getParameterIndex());
    ValueRecorder signals (value);
    // The position before the gesture is kept so the undo below can be checked against it.
    const float before = value.get_value_01();

    EXPECT_EQ (value.transaction_name, "change Auto Host");
    EXPECT_EQ (value.type_id, "fv_auto");
    EXPECT_EQ (value.registry_key, "fv_auto");

    // The transaction is opened before the gesture so that the gesture's change is recorded in it
    // and one undo reverts it.
    f.undo_manager->start_new_transaction (value.transaction_name);
    value.begin_gesture();
    value.set_value_01_as_part_of_gesture (0.8f);
    value.end_gesture();
    f.undo_manager->finish_transaction();

    EXPECT_EQ (recorder.events, juce::StringArray ({ "begin", "value 0.800", "end" }));
    EXPECT_NEAR (host->getValue(), 0.8f, 1e-6f);
    EXPECT_NEAR (value.get_value_01(), 0.8f, 1e-6f);
    ASSERT_FALSE (signals.values.empty());
    for (float p : signals.values)
        EXPECT_FLOAT_EQ (p, 0.8f);
    // One start and one end from the framework's callback, one each from the value itself.
    EXPECT_EQ (signals.gestures, (std::vector<bool> { true, true, false, false }));

    // Recorded while the gesture ran, in the transaction it opened.
    ASSERT_TRUE (f.undo_manager->canUndo());
    EXPECT_EQ (f.undo_manager->getUndoDescription(), "change Auto Host");
    // Undo reverts the change, and the host hears it as one more "value" event, which makes four
    // events in all.
    f.undo_manager->undo();

    EXPECT_NEAR (value.get_value_01(), before, 1e-6f);
    EXPECT_NEAR (signals.values.back(), before, 1e-6f);
    EXPECT_EQ (recorder.events.size(), 4);
    EXPECT_EQ (signals.off_message_thread.load(), 0);
}

TEST (HostParameter, ChangesOffTheMessageThreadArriveThroughTheSyncerOnceWithTheNewestValue)
{
    test::StateFixture f (1, test::StateFixture::WithRegistry {});

    for (const char* id : { "fv_auto", "fv_plain" }) // automatable or not: the same path
    {
        SCOPED_TRACE (id);
        auto param = f.param_registry->get_param (id);
        ASSERT_NE (param, nullptr);
        auto* host = f.param (id);
        ValueRecorder raw (*param->float_value);
        // The syncer is created before the worker runs, so it is already listening when the poller
        // picks up the host's changes.
        FloatValueSyncer syncer (param->float_value, f.undo_manager.get());
        Receiver widget;
        std::vector<float> delivered;
        syncer._on_float_value_changed.connect (&widget, [&] (float v) { delivered.push_back (v); });

        // The host parameter is set three times from a worker; the value must not signal there,
        // but only later on the message thread.
        std::thread worker ([host] {
            for (float p : { 0.1f, 0.6f, 0.3f })
                host->setValueNotifyingHost (p);
        });
        worker.join();

        EXPECT_EQ (raw.off_message_thread.load(), 0) << "a signal was emitted on the worker";
        EXPECT_TRUE (delivered.empty());
        ASSERT_TRUE (test::run_message_loop_until ([&] { return ! delivered.empty(); }));
        // After the first delivery the loop runs four more poll intervals, to prove the earlier
        // positions 0.1 and 0.6 never arrive.
        test::run_message_loop_for (4 * HostParameterPoller::interval_ms);

        ASSERT_EQ (delivered.size(), 1u);
        // The syncer delivers a ranged value while the raw signal carries the position, so each is
        // compared in its own units against the last position, 0.3.
        EXPECT_NEAR (delivered[0], host->convertFrom0to1 (0.3f), 1e-5f);
        ASSERT_EQ (raw.values.size(), 1u);
        EXPECT_NEAR (raw.values[0], 0.3f, 1e-6f);
    }
}

namespace
{
/** Makes a new thread the framework's message thread and runs the dispatch loop there,
    as a host's plug-in wrapper does when it attaches the editor on its own UI thread.
    The calling thread is the message thread again once this is destroyed. */
class MovedMessageThread
{
public:
    // The helper thread claims the message thread, signals, then dispatches in 5 ms slices until
    // stopped; the constructor waits for the signal, so the move has taken effect before it
    // returns.
    MovedMessageThread()
        : _thread ([this] {
              juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
              _started.signal();
              while (_running.load())
                  juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
          })
    {
        _started.wait();
    }

    // Stops the loop and joins before taking the message thread back on the caller, then calls
    // refresh; the test's last check expects MessageThread::is_current() to hold again afterwards.
    ~MovedMessageThread()
    {
        _running = false;
        _thread.join();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        MessageThread::refresh();
    }

    /** Runs the job on the moved message thread and waits for it; false when it did not run in time. */
    bool run (std::function<void()> job)
    {
        // The event is shared with the queued job, so a job that runs after the 10 s wait has
        // given up still signals an event that exists.
        auto done = std::make_shared<juce::WaitableEvent>();
        juce::MessageManager::callAsync ([job = std::move (job), done] {
            job();
            done->signal();
        });
        return done->wait (10000);
    }

private:
    juce::WaitableEvent _started;
    std::atomic<bool> _running { true };
    std::thread _thread;
};
} // namespace

TEST (HostParameter, FollowsTheMessageThreadWhenTheHostMovesIt)
{
    test::StateFixture f (1, test::StateFixture::WithRegistry {});
    auto param = f.param_registry->get_param ("fv_auto");
    ASSERT_NE (param, nullptr);
    auto& value = *param->float_value;
    auto* host = f.param ("fv_auto");
    ValueRecorder signals (value); // touched only on the message thread of the moment

    {
        MovedMessageThread moved;

        // Host changes from a third thread arrive once, on the new message thread, with the newest value.
        std::thread host_thread ([host] {
            for (float p : { 0.1f, 0.6f, 0.3f })
                host->setValueNotifyingHost (p);
        });
        host_thread.join();
        size_t delivered = 0;
        // Values is only touched on the moved thread, so the size is read there, polling every 2
        // ms for up to 500 tries.
        for (int tries = 0; tries < 500 && delivered == 0; ++tries)
        {
            juce::Thread::sleep (2);
            ASSERT_TRUE (moved.run ([&] { delivered = signals.values.size(); }));
        }
        // Waiting more poll intervals and reading once more proves only the newest value, 0.3, was
        // delivered.
        juce::Thread::sleep (4 * HostParameterPoller::interval_ms);
        std::vector<float> host_values;
        ASSERT_TRUE (moved.run ([&] { host_values = signals.values; }));
        ASSERT_EQ (host_values.size(), 1u);
        EXPECT_NEAR (host_values[0], 0.3f, 1e-6f);

        // An edit made there is signalled before the setter returns, with its gesture,
        // and recorded in the transaction it opened.
        bool seen_before_return = false;
        std::vector<bool> gestures;
        juce::String undo_step;
        ASSERT_TRUE (moved.run ([&] {
            signals.values.clear();
            f.undo_manager->start_new_transaction (value.transaction_name);
            value.begin_gesture();
            value.set_value_01_as_part_of_gesture (0.8f);
            // Checked inside the job, before end_gesture, to show the setter signals the new
            // position before it returns.
            seen_before_return = ! signals.values.empty() && signals.values.front() == 0.8f;
            value.end_gesture();
            f.undo_manager->finish_transaction();
            gestures = signals.gestures;
            undo_step = f.undo_manager->getUndoDescription();
        }));
        EXPECT_TRUE (seen_before_return);
        EXPECT_EQ (gestures, (std::vector<bool> { true, true, false, false }));
        EXPECT_EQ (undo_step, value.transaction_name);
    }

    // Covers every signal in the test, including those that arrived while the message thread had
    // moved.
    EXPECT_EQ (signals.off_message_thread.load(), 0) << "a signal was emitted on the host's thread";
    EXPECT_TRUE (MessageThread::is_current()) << "this thread is the message thread again";
}

TEST (ValueTreeParameter, NewTreeGetsTheRowDefaultWithoutAnUndoAction)
{
    struct Case
    {
        float default_01;
        float expected_value;
    };
    // Cases: position 0.25 goes through the row's range; 1.5 clamps to the end, 20; and -1 clamps
    // to the start, 0.1.
    const Case cases[] = {
        { 0.25f, fv_src_row.get_range().convertFrom0to1 (0.25f) },
        { 1.5f, 20.0f }, // clamped to the range's end
        { -1.0f, 0.1f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.default_01);
        OrmoUndoManager um (1, 500);
        auto row = fv_src_row;
        row.default_01 = c.default_01;
        auto tree = dyn_param ("fv_src");
        ValueTreeParameter value (tree, row, &um);

        // The default is written into the tree's value, and the undo manager staying empty shows
        // the write went around it.
        EXPECT_NEAR ((float) tree[ID::VALUE], c.expected_value, 1e-5f);
        EXPECT_NEAR (value.get_ranged_value(), c.expected_value, 1e-5f);
        EXPECT_FLOAT_EQ (value.get_default_value_01(), c.default_01);
        EXPECT_FALSE (um.canUndo());
        EXPECT_EQ (value.type_id, "fv_src");
        // Unlike the host parameter, whose key is its type id, this key is the tree's object id.
        EXPECT_EQ (value.registry_key, VTHelpers::get_object_id_as_string (tree));
        EXPECT_EQ (value.transaction_name, "change Src Rate");
    }

    // A tree that already holds a value keeps it (7, not the default), and a tree with no type id
    // reports "INVALID".
    auto kept = dyn_param ("fv_src");
    kept.setProperty (ID::VALUE, 7.0, nullptr);
    kept.removeProperty (ID::PARAM_TYPE_ID, nullptr);
    ValueTreeParameter value (kept, fv_src_row, nullptr);
    EXPECT_FLOAT_EQ (value.get_ranged_value(), 7.0f);
    EXPECT_EQ (value.type_id, "INVALID");
}

TEST (ModulationDepthParam, NewTreeHoldsDepthZeroWhosePositionIsTheMiddle)
{
    auto tree = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
    tree.setProperty (ID::PARAM_TYPE_ID, "mod_depth", nullptr);
    // Passes no undo manager, so the later set_value_01_wo_um needs none; the transaction name
    // comes from the tree's type id, as there is no row.
    ModulationDepthParam depth (tree, nullptr);

    EXPECT_EQ ((double) tree[ID::VALUE], 0.0);
    // Positions map linearly onto -1 to 1, so depth 0 sits at 0.5, 0.9 stores 0.8, and 0.25
    // converts to -0.5; the reported default position is 0 all the same.
    EXPECT_FLOAT_EQ (depth.get_value_01(), 0.5f);
    EXPECT_FLOAT_EQ (depth.get_default_value_01(), 0.0f);
    EXPECT_EQ (depth.transaction_name, "change mod_depth");
    EXPECT_EQ (depth.type_id, "mod_depth");

    depth.set_value_01_wo_um (0.9f);
    EXPECT_NEAR (depth.get_ranged_value(), 0.8f, 1e-6f);
    EXPECT_NEAR ((float) tree[ID::VALUE], 0.8f, 1e-6f);
    EXPECT_NEAR (depth.convert_from_01 (0.25f), -0.5f, 1e-6f);
}

TEST (TreeBackEnds, GestureIsUndoableAndAnUnchangedValueAddsNoAction)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<FloatValue> (juce::ValueTree, OrmoUndoManager*)> make;
        juce::Identifier tree_type;
        float position;
        float stored; // the tree's "value" for that position
    };
    // Position 0.5 of the fv_src row stores 5, and depth position 0.75 stores 2 × 0.75 − 1 = 0.5.
    const Case cases[] = {
        { "tree parameter", [] (juce::ValueTree t, OrmoUndoManager* um) { return std::make_unique<ValueTreeParameter> (t, fv_src_row, um); },
          ID::DYN_PARAM, 0.5f, 5.0f },
        { "depth", [] (juce::ValueTree t, OrmoUndoManager* um) { return std::make_unique<ModulationDepthParam> (t, um); },
          ID::MODULATION_TYPE_ID, 0.75f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrmoUndoManager um (1, 500);
        auto tree = VTHelpers::make_unique_value_tree (c.tree_type);
        // Both trees carry the fv_src type id, which the depth case uses only for its transaction
        // name.
        tree.setProperty (ID::PARAM_TYPE_ID, "fv_src", nullptr);
        auto value = c.make (tree, &um);
        const float before = value->get_value_01();
        ValueRecorder signals (*value);

        um.start_new_transaction (value->transaction_name);
        value->begin_gesture();
        value->set_value_01_as_part_of_gesture (c.position);
        value->end_gesture();

        EXPECT_NEAR ((float) tree[ID::VALUE], c.stored, 1e-4f);
        EXPECT_NEAR (value->get_ranged_value(), c.stored, 1e-4f);
        // First the tree listener with the stored position, then the setter's own.
        ASSERT_EQ (signals.values.size(), 2u);
        EXPECT_NEAR (signals.values[0], c.position, 1e-5f);
        EXPECT_FLOAT_EQ (signals.values[1], c.position);
        EXPECT_EQ (signals.gestures, (std::vector<bool> { true, false }));

        // The same position again: emitted, but nothing to undo.
        um.start_new_transaction (value->transaction_name);
        signals.values.clear();
        value->set_value_01_as_part_of_gesture (c.position);
        EXPECT_EQ (um.getNumActionsInCurrentTransaction(), 0);
        EXPECT_EQ (signals.values, (std::vector<float> { c.position }));

        // The empty transaction adds no undo step, so undo reverts the gesture's transaction, and
        // the restored value is signalled through the tree listener.
        ASSERT_TRUE (um.undo());
        EXPECT_NEAR (value->get_value_01(), before, 1e-5f);
        EXPECT_NEAR (signals.values.back(), before, 1e-5f);
    }
}

TEST (FloatValue, PositionIsConvertedOncePerValueAndConversionsClampAndSnap)
{
    CountingValue value;
    // Two reads with the ranged value unchanged consult the range once, so the position is cached
    // until the ranged value changes.
    const float first = value.get_value_01();
    EXPECT_FLOAT_EQ (value.get_value_01(), first);
    EXPECT_EQ (value.range_reads, 1);
    EXPECT_FLOAT_EQ (first, value.range.convertTo0to1 (5.0f));

    value.ranged = 2.0f;
    EXPECT_FLOAT_EQ (value.get_value_01(), value.range.convertTo0to1 (2.0f));
    EXPECT_EQ (value.range_reads, 2);

    // With range 0 to 10 and interval 0.5, positions outside 0 to 1 clamp to the ends, and 0.37
    // lands on a multiple of 0.5.
    EXPECT_FLOAT_EQ (value.convert_from_01 (1.2f), 10.0f);
    EXPECT_FLOAT_EQ (value.convert_from_01 (-0.2f), 0.0f);
    EXPECT_FLOAT_EQ (std::fmod (value.convert_from_01 (0.37f), 0.5f), 0.0f) << "snapped to the interval";
    EXPECT_FLOAT_EQ (value.convert_to_01 (13.0f), 1.0f);
    EXPECT_FLOAT_EQ (value.convert_to_01 (-3.0f), 0.0f);

    // Text shows two decimals, and parsing takes the leading number and ignores the " s" that
    // follows.
    EXPECT_EQ (value.value_to_text (1.23456f), "1.23");
    EXPECT_FLOAT_EQ (value.text_to_value ("4.5 s"), 4.5f);
}
