/*
 * Tests how Signal connects slots to Receivers, runs them on emit, and keeps the links on both
 * sides in step when either side is destroyed, including during an emission. The value `emit`
 * returns is the contract checked throughout: false while the signal survives its own emission,
 * true when a slot destroyed it. BailoutChecker is tested on top of this, carrying one bailed-out
 * result across a chain of emits. The async tests rely on the test thread being the message
 * thread, and use the support helpers to pump the message loop until posted deliveries arrive.
 */
#include "foundation/BailoutChecker.h"
#include "foundation/Signal.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// Receiver that appends "name:value" to a shared log, so a test can see which receiver's slot ran
// and in which order; the log must outlive the recorder.
struct Recorder : Receiver
{
    std::vector<juce::String>* log = nullptr;
    juce::String name;
    Recorder (std::vector<juce::String>& l, juce::String n) : log (&l), name (std::move (n)) {}
    void on_int (int v) { log->push_back (name + ":" + juce::String (v)); }
};
} // namespace

TEST (Signal, EmitWithoutSlotsCallsNothing)
{
    Signal<int> signal;
    EXPECT_FALSE (signal.emit (1));
    // A signal built without a name reports this fixed default text.
    EXPECT_EQ (signal.get_debug_name(), "w/o debug name");
}

TEST (Signal, SlotsRunInConnectionOrderAndReceiverTwiceRunsTwice)
{
    std::vector<juce::String> log;
    Signal<int> signal ("Test::_on_x");
    Recorder a (log, "a"), b (log, "b");
    signal.connect (&a, &Recorder::on_int);
    signal.connect (&b, &Recorder::on_int);
    // A lambda tied to `a` is a second link on `a`: the signal holds 3 links, `a` holds 2 and `b`
    // holds 1.
    signal.connect (&a, [&] (int v) { log.push_back ("a2:" + juce::String (v)); });

    EXPECT_FALSE (signal.emit (7));
    EXPECT_EQ (log, (std::vector<juce::String> { "a:7", "b:7", "a2:7" }));
    EXPECT_EQ (a.num_links(), 2);
    EXPECT_EQ (signal.num_links(), 3);
}

TEST (Signal, DestroyingReceiverRemovesAllItsSlotsAndLinks)
{
    std::vector<juce::String> log;
    Signal<int> s1, s2;
    Recorder keep (log, "keep");
    {
        Recorder gone (log, "gone");
        s1.connect (&gone, &Recorder::on_int);
        // The same member connected twice makes two slots; destroying `gone` removes both from s1
        // and one from s2, leaving s1 with only keep's slot.
        s1.connect (&gone, &Recorder::on_int);
        s2.connect (&gone, &Recorder::on_int);
        s1.connect (&keep, &Recorder::on_int);
    }
    EXPECT_EQ (s1.num_slots(), 1);
    EXPECT_EQ (s2.num_slots(), 0);
    EXPECT_EQ (s1.num_links(), 1);
    s1.emit (1);
    s2.emit (2);
    EXPECT_EQ (log, (std::vector<juce::String> { "keep:1" }));
}

TEST (Signal, DestroyingSignalUnlinksReceivers)
{
    std::vector<juce::String> log;
    Recorder r (log, "r");
    {
        Signal<int> s;
        s.connect (&r, &Recorder::on_int);
        // Each connect adds one link on the receiver, so two connects give 2, and destroying the
        // signal drops both.
        s.connect (&r, &Recorder::on_int);
        EXPECT_EQ (r.num_links(), 2);
    }
    EXPECT_EQ (r.num_links(), 0);
    EXPECT_TRUE (log.empty());
}

TEST (Signal, NestedEmissionIsDroppedAndOuterGoesOn)
{
    Signal<int> signal;
    Receiver r;
    std::vector<int> seen;
    bool nested_result = true;
    // The inner emit from inside this slot runs nothing and returns false, while the outer
    // emission goes on to the second slot with value 1, giving seen = {1, 11}.
    signal.connect (&r, [&] (int v) {
        seen.push_back (v);
        if (v == 1)
            nested_result = signal.emit (2);
    });
    signal.connect (&r, [&] (int v) { seen.push_back (10 + v); });

    EXPECT_FALSE (signal.emit (1));
    EXPECT_FALSE (nested_result);
    EXPECT_EQ (seen, (std::vector<int> { 1, 11 }));
    // Not left emitting.
    signal.emit (3);
    EXPECT_EQ (seen, (std::vector<int> { 1, 11, 3, 13 }));
}

