#pragma once

#include <cstddef>
#include <functional>

namespace ormo
{
/** Splits [0, count) into consecutive ranges worked on at the same time, for passes over
    hundreds of MB that are bound by memory: each thread touches its own pages. The
    calling thread takes the first range; the call returns when every range is done.
    Not for the audio thread (it starts threads). */
struct ParallelRanges
{
    /** Threads a pass uses at most. */
    static constexpr unsigned max_threads = 8;

    /** Calls `work (begin, end, part)` for every range; a range holds at least
        `min_per_range` items (but the last), so a short pass stays on this thread. The
        parts' ranges are in order: part 0 is [0, ...), the last one ends at `count`.
        When no thread can be started, this thread does that range itself. */
    static void run (size_t count, size_t min_per_range, const std::function<void (size_t begin, size_t end, size_t part)>& work);

    /** The number of ranges `run` makes for these numbers. */
    static size_t num_ranges (size_t count, size_t min_per_range) noexcept;
};
} // namespace ormo
