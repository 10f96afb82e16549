#pragma once

#include <cstddef>
#include <functional>

namespace ormo
{
/** Splits [0, count) into consecutive ranges worked on at the same time, for passes over
    hundreds of MB that are bound by memory: each thread touches its own pages. The
    calling thread works too; the call returns when every range is done.
    Each thread takes the next range not yet taken until none is left, so a thread that
    shares its core with other work (a host's audio threads, other programs) does fewer
    ranges and the others more, instead of the whole pass waiting for its share.
    Not for the audio thread (it starts threads). */
struct ParallelRanges
{
    /** Threads a pass uses at most. */
    static constexpr unsigned max_threads = 8;

    /** Ranges per thread: small enough pieces for the threads to even out their speeds. */
    static constexpr size_t ranges_per_thread = 8;

    /** Calls `work (begin, end, part)` for every range, each once; one thread is used per
        `min_per_thread` items (at most `max_threads`, and at most the machine's cores), so
        a short pass stays on this thread as one range. The parts' ranges are in order:
        part 0 is [0, ...), part p + 1 begins where part p ends, the last one ends at
        `count`. When no thread can be started, the threads there are do every range. */
    static void run (size_t count, size_t min_per_thread, const std::function<void (size_t begin, size_t end, size_t part)>& work);

    /** The number of ranges (parts) `run` makes for these numbers. */
    static size_t num_ranges (size_t count, size_t min_per_thread) noexcept;

    /** The number of threads `run` uses at most for these numbers, the calling one included. */
    static size_t num_threads (size_t count, size_t min_per_thread) noexcept;
};
} // namespace ormo
