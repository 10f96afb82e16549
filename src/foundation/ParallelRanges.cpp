#include "foundation/ParallelRanges.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace ormo
{
size_t ParallelRanges::num_ranges (size_t count, size_t min_per_range) noexcept
{
    const auto cores = (size_t) std::max (1u, std::thread::hardware_concurrency());
    const auto by_size = count / std::max ((size_t) 1, min_per_range);
    return std::max ((size_t) 1, std::min ({ (size_t) max_threads, cores, by_size }));
}

void ParallelRanges::run (size_t count, size_t min_per_range, const std::function<void (size_t, size_t, size_t)>& work)
{
    const auto ranges = num_ranges (count, min_per_range);
    const auto per_range = count / ranges;
    auto end_of = [&] (size_t part) { return part + 1 < ranges ? (part + 1) * per_range : count; };

    std::vector<std::thread> helpers;
    helpers.reserve (ranges);
    for (size_t part = 1; part < ranges; ++part)
    {
        try
        {
            helpers.emplace_back ([&work, part, per_range, end = end_of (part)] { work (part * per_range, end, part); });
        }
        catch (const std::system_error&)
        {
            work (part * per_range, end_of (part), part); // no thread to be had: this one does it
        }
    }
    work (0, end_of (0), 0);
    for (auto& helper : helpers)
        helper.join();
}
} // namespace ormo
