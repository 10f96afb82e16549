#include "kick/RenderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace ormo::test
{
namespace
{
    /** Waits for a condition that a correct implementation brings about; the long limit
        only turns a hang into a failure. */
    template <typename Condition>
    bool eventually (Condition condition)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (20);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    /** What the threads of one run did. */
    struct RunRecord
    {
        std::atomic<int> inside { 0 };
        std::atomic<int> entered { 0 };
        std::atomic<int> callers { 0 };
        std::atomic<bool> caller_left { false };
        std::atomic<bool> threads_busy { false };
        std::set<std::thread::id> threads;

        void enter (bool caller)
        {
            ++inside;
            if (caller)
                ++callers;

            while (threads_busy.exchange (true))
                std::this_thread::yield();
            threads.insert (std::this_thread::get_id());
            threads_busy = false;

            ++entered;
        }
    };
} // namespace

TEST (RenderWorkers, EveryRunReturnsOnlyAfterEveryThreadLeftItsJob)
{
    for (int num_workers : { 0, 1, 3 })
    {
        RenderWorkers workers (num_workers);
        ASSERT_EQ (workers.get_num_workers(), num_workers);

        for (int run = 0; run < 400; ++run)
        {
            RunRecord record;

            // Held runs: the caller stays inside until every worker came in, and each worker
            // leaves only after the caller's own job ended, so `run` has to wait for them.
            // Brief runs: the caller leaves at once; their workers mostly wake after it, late
            // for that run and into the next one, which they must then enter only once.
            const bool held = run % 2 == 0;

            auto job = [&] (bool caller) {
                record.enter (caller);

                if (held && caller)
                {
                    EXPECT_TRUE (eventually ([&] { return record.entered.load() >= 1 + num_workers; }));
                    record.caller_left = true;
                }
                else if (held)
                {
                    EXPECT_TRUE (eventually ([&] { return record.caller_left.load(); }));
                    for (int i = 0; i < 20; ++i)
                        std::this_thread::yield();
                }

                --record.inside;
            };

            workers.run (job);

            ASSERT_EQ (record.inside.load(), 0) << num_workers << " workers, run " << run;
            ASSERT_EQ (record.callers.load(), 1);
            ASSERT_EQ ((int) record.threads.size(), record.entered.load()) << "a thread entered one run twice";
            ASSERT_EQ (record.threads.count (std::this_thread::get_id()), 1u);
            if (held)
            {
                ASSERT_EQ (record.entered.load(), 1 + num_workers) << "every worker takes part in a run that waits for it";
            }
            else
            {
                ASSERT_LE (record.entered.load(), 1 + num_workers);
            }
        }
    }
}

TEST (RenderWorkers, WorkersTakePartAndLeaveWhenTheirOwnerGoes)
{
    int fewest_threads = 4;

    {
        RenderWorkers workers (3);

        // Each run's workers, woken for it, join the caller while it waits for them.
        for (int run = 0; run < 20; ++run)
        {
            std::atomic<int> count { 0 };
            auto job = [&] (bool caller) {
                ++count;
                if (caller)
                {
                    EXPECT_TRUE (eventually ([&] { return count.load() >= 4; }));
                }
            };
            workers.run (job);
            fewest_threads = std::min (fewest_threads, count.load());
        }
    }

    // Destroyed with its workers asleep: the destructor returned, so all were joined.
    EXPECT_EQ (fewest_threads, 4);
}
} // namespace ormo::test
