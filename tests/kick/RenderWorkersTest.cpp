#include "kick/RenderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace ormo::test
{
TEST (RenderWorkers, EveryRunReturnsOnlyAfterEveryThreadLeftItsJob)
{
    for (int num_workers : { 0, 1, 3 })
    {
        RenderWorkers workers (num_workers);
        ASSERT_EQ (workers.get_num_workers(), num_workers);

        for (int run = 0; run < 200; ++run)
        {
            // A job that waits a little for the workers, so that they do take part, and
            // marks each thread's leaving only at its very end.
            std::atomic<int> inside { 0 };
            std::atomic<int> callers { 0 };
            std::atomic<int> entered { 0 };
            std::set<std::thread::id> threads;
            std::atomic<bool> threads_busy { false };

            auto job = [&] (bool caller) {
                ++inside;
                ++entered;
                if (caller)
                    ++callers;

                while (threads_busy.exchange (true))
                    std::this_thread::yield();
                threads.insert (std::this_thread::get_id());
                threads_busy = false;

                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (caller ? 300 : 50);
                while (std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();

                --inside;
            };

            workers.run (job);

            ASSERT_EQ (inside.load(), 0) << num_workers << " run " << run;
            ASSERT_EQ (callers.load(), 1);
            ASSERT_EQ ((int) threads.size(), entered.load()); // no thread ran a job twice
            ASSERT_LE (entered.load(), 1 + num_workers);
            ASSERT_EQ (threads.count (std::this_thread::get_id()), 1u);
        }
    }
}

TEST (RenderWorkers, WorkersTakePartAndLeaveWhenTheirOwnerGoes)
{
    std::atomic<int> most_threads { 0 };

    {
        RenderWorkers workers (3);

        // Over many runs the workers, woken for each, join the caller.
        for (int run = 0; run < 100 && most_threads.load() < 4; ++run)
        {
            std::atomic<int> count { 0 };
            auto job = [&] (bool caller) {
                ++count;
                if (caller)
                {
                    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (5);
                    while (count.load() < 4 && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                }
            };
            workers.run (job);
            most_threads = std::max (most_threads.load(), count.load());
        }
    }

    // Destroyed with its workers asleep: the destructor returned, so all were joined.
    EXPECT_GE (most_threads.load(), 2);
}
} // namespace ormo::test
