/*
 * Tests two things built on the framework's message thread. The first is MessageThread, a
 * remembered answer to "is this the message thread", renewed by a tick and compared with the
 * framework's own locked answer. The second is run_on_message_thread_and_wait, which posts a job,
 * waits with a time-out, and if the job was not taken follows a policy or asks a decision at the
 * time-out. The test thread is the message thread: workers make the calls, and
 * test::run_message_loop_until or run_message_loop_for dispatch on this thread. While it blocks in
 * join instead, nothing is taken, which forces the time-out.
 */
#include "foundation/MessageThread.h"
#include "foundation/MessageThreadJob.h"
#include "support/AllocationCounter.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace ormo;

namespace
{
// The framework's answer, independent of MessageThread's remembered one; jobs use it to report
// where they actually ran.
bool framework_says_message_thread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}

// Turns outcomes into text so that a failed EXPECT_STREQ prints names instead of enum numbers; "?"
// covers a value outside the enum.
const char* name_of (JobOutcome outcome)
{
    switch (outcome)
    {
        case JobOutcome::ran_on_message_thread: return "ran on the message thread";
        case JobOutcome::ran_on_calling_thread: return "ran on the calling thread";
        case JobOutcome::left_for_message_thread: return "left for the message thread";
        case JobOutcome::dropped: return "dropped";
    }
    return "?";
}
} // namespace

TEST (MessageThread, TheAnswerFollowsTheFrameworkAndItsMoves)
{
    // At the start the test thread is the message thread, so the framework's answer, the
    // remembered one and may_act_for_it all say yes.
    ASSERT_TRUE (MessageThread::check());
    EXPECT_TRUE (MessageThread::is_current());
    EXPECT_TRUE (MessageThread::may_act_for_it());

    bool elsewhere_current = true, elsewhere_check = true, elsewhere_may_act = true;
    // A thread of no standing: every answer is no.
    std::thread ([&] {
        elsewhere_current = MessageThread::is_current();
        elsewhere_check = MessageThread::check();
        elsewhere_may_act = MessageThread::may_act_for_it();
    }).join();
    EXPECT_FALSE (elsewhere_current);
    EXPECT_FALSE (elsewhere_check);
    EXPECT_FALSE (elsewhere_may_act);

    // Nothing remembered: the lock-free answer is no, until a tick refreshes it.
    MessageThread::forget();
    EXPECT_FALSE (MessageThread::is_current());
    MessageThread::refresh();
    EXPECT_TRUE (MessageThread::is_current());

    // A host's wrapper makes another thread the message thread; its next tick there
    // moves the lock-free answer with it.
    auto* mm = juce::MessageManager::getInstance();
    bool moved_before_tick = true, moved_after_tick = false;
    std::thread ([&] {
        // The worker becomes the message thread, but its remembered answer stays no until its own
        // refresh.
        mm->setCurrentThreadAsMessageThread();
        moved_before_tick = MessageThread::is_current();
        MessageThread::refresh();
        moved_after_tick = MessageThread::is_current();
    }).join();
    // Back here, with no refresh run on this thread, both the remembered answer and the
    // framework's answer are already no.
    const bool here_after_move = MessageThread::is_current();
    const bool here_check_after_move = MessageThread::check();
    // Takes the message thread back and refreshes, so that later tests start from the test thread
    // as the message thread.
    mm->setCurrentThreadAsMessageThread();
    MessageThread::refresh();

    EXPECT_FALSE (moved_before_tick);
    EXPECT_TRUE (moved_after_tick);
    EXPECT_FALSE (here_after_move);
    EXPECT_FALSE (here_check_after_move);
    EXPECT_TRUE (MessageThread::is_current());
}

TEST (MessageThread, TheAudioThreadAnswerTakesNoLockAndAllocatesNothing)
{
    // The remembered answer now names the test thread, so the worker below must read no on each of
    // its reads.
    MessageThread::refresh();
    int answer_locks = -1, answer_allocations = -1, check_locks = -1;
    bool answer = true;
    std::thread ([&] {
        {
            // The inner scope ends this counter before the second one starts, keeping the two
            // counts apart.
            test::AllocationCounter counter;
            for (int i = 0; i < 100; ++i)
                answer = answer && MessageThread::is_current();
            counter.stop();
            answer_locks = counter.get_mutex_locks();
            answer_allocations = counter.get_allocations() + counter.get_deallocations();
        }
        test::AllocationCounter counter;
        // check asks the framework, which locks; a count above zero here shows that the zero
        // counted for is_current is real.
        MessageThread::check();
        counter.stop();
        check_locks = counter.get_mutex_locks();
    }).join();

    EXPECT_FALSE (answer);
    EXPECT_EQ (answer_allocations, 0);
    // The skip comes after the allocation check, so that check still counts under a sanitizer.
    if (! test::AllocationCounter::sees_malloc_and_locks())
        GTEST_SKIP() << "under a sanitizer the counter sees no locks: only the allocations were checked";
    EXPECT_EQ (answer_locks, 0);
    EXPECT_GT (check_locks, 0) << "the framework's own answer takes its mutex, which the counter must see";
}

