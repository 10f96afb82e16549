#include "kick/render/RenderWorkers.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace ormo::test
{
namespace
{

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
            // mostly wake after it, late for that run, which they must then stay out of,
            // and are not free for the next one until they left.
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
        const auto runs = std::make_shared<RenderWorkers::Runs>();

        int last_place = -1;
        int workers_taken = 0;

        for (int run = 0; run < 400; ++run)
        {
            // The places take turns, so a run's workers have a whole run's time to leave.
            const auto place = runs->vacate_next_place();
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

            // A held run starts once the brief runs' workers left: it takes every one.
            if (job.held)
            {
                ASSERT_TRUE (eventually ([&] { return workers.get_num_free_workers() == num_workers; }));
            }

            const auto taken = workers.run (runs, place, job);
            workers_taken += taken;

            ASSERT_EQ (job.record.callers.load(), 1);
            ASSERT_LE (job.record.entered.load(), 1 + taken);
            if (job.held)
            {
                ASSERT_EQ (taken, num_workers);
                ASSERT_EQ (job.record.entered.load(), 1 + num_workers) << "every worker takes part in a run that waits for it";
            }
        }

        EXPECT_GE (workers_taken, 400 / 3 * num_workers);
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
    const auto runs = std::make_shared<RenderWorkers::Runs>();

    const auto first = runs->vacate_next_place();
    EXPECT_EQ (workers.run (runs, first, holding), 2);
    EXPECT_GE (inside.load(), 1) << "the run waited for its held worker";

    // The next run has the other place and goes on with the other worker, once that one
    // left the first run: the held one is not free.
    ASSERT_TRUE (eventually ([&] { return workers.get_num_free_workers() == 1; }));
    const auto second = runs->vacate_next_place();
    EXPECT_NE (second, first);
    EXPECT_EQ (workers.run (runs, second, counting), 1);
    EXPECT_FALSE (released.load());

    // The first place comes back only once its worker left it.
    std::thread releaser ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        release = true;
    });
    EXPECT_EQ (runs->vacate_next_place(), first);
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
        const auto runs = std::make_shared<RenderWorkers::Runs>();

        // Each run's workers, woken for it, join the caller while it waits for them.
        for (int run = 0; run < 20; ++run)
        {
            ASSERT_TRUE (eventually ([&] { return workers.get_num_free_workers() == 3; }));
            const auto place = runs->vacate_next_place();
            counts[place] = 0;
            const auto taken = place == 0 ? workers.run (runs, place, job_0) : workers.run (runs, place, job_1);
            EXPECT_EQ (taken, 3);
            fewest_threads = std::min (fewest_threads, counts[place].load());
        }
    }

    // Destroyed with its workers asleep or leaving a job: the destructor returned, so all
    // were joined.
    EXPECT_EQ (fewest_threads, 4);
}

TEST (RenderWorkers, ARunTakesTheFreeWorkersOnlyAndGoesOnWithFewerDownToItsCallerAlone)
{
    std::atomic<bool> release { false };

    /** Holds the workers it gets until released; its caller leaves once `expected` came in. */
    struct Holding
    {
        std::atomic<bool>* release = nullptr;
        int expected = 0;
        std::atomic<int> workers { 0 };
        std::atomic<int> callers { 0 };

        void operator() (bool caller)
        {
            if (caller)
            {
                ++callers;
                EXPECT_TRUE (eventually ([&] { return workers.load() >= expected; }));
                return;
            }
            ++workers;
            EXPECT_TRUE (eventually ([&] { return release->load(); }));
        }
    };

    // Before the workers, so that they are joined before the jobs go.
    Holding first, second, third, fourth;
    for (auto* job : { &first, &second, &third, &fourth })
        job->release = &release;

    RenderWorkers workers (3);
    ASSERT_EQ (workers.get_num_workers(), 3);

    // Each run its own owner's, as renders of several instances are.
    const auto run = [&workers] (Holding& job, int expected, int max_workers) {
        job.expected = expected;
        const auto runs = std::make_shared<RenderWorkers::Runs>();
        return workers.run (runs, runs->vacate_next_place(), job, max_workers);
    };

    EXPECT_EQ (run (first, 2, 2), 2) << "no more than its limit";
    EXPECT_EQ (workers.get_num_free_workers(), 1);
    EXPECT_EQ (run (second, 1, 8), 1) << "the one left";
    EXPECT_EQ (workers.get_num_free_workers(), 0);
    EXPECT_EQ (run (third, 0, 8), 0) << "none left: the caller alone";
    EXPECT_EQ (third.callers.load(), 1);
    EXPECT_EQ (third.workers.load(), 0);

    // Workers are free again once they left their runs.
    release = true;
    ASSERT_TRUE (eventually ([&] { return workers.get_num_free_workers() == 3; }));
    EXPECT_EQ (first.workers.load(), 2);
    EXPECT_EQ (second.workers.load(), 1);
    EXPECT_EQ (run (fourth, 3, 8), 3);
    EXPECT_EQ (fourth.workers.load(), 3);
}

TEST (RenderWorkers, OwnersOnSeveralThreadsRunAtOnceAndNoThreadIsInTwoRuns)
{
    constexpr int num_owners = 4;
    constexpr int runs_per_owner = 300;

    /** Which run each thread is in: a thread found in one when it enters another is in two. */
    struct Presence
    {
        std::mutex mutex;
        std::map<std::thread::id, const void*> runs;
        std::atomic<int> doubles { 0 };

        void enter (const void* run)
        {
            const std::lock_guard<std::mutex> guard (mutex);
            if (! runs.emplace (std::this_thread::get_id(), run).second)
                ++doubles;
        }

        void leave()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            runs.erase (std::this_thread::get_id());
        }
    };

    struct Job
    {
        Presence* presence = nullptr;
        std::atomic<int> callers { 0 };
        std::atomic<int> entered { 0 };

        void operator() (bool caller)
        {
            presence->enter (this);
            ++entered;
            if (caller)
                ++callers;

            // Long enough for the workers taken to come in now and then.
            for (int i = 0; i < 50; ++i)
                std::this_thread::yield();

            presence->leave();
        }
    };

    Presence presence;
    // Before the workers, so that they are joined before the jobs go.
    std::vector<std::optional<Job>> jobs ((size_t) (num_owners * RenderWorkers::num_places));
    RenderWorkers workers (3);
    std::atomic<int> taken { 0 };
    std::atomic<int> failures { 0 };
    std::atomic<int> ready { 0 };
    std::vector<std::thread> owners;

    for (int owner = 0; owner < num_owners; ++owner)
    {
        owners.emplace_back ([&, owner] {
            const auto runs = std::make_shared<RenderWorkers::Runs>();
            ++ready;
            while (ready.load() < num_owners)
                std::this_thread::yield();

            for (int r = 0; r < runs_per_owner; ++r)
            {
                const auto place = runs->vacate_next_place();
                auto& job = jobs[(size_t) (owner * RenderWorkers::num_places + place)];
                job.emplace();
                job->presence = &presence;

                const auto n = workers.run (runs, place, *job);
                taken += n;

                if (job->callers.load() != 1 || job->entered.load() > 1 + n)
                    ++failures;
            }
        });
    }

    for (auto& owner : owners)
        owner.join();

    EXPECT_EQ (failures.load(), 0) << "each run: its caller once, no more workers than it took";
    EXPECT_EQ (presence.doubles.load(), 0) << "a worker in two runs at once";
    EXPECT_GT (taken.load(), 0);
    EXPECT_TRUE (eventually ([&] { return workers.get_num_free_workers() == 3; }));
}
} // namespace ormo::test
