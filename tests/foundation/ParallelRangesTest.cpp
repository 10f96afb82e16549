#include "foundation/ParallelRanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace ormo;

namespace
{
struct Range
{
    size_t begin = 0, end = 0;
    int calls = 0;
};
} // namespace

TEST (ParallelRanges, EveryItemIsWorkedOnceInRangesInTheirPartsOrder)
{
    const auto cores = (size_t) std::max (1u, std::thread::hardware_concurrency());
    struct Case
    {
        size_t count, min_per_thread;
    };
    for (const auto& c : std::vector<Case> { { 0, 10 }, { 1, 10 }, { 9, 10 }, { 10, 1 }, { 100, 1 }, { 1000, 7 }, { 1000, 1000 }, { 1000, 250 },
                                             { 100003, 10000 }, { 5, 1 } })
    {
        const auto parts = ParallelRanges::num_ranges (c.count, c.min_per_thread);
        const auto threads = ParallelRanges::num_threads (c.count, c.min_per_thread);
        EXPECT_EQ (threads, std::max ((size_t) 1, std::min ({ (size_t) ParallelRanges::max_threads, cores, c.count / c.min_per_thread }))) << c.count;
        EXPECT_GE (parts, threads) << c.count;
        EXPECT_EQ (parts == 1, threads == 1) << c.count; // a short pass stays whole, on this thread

        std::vector<Range> ranges (parts);
        std::vector<std::atomic<int>> seen (c.count);
        std::mutex mutex;
        std::set<std::thread::id> workers;
        ParallelRanges::run (c.count, c.min_per_thread, [&] (size_t begin, size_t end, size_t part) {
            ASSERT_LT (part, parts);
            ranges[part].begin = begin;
            ranges[part].end = end;
            ++ranges[part].calls;
            for (auto i = begin; i < end; ++i)
                ++seen[i];
            const std::lock_guard<std::mutex> guard (mutex);
            workers.insert (std::this_thread::get_id());
        });

        size_t expected_begin = 0;
        for (size_t p = 0; p < parts; ++p)
        {
            EXPECT_EQ (ranges[p].calls, 1) << c.count << " part " << p;
            EXPECT_EQ (ranges[p].begin, expected_begin) << c.count << " part " << p;
            EXPECT_LE (ranges[p].begin, ranges[p].end) << c.count << " part " << p;
            expected_begin = ranges[p].end;
        }
        EXPECT_EQ (expected_begin, c.count);
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ (seen[i].load(), 1) << c.count << " item " << i;
        EXPECT_LE (workers.size(), threads) << c.count;
        if (threads == 1)
        {
            EXPECT_EQ (workers, std::set<std::thread::id> { std::this_thread::get_id() }) << c.count;
        }
    }
}

TEST (ParallelRanges, AThreadHeldUpLeavesAllButASmallPartOfThePassToTheOthers)
{
    // A thread that loses its core for a while (as on a machine busy with other work)
    // must not keep a large share of the items that nobody else may take: the whole pass
    // would wait for it. While one range is held up, the other threads do every other
    // range, and that one range is a small part of a thread's share.
    const size_t count = 100000;
    const size_t min_per_thread = 1000;
    const auto threads = ParallelRanges::num_threads (count, min_per_thread);
    if (threads < 2)
        GTEST_SKIP() << "one core: nothing to share";

    std::atomic<size_t> items_done { 0 };
    std::atomic<size_t> held_items { 0 };
    std::atomic<bool> others_done_meanwhile { false };
    ParallelRanges::run (count, min_per_thread, [&] (size_t begin, size_t end, size_t part) {
        if (part == 0)
        {
            held_items = end - begin;
            // Held up until every other range is done, or for a few seconds at most.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (items_done.load() < count - (end - begin) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            others_done_meanwhile = items_done.load() == count - (end - begin);
        }
        items_done += end - begin;
    });
    EXPECT_TRUE (others_done_meanwhile.load());
    EXPECT_EQ (items_done.load(), count);
    EXPECT_LE (held_items.load(), count / threads / 4) << threads << " threads";
}