TEST (MessageThreadJob, RunsOnTheMessageThreadAndWaitsForIt)
{
    // While the loop dispatches, the job is taken in time and every policy ends the same way: the
    // policy matters only when the job is not taken.
    for (const auto policy : { IfNotTaken::run_here, IfNotTaken::leave_posted, IfNotTaken::drop })
    {
        std::atomic<int> runs { 0 };
        std::atomic<bool> ran_there { false }, returned { false };
        std::atomic<JobOutcome> outcome { JobOutcome::dropped };
        std::thread worker ([&] {
            outcome = run_on_message_thread_and_wait ([&] {
                ++runs;
                ran_there = framework_says_message_thread();
            }, 5000, policy);
            returned = true;
        });
        // Without this dispatch the job would never be taken; ASSERT stops the test if the worker
        // never returns.
        ASSERT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }));
        worker.join();
        EXPECT_EQ (runs, 1);
        EXPECT_TRUE (ran_there);
        EXPECT_STREQ (name_of (outcome), name_of (JobOutcome::ran_on_message_thread));
    }

    // On the message thread itself: at once.
    int runs = 0;
    // Called on the message thread itself, the job runs at once even with a 10 ms wait and
    // leave_posted.
    EXPECT_EQ (run_on_message_thread_and_wait ([&] { ++runs; }, 10, IfNotTaken::leave_posted), JobOutcome::ran_on_message_thread);
    EXPECT_EQ (runs, 1);
}

TEST (MessageThreadJob, ABlockedMessageThreadLeavesEachPolicyItsOwnOutcome)
{
    // Per policy: the expected outcome, runs on the caller during the wait, and runs on the
    // message thread once messages are dispatched afterwards.
    struct Case
    {
        IfNotTaken policy;
        JobOutcome outcome;
        int runs_on_caller;
        int runs_later_on_message_thread;
    };
    const Case cases[] = {
        { IfNotTaken::run_here, JobOutcome::ran_on_calling_thread, 1, 0 },
        { IfNotTaken::leave_posted, JobOutcome::left_for_message_thread, 0, 1 },
        { IfNotTaken::drop, JobOutcome::dropped, 0, 0 },
    };

    for (const auto& c : cases)
    {
        std::atomic<int> on_caller { 0 }, on_message_thread { 0 };
        JobOutcome outcome = JobOutcome::ran_on_message_thread;
        // The test thread is the message thread and does not dispatch while it waits here.
        std::thread worker ([&] {
            outcome = run_on_message_thread_and_wait ([&] { ++(framework_says_message_thread() ? on_message_thread : on_caller); },
                                                      100, c.policy);
        });
        // The test thread joins without dispatching, so the 100 ms wait always lapses and the
        // policy alone decides.
        worker.join();
        EXPECT_STREQ (name_of (outcome), name_of (c.outcome));
        EXPECT_EQ (on_caller, c.runs_on_caller) << name_of (c.outcome);
        EXPECT_EQ (on_message_thread, 0) << name_of (c.outcome);

        // Only a job left posted is still queued to run now; a dropped job must not run even
        // though it was posted.
        test::run_message_loop_for (50);
        EXPECT_EQ (on_caller, c.runs_on_caller) << name_of (c.outcome);
        EXPECT_EQ (on_message_thread, c.runs_later_on_message_thread) << name_of (c.outcome);
    }
}

