/*
 * Tests FloatValueSyncer. A complete gesture must reach the host as begin, value and end, and must
 * open one named undo transaction. Changes of position must come back as clamped, snapped ranged
 * values. Calls from another thread must collapse into one delivery on the message loop, and that
 * delivery must be dropped when the syncer is destroyed first. SteppedValue stands in for a
 * back-end, Delivered collects what the syncer emits, and Gestures collects what the host hears.
 */
#include "state/FloatValueSyncer.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// The fixture's registry serves this row under the id "sync_toggle", and the first test expects
// its undo transaction to be named "change Toggle Host".
const ParamDescription sync_toggle_row ("sync_toggle", "Toggle", "Toggle Host", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");

/** A value with a stepped range that only emits what a test hands it. */
struct SteppedValue : FloatValue
{
    // The value reads as 0 and every setter and gesture call does nothing, so only signals a test
    // emits by hand reach the syncer.
    float get_ranged_value() const noexcept override { return 0.0f; }
    float get_default_value_01() const override { return 0.0f; }
    void set_value_01_wo_um (float) override {}
    void begin_gesture() override {}
    void end_gesture() override {}
    void set_value_01_as_part_of_gesture (float) override {}
    const juce::NormalisableRange<float>& _get_range() const noexcept override { return range; }

    // With an interval of 1, positions snap to whole numbers: 0.4 maps to 1.6 and snaps to 2, 0.75
    // maps to 3, and 1.3 lies past the end and clamps to 4.
    juce::NormalisableRange<float> range { 0.0f, 4.0f, 1.0f };
};

// Connects with itself as the receiver and keeps every value the syncer emits, in order.
struct Delivered : Receiver
{
    explicit Delivered (FloatValueSyncer& s)
    {
        s._on_float_value_changed.connect (this, [this] (float v) { values.push_back (v); });
    }
    std::vector<float> values;
};

// Registers with the processor in the constructor and removes itself in the destructor, recording
// each host notification as "begin", "value" or "end".
struct Gestures : juce::AudioProcessorListener
{
    explicit Gestures (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~Gestures() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { events.add ("value"); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { events.add ("begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { events.add ("end"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    juce::AudioProcessor& processor;
    juce::StringArray events;
};
} // namespace

TEST (FloatValueSyncer, CompleteGestureOpensItsTransactionAndSetsOnlyAChangedValue)
{
    test::StateFixture f (1, test::StateFixture::WithRegistry {});
    auto param = f.param_registry->get_param ("sync_toggle");
    ASSERT_NE (param, nullptr);
    Gestures host (f.processor);
    Receiver r;
    juce::StringArray transactions;
    // Collects the name of each transaction the undo manager opens, so a case can check that
    // exactly one was opened, or none without a manager.
    f.undo_manager->_on_new_transaction.connect (&r, [&] (juce::String name) { transactions.add (name); });

    struct Case
    {
        bool with_undo_manager;
        float ranged_value;
        juce::StringArray host_events;
    };
    // The cases run in order against the same parameter: the first finds it at 0, the second moves
    // it to 1, and the third moves it from 1 back to 0 without an undo manager, so it still gets a
    // value event but no transaction.
    const Case cases[] = {
        { true, 0.0f, { "begin", "end" } }, // already there: a gesture, but no value
        { true, 1.0f, { "begin", "value", "end" } },
        { false, 0.0f, { "begin", "value", "end" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.with_undo_manager) + " " + juce::String (c.ranged_value));
        // A null undo manager is passed for the third case, which is why that case expects an
        // empty transaction list.
        FloatValueSyncer syncer (param->float_value, c.with_undo_manager ? f.undo_manager.get() : nullptr);
        Delivered delivered (syncer);
        host.events.clear();
        transactions.clear();

        syncer.set_ranged_value_as_complete_gesture (c.ranged_value);

        EXPECT_EQ (host.events, c.host_events);
        EXPECT_EQ (transactions, c.with_undo_manager ? juce::StringArray ("change Toggle Host") : juce::StringArray());
        EXPECT_FLOAT_EQ (param->float_value->get_ranged_value(), c.ranged_value);
        // A case counts as changed exactly when the host saw a "value" event, and only then may
        // the syncer deliver anything.
        const bool changed = c.host_events.contains ("value");
        EXPECT_EQ (delivered.values.empty(), ! changed);
        if (changed)
        {
            EXPECT_FLOAT_EQ (delivered.values.back(), c.ranged_value);
        }
    }
}

// The signals are emitted on the test thread, which is the message thread, so the values arrive
// before the loop runs: 0.4 gives 2 and 1.3 clamps to 4.
TEST (FloatValueSyncer, DeliversClampedSnappedRangedValuesOnTheMessageThread)
{
    auto value = std::make_shared<SteppedValue>();
    FloatValueSyncer syncer (value, nullptr);
    Delivered delivered (syncer);

    value->_on_value01_changed.emit (0.4f);
    value->_on_value01_changed.emit (1.3f);
    EXPECT_EQ (delivered.values, (std::vector<float> { 2.0f, 4.0f }));
}

TEST (FloatValueSyncer, CallsFromAnotherThreadCoalesceAndDieWithTheSyncer)
{
    auto value = std::make_shared<SteppedValue>();

    auto syncer = std::make_unique<FloatValueSyncer> (value, nullptr);
    Delivered delivered (*syncer);
    // Two calls from a worker deliver nothing at once; after the loop runs there is one delivery,
    // 3, which is the newer position 0.75 on the 0 to 4 range.
    std::thread ([&] {
        syncer->value_changed (0.25f);
        syncer->value_changed (0.75f);
    }).join();
    EXPECT_TRUE (delivered.values.empty());
    ASSERT_TRUE (test::run_message_loop_until ([&] { return ! delivered.values.empty(); }));
    // Running the loop longer proves the older position 0.25 never arrives as a second value.
    test::run_message_loop_for (50);
    EXPECT_EQ (delivered.values, (std::vector<float> { 3.0f }));

    // This syncer is destroyed while an update from another thread is still pending; the late
    // count proves the pending delivery never fires.
    auto doomed = std::make_unique<FloatValueSyncer> (value, nullptr);
    int late = 0;
    Receiver r;
    // The counter hangs on a separate receiver so that it outlives the syncer it listens to.
    doomed->_on_float_value_changed.connect (&r, [&] (float) { ++late; });
    std::thread ([&] { doomed->value_changed (0.5f); }).join();
    doomed.reset();
    test::run_message_loop_for (50);
    EXPECT_EQ (late, 0);
}
