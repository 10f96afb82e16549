#include "kick/RenderWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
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

TEST (RenderWorkers, EachThreadEntersARunOnceAndAPlaceIsReusedOnlyOnceItsWorkersLeft)
{
    /** One run's job with its record: it must stay until its place is vacated. */
    struct Job
    {
        RunRecord record;
        bool held = false;
        int num_workers = 0;

        void operator() (bool caller)
        {
            record.enter (caller);

            // Held runs: the caller stays inside until every worker came in, so every
            // worker takes part. Brief runs: the caller leaves at once; their workers
            // mostly wake after it, late for that run and into the next one, which they
            // must then enter only once.
            if (held && caller)
            {
                EXPECT_TRUE (eventually ([&] { return record.entered.load() >= 1 + num_workers; }));
            }
            else if (! caller)
            {
                for (int i = 0; i < 20; ++i)
                    std::this_thread::yield();
            }

            --record.inside;
        }
    };

    for (int num_workers : { 0, 1, 3 })
    {
        // Before the workers, so that they are joined before the jobs go.
        std::optional<Job> jobs[RenderWorkers::num_places];
        RenderWorkers workers (num_workers);
        ASSERT_EQ (workers.get_num_workers(), num_workers);

        int last_place = -1;

        for (int run = 0; run < 400; ++run)
        {
            // The places take turns, so a run's workers have a whole run's time to leave.
            const auto place = workers.vacate_next_place();
            ASSERT_TRUE (place >= 0 && place < RenderWorkers::num_places);
            ASSERT_NE (place, last_place);
            last_place = place;

            // Whoever was inside the run that held this place has left it for good.
            if (jobs[place].has_value())
            {
                const auto& before = jobs[place]->record;
                ASSERT_EQ (before.inside.load(), 0) << num_workers << " workers, run " << run;
                ASSERT_EQ (before.callers.load(), 1);
                ASSERT_EQ ((int) before.threads.size(), before.entered.load()) << "a thread entered one run twice";
                ASSERT_EQ (before.threads.count (std::this_thread::get_id()), 1u);
                ASSERT_LE (before.entered.load(), 1 + num_workers);
            }

            auto& job = jobs[place].emplace();
            job.held = run % 3 == 0;
            job.num_workers = num_workers;
            workers.run (place, job);

            ASSERT_EQ (job.record.callers.load(), 1);
            if (job.held)
            {
                ASSERT_EQ (job.record.entered.load(), 1 + num_workers) << "every worker takes part in a run that waits for it";
            }
        }
    }
}

TEST (RenderWorkers, ARunReturnsWithoutWaitingForAWorkerStillInside)
{
    std::atomic<bool> release { false };
    std::atomic<bool> released { false };
    std::atomic<int> inside { 0 };
    std::atomic<int> entered { 0 };
    std::atomic<int> second_count { 0 };

    // The first worker in stays until released; the caller waits only until one came in.
    auto holding = [&] (bool caller) {
        ++inside;
        if (caller)
        {
            EXPECT_TRUE (eventually ([&] { return entered.load() >= 1; }));
        }
        else if (entered.fetch_add (1) == 0)
        {
            EXPECT_TRUE (eventually ([&] { return release.load(); }));
            released = true;
        }
        --inside;
    };

    auto counting = [&] (bool caller) {
        ++second_count;
        if (caller)
        {
            EXPECT_TRUE (eventually ([&] { return second_count.load() >= 2; }));
        }
    };

    // After the jobs, so that its workers are joined before the jobs go.
    RenderWorkers workers (2);
    ASSERT_EQ (workers.get_num_workers(), 2);

    const auto first = workers.vacate_next_place();
    workers.run (first, holding);
    EXPECT_GE (inside.load(), 1) << "the run waited for its held worker";

    // The next run has the other place and goes on with the other worker.
    const auto second = workers.vacate_next_place();
    EXPECT_NE (second, first);
    workers.run (second, counting);
    EXPECT_FALSE (released.load());

    // The first place comes back only once its worker left it.
    std::thread releaser ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        release = true;
    });
    EXPECT_EQ (workers.vacate_next_place(), first);
    EXPECT_TRUE (released.load());
    EXPECT_EQ (inside.load(), 0);
    releaser.join();
}

TEST (RenderWorkers, WorkersTakePartAndLeaveWhenTheirOwnerGoes)
{
    int fewest_threads = 4;

    {
        std::atomic<int> counts[RenderWorkers::num_places];
        auto job_for = [&counts] (int place) {
            return [&counts, place] (bool caller) {
                ++counts[place];
                if (caller)
                {
                    EXPECT_TRUE (eventually ([&] { return counts[place].load() >= 4; }));
                }
            };
        };
        auto job_0 = job_for (0);
        auto job_1 = job_for (1);
        static_assert (RenderWorkers::num_places == 2);

        RenderWorkers workers (3);

        // Each run's workers, woken for it, join the caller while it waits for them.
        for (int run = 0; run < 20; ++run)
        {
            const auto place = workers.vacate_next_place();
            counts[place] = 0;
            if (place == 0)
                workers.run (place, job_0);
            else
                workers.run (place, job_1);
            fewest_threads = std::min (fewest_threads, counts[place].load());
        }
    }

    // Destroyed with its workers asleep or leaving a job: the destructor returned, so all
    // were joined.
    EXPECT_EQ (fewest_threads, 4);
}
} // namespace ormo::test
