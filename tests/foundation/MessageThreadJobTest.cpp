#include "foundation/MessageThreadJob.h"
#include "support/TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ormo;

namespace
{
bool on_message_thread()
{
    return juce::MessageManager::getInstance()->isThisTheMessageThread();
}
} // namespace

TEST (MessageThreadJob, RunsOnTheMessageThreadAndWaitsForIt)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> ran_there { false }, returned { false }, result { false };
    std::thread worker ([&] {
        result = run_on_message_thread_and_wait ([&] {
            ++runs;
            ran_there = on_message_thread();
        }, 5000);
        returned = true;
    });
    ASSERT_TRUE (test::run_message_loop_until ([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ (runs, 1);
    EXPECT_TRUE (ran_there);
    EXPECT_TRUE (result);

    // On the message thread itself: at once.
    EXPECT_TRUE (run_on_message_thread_and_wait ([&] { ++runs; }, 10));
    EXPECT_EQ (runs, 2);
}

TEST (MessageThreadJob, ABlockedMessageThreadMakesTheCallerRunItOnce)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> ran_on_message_thread { false };
    bool result = true;
    // The test thread is the message thread and does not dispatch while it waits here.
    std::thread worker ([&] {
        result = run_on_message_thread_and_wait ([&] {
            ++runs;
            ran_on_message_thread = on_message_thread();
        }, 100);
    });
    worker.join();
    EXPECT_FALSE (result);
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (ran_on_message_thread);

    // The job posted earlier finds it taken and does nothing.
    test::run_message_loop_for (50);
    EXPECT_EQ (runs, 1);
}

TEST (MessageThreadJob, AThreadHoldingTheMessageManagerLockRunsItItself)
{
    std::atomic<int> runs { 0 };
    std::atomic<bool> done { false };
    bool result = false;
    std::thread worker ([&] {
        const juce::MessageManagerLock lock;
        result = run_on_message_thread_and_wait ([&] { ++runs; }, 5000);
        done = true;
    });
    ASSERT_TRUE (test::run_message_loop_until ([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE (result);
    EXPECT_EQ (runs, 1);
}
