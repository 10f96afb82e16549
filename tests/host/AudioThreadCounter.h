#pragma once

namespace ormo::test
{
/** Counts what the calling thread does while the counter is armed on it, including
    everything a loaded plug-in does on that thread: heap allocations and releases
    (malloc, calloc, realloc and free, which operator new and delete call too), and
    waits: a mutex lock that finds the mutex taken, a condition wait, a yield or a
    sleep. An uncontended mutex lock is no wait; it is counted apart. A sanitizer
    build brings its own allocator: there nothing is counted.

    The functions are defined in the host executable and exported, so a plug-in
    opened later binds to them. One counter per thread at a time. */
class AudioThreadCounter
{
public:
    AudioThreadCounter();
    ~AudioThreadCounter();

    AudioThreadCounter (const AudioThreadCounter&) = delete;
    AudioThreadCounter& operator= (const AudioThreadCounter&) = delete;

    void stop();

    int get_allocations() const;
    int get_deallocations() const;
    int get_waits() const;
    int get_uncontended_locks() const;

    /** Whether allocations and waits are seen in this build. */
    static bool counts_in_this_build();
};
} // namespace ormo::test