TEST (MessageThreadJob, WhatHappensAtTheTimeOutIsDecidedThenAndOnlyThen)
{
    // Taken by the message thread in time: the decision is never asked for.
    {
        std::atomic<int> decisions { 0 }, runs { 0 };
        std::atomic<bool> done { false };
        JobOutcome outcome = JobOutcome::dropped;
        std::thread worker ([&] {
            // The third argument here is a decision that returns a policy, asked only if the job
            // was not taken.
            outcome = run_on_message_thread_and_wait ([&] { ++runs; }, 5000, [&] {
                ++decisions;
                return IfNotTaken::run_here;
            });
            done = true;
        });
        EXPECT_TRUE (test::run_message_loop_until ([&] { return done.load(); }, 5000));
        worker.join();
        EXPECT_STREQ (name_of (outcome), name_of (JobOutcome::ran_on_message_thread));
        EXPECT_EQ (runs, 1);
        EXPECT_EQ (decisions, 0);
    }

    // Not taken: the decision is asked once, at the time-out, and sees what changed during
    // the wait (here: the caller's choice turns from running it to leaving it posted).
    {
        std::atomic<int> decisions { 0 }, on_caller { 0 }, on_message_thread { 0 };
        std::atomic<bool> run_it_here { true };
        JobOutcome outcome = JobOutcome::ran_on_message_thread;
        std::thread worker ([&] {
            outcome = run_on_message_thread_and_wait ([&] { ++(framework_says_message_thread() ? on_message_thread : on_caller); }, 300, [&] {
                ++decisions;
                return run_it_here.load() ? IfNotTaken::run_here : IfNotTaken::leave_posted;
            });
        });
        // At 100 ms the worker is still inside its 300 ms wait.
        juce::Thread::sleep (100);
        EXPECT_EQ (decisions, 0) << "asked before the wait was over";
        // Changes what the decision will answer; since it is asked at the time-out, the job is
        // left posted although the choice started as running it here.
        run_it_here = false;
        worker.join();
        EXPECT_EQ (decisions, 1);
        EXPECT_STREQ (name_of (outcome), name_of (JobOutcome::left_for_message_thread));
        EXPECT_EQ (on_caller, 0);
        // Dispatching runs the posted job once, on the message thread.
        test::run_message_loop_for (50);
        EXPECT_EQ (on_message_thread, 1);
    }
}

TEST (MessageThreadJob, ARaceWithTheMessageThreadNeverRunsAJobTwice)
{
    // Time-outs close to the time the message thread takes to reach each job, so that
    // both sides often try to take the same job at once.
    constexpr int jobs = 300;
    // One counter per job, sized up front because atomics cannot be moved into a growing vector.
    std::vector<std::atomic<int>> runs (jobs * 3);
    std::atomic<bool> finished { false };
    std::atomic<int> outcomes[4] {};

    std::thread worker ([&] {
        for (int i = 0; i < jobs * 3; ++i)
        {
            // Policies cycle by i % 3 and time-outs by i % 4, from 0 to 3 ms.
            const auto policy = i % 3 == 0 ? IfNotTaken::run_here : i % 3 == 1 ? IfNotTaken::leave_posted : IfNotTaken::drop;
            const auto outcome = run_on_message_thread_and_wait ([&runs, i] { ++runs[(size_t) i]; }, i % 4, policy);
            // Counted by the outcome's enum value, only to check below that every call returned
            // one.
            ++outcomes[(int) outcome];
        }
        finished = true;
    });
    ASSERT_TRUE (test::run_message_loop_until ([&] { return finished.load(); }, 60000));
    worker.join();
    test::run_message_loop_for (50); // the jobs still posted

    for (int i = 0; i < jobs * 3; ++i)
    {
        EXPECT_LE (runs[(size_t) i].load(), 1) << "job " << i;
        // A dropped job (i % 3 == 2) may run once or not at all; the others must run exactly once,
        // wherever they end up.
        if (i % 3 != 2)
        {
            EXPECT_EQ (runs[(size_t) i].load(), 1) << "job " << i << " must run once";
        }
    }
    EXPECT_EQ (outcomes[0] + outcomes[1] + outcomes[2] + outcomes[3], jobs * 3);
}

TEST (MessageThreadJob, AThreadHoldingTheMessageManagerLockRunsItItself)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> done { false };
    JobOutcome outcome = JobOutcome::dropped;
    std::thread worker ([&] {
        // Holding the MessageManagerLock makes the worker count as acting for the message thread,
        // so even with drop the job runs and reports ran_on_message_thread.
        const juce::MessageManagerLock lock;
        outcome = run_on_message_thread_and_wait ([&] { ++runs; }, 5000, IfNotTaken::drop);
        done = true;
    });
    // The test thread must keep dispatching, because the framework's MessageManagerLock waits for
    // the message thread to answer before the worker holds it.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return done.load(); }));
    worker.join();
    EXPECT_STREQ (name_of (outcome), name_of (JobOutcome::ran_on_message_thread));
    EXPECT_EQ (runs, 1);
}