TEST (Signal, SlotDestroyingTheSignalStopsTheEmission)
{
    auto signal = std::make_unique<Signal<int>>();
    Receiver r;
    int later_calls = 0;
    // The slot deletes the signal that is running it, so emit returns true, the second slot never
    // runs and the receiver loses its link.
    signal->connect (&r, [&] (int) { signal.reset(); });
    signal->connect (&r, [&] (int) { ++later_calls; });

    EXPECT_TRUE (signal->emit (1));
    EXPECT_EQ (signal, nullptr);
    EXPECT_EQ (later_calls, 0);
    EXPECT_EQ (r.num_links(), 0);
}

TEST (Signal, SlotDestroyingALaterReceiverSkipsOnlyItsSlots)
{
    Signal<> signal;
    Receiver first, last;
    auto middle = std::make_unique<Receiver>();
    std::vector<int> calls;
    // Destroying `middle` before its slot is reached drops that slot from the running emission, so
    // calls are 1 then 3; emit returns false because the signal itself lives.
    signal.connect (&first, [&] { calls.push_back (1); middle.reset(); });
    signal.connect (middle.get(), [&] { calls.push_back (2); });
    signal.connect (&last, [&] { calls.push_back (3); });

    EXPECT_FALSE (signal.emit());
    EXPECT_EQ (calls, (std::vector<int> { 1, 3 }));
}

TEST (Signal, SlotDestroyingItsOwnReceiverKeepsTheFunctionAliveForTheCall)
{
    Signal<juce::String> signal;
    auto receiver = std::make_unique<Receiver>();
    juce::String captured = "payload that lives in the function object";
    juce::String seen;
    // The test expects emit to keep this function object alive for the whole call, even though
    // `receiver.reset()` removes its slot; afterwards no slots remain.
    signal.connect (receiver.get(), [&, captured] (juce::String) {
        receiver.reset();
        seen = captured; // reads the lambda's own capture after its slot was removed
    });
    signal.emit ("x");
    EXPECT_EQ (seen, captured);
    EXPECT_EQ (signal.num_slots(), 0);
}

TEST (Signal, SlotConnectedDuringEmissionRunsFromTheNextOne)
{
    Signal<> signal;
    Receiver a, b;
    int b_calls = 0;
    bool connected = false;
    signal.connect (&a, [&] {
        if (! connected)
        {
            connected = true;
            // A slot added during an emission is not run by that emission: b_calls stays 0 after
            // the first emit and becomes 1 after the second.
            signal.connect (&b, [&] { ++b_calls; });
        }
    });
    signal.emit();
    EXPECT_EQ (b_calls, 0);
    signal.emit();
    EXPECT_EQ (b_calls, 1);
}

TEST (Signal, UnlinkFromAllOnSignalDropsEverySlot)
{
    Signal<> signal;
    Receiver a, b;
    signal.connect (&a, [] {});
    signal.connect (&b, [] {});
    // Unlinking from the signal's side also clears the link count on every receiver.
    signal.unlink_from_all();
    EXPECT_EQ (signal.num_slots(), 0);
    EXPECT_EQ (a.num_links(), 0);
    EXPECT_EQ (b.num_links(), 0);
}

TEST (Signal, ArgumentsByValueAreCopiedPerSlotReferencesPassThrough)
{
    Signal<juce::String> by_value;
    Receiver r;
    juce::String second_saw;
    // With a by-value parameter each slot gets its own copy, so the first slot's change is not
    // seen by the second.
    by_value.connect (&r, [] (juce::String s) { s = "changed"; });
    by_value.connect (&r, [&] (juce::String s) { second_saw = s; });
    by_value.emit ("original");
    EXPECT_EQ (second_saw, "original");

    Signal<int&> by_ref;
    // With a reference parameter both slots work on the caller's int, in connection order: (1 + 1)
    // * 10 = 20.
    by_ref.connect (&r, [] (int& v) { v += 1; });
    by_ref.connect (&r, [] (int& v) { v *= 10; });
    int value = 1;
    by_ref.emit (value);
    EXPECT_EQ (value, 20);
}

TEST (BailoutChecker, ChainStopsAfterSignalDestroyed)
{
    auto first = std::make_unique<Signal<>>();
    Signal<int> second;
    Receiver r;
    int second_calls = 0;
    // Once one emit through the checker bails out because its signal was deleted, later emits
    // through the same checker call no slots and also report bailed_out.
    first->connect (&r, [&] { first.reset(); });
    second.connect (&r, [&] (int) { ++second_calls; });

    BailoutChecker checker;
    EXPECT_EQ (checker.emit (*first), BailoutState::bailed_out);
    EXPECT_EQ (checker.emit (second, 1), BailoutState::bailed_out);
    EXPECT_EQ (second_calls, 0);
}

