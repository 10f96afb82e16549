/*
 * Splits a count into equal ranges; the calling thread and up to seven helpers pull range indices
 * from one atomic counter until none is left, and the last range also takes the remainder of the
 * division.
 */
#include "foundation/ParallelRanges.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace ormo
{
size_t ParallelRanges::num_threads (size_t count, size_t min_per_thread) noexcept
{
    const auto cores = (size_t) std::max (1u, std::thread::hardware_concurrency());
    // Example: count 1000 and min_per_thread 300 give 3 threads on a machine with at least 3
    // cores.
    const auto by_size = count / std::max ((size_t) 1, min_per_thread);
    return std::max ((size_t) 1, std::min ({ (size_t) max_threads, cores, by_size }));
}

size_t ParallelRanges::num_ranges (size_t count, size_t min_per_thread) noexcept
{
    const auto threads = num_threads (count, min_per_thread);
    // With 3 threads that makes 24 ranges; capping at count keeps every range non-empty.
    return threads == 1 ? 1 : std::min (count, threads * ranges_per_thread);
}

void ParallelRanges::run (size_t count, size_t min_per_thread, const std::function<void (size_t, size_t, size_t)>& work)
{
    const auto threads = num_threads (count, min_per_thread);
    const auto ranges = num_ranges (count, min_per_thread);
    const auto per_range = count / ranges;
    std::atomic<size_t> next { 0 };
    auto take_ranges = [&] {
        for (auto part = next.fetch_add (1); part < ranges; part = next.fetch_add (1))
            work (part * per_range, part + 1 < ranges ? (part + 1) * per_range : count, part);
    };

    std::vector<std::thread> helpers;
    helpers.reserve (threads);
    for (size_t i = 1; i < threads; ++i)
    {
        try
        {
            helpers.emplace_back (take_ranges);
        }
        catch (const std::system_error&)
        {
            break; // the threads there are take every range
        }
    }
    take_ranges();
    // Joining before returning keeps next and work, captured by reference, alive for every helper.
    for (auto& helper : helpers)
        helper.join();
}
} // namespace ormo