TEST (BailoutChecker, WatchedComponentDeletedBySlot)
{
    auto component = std::make_unique<juce::Component>();
    Signal<> signal;
    Signal<> next;
    Receiver r;
    int calls = 0, next_calls = 0;
    // Deleting the watched component does not stop the running emission (both slots run), but the
    // checker reports bailed_out and then refuses the next signal.
    signal.connect (&r, [&] { ++calls; component.reset(); });
    signal.connect (&r, [&] { ++calls; });
    next.connect (&r, [&] { ++next_calls; });

    BailoutChecker checker (component.get());
    EXPECT_EQ (checker.emit (signal), BailoutState::bailed_out);
    EXPECT_EQ (calls, 2); // the emission completes, its signal survived
    EXPECT_EQ (checker.emit (next), BailoutState::bailed_out);
    EXPECT_EQ (next_calls, 0);
}

TEST (BailoutChecker, GoesOnWhileEverythingLives)
{
    juce::Component component;
    Signal<> a;
    Signal<bool> b;
    Receiver r;
    int calls = 0;
    a.connect (&r, [&] { ++calls; });
    b.connect (&r, [&] (bool) { ++calls; });
    BailoutChecker checker (&component);
    EXPECT_EQ (checker.emit (a), BailoutState::go_on);
    EXPECT_EQ (checker.emit (b, true), BailoutState::go_on);
    EXPECT_EQ (calls, 2);
}

TEST (SignalAsync, ConnectAsyncOnMessageThreadCallsAtOnce)
{
    Signal<float> signal;
    Receiver r;
    float got = 0.0f;
    // Called on the message thread, an async connection delivers at once inside emit.
    signal.connect_async (&r, [&] (float v) { got = v; });
    signal.emit (0.25f);
    EXPECT_EQ (got, 0.25f);
}

TEST (SignalAsync, ConnectAsyncFromWorkerDeliversLaterOnMessageThread)
{
    Signal<float> signal;
    auto receiver = std::make_unique<Receiver>();
    std::vector<float> got;
    bool on_message_thread = false;
    signal.connect_async (receiver.get(), [&] (float v) {
        got.push_back (v);
        on_message_thread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    });

    // An emit from a worker thread posts the call: nothing has arrived after join, and the slot
    // runs later on the message thread once the loop is pumped.
    std::thread ([&] { signal.emit (0.5f); }).join();
    EXPECT_TRUE (got.empty());
    EXPECT_TRUE (test::run_message_loop_until ([&] { return ! got.empty(); }));
    EXPECT_EQ (got, std::vector<float> { 0.5f });
    EXPECT_TRUE (on_message_thread);
}

TEST (SignalAsync, ConnectAsyncSkippedWhenReceiverGoneButSignalMayBeGone)
{
    auto signal = std::make_unique<Signal<float>>();
    auto receiver = std::make_unique<Receiver>();
    int calls = 0;
    // First case: the receiver and then the signal are destroyed before the posted call runs, so
    // it is skipped.
    signal->connect_async (receiver.get(), [&] (float) { ++calls; });
    std::thread ([&] { signal->emit (1.0f); }).join();
    receiver.reset();
    signal.reset();
    test::run_message_loop_for (50);
    EXPECT_EQ (calls, 0);

    // Signal gone, receiver alive: the posted delivery still runs.
    signal = std::make_unique<Signal<float>>();
    receiver = std::make_unique<Receiver>();
    signal->connect_async (receiver.get(), [&] (float) { ++calls; });
    std::thread ([&] { signal->emit (1.0f); }).join();
    // The loop helper returns true once the predicate holds, here when the posted call has run
    // once even though the signal is gone.
    signal.reset();
    EXPECT_TRUE (test::run_message_loop_until ([&] { return calls == 1; }));
}

TEST (SignalAsync, EmitAsyncRunsOnlyWhileSignalExists)
{
    auto signal = std::make_unique<Signal<float>>();
    Receiver r;
    std::vector<float> got;
    signal->connect (&r, [&] (float v) { got.push_back (v); });

    signal->emit_async (0.1f); // message thread: at once
    EXPECT_EQ (got.size(), 1u);

    // From a worker thread emit_async posts instead of calling, so the count stays 1 until the
    // loop runs.
    std::thread ([&] { signal->emit_async (0.2f); }).join();
    EXPECT_EQ (got.size(), 1u);
    EXPECT_TRUE (test::run_message_loop_until ([&] { return got.size() == 2; }));
    EXPECT_EQ (got.back(), 0.2f);

    std::thread ([&] { signal->emit_async (0.3f); }).join();
    // Deleting the signal before the loop runs drops the pending 0.3 emission, so only two values
    // arrive.
    signal.reset();
    test::run_message_loop_for (50);
    EXPECT_EQ (got.size(), 2u);
}
