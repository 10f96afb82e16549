#pragma once

namespace ormo::test
{
/** Counts what the calling thread does while the counter is armed on it, including
    everything a loaded plug-in does on that thread: heap allocations and releases
    (operator new and delete; unless a sanitizer runs, also malloc, calloc, realloc
    and free), and waits: a mutex lock that finds the mutex taken, a condition wait,
    a yield or a sleep. An uncontended mutex lock is no wait; it is counted apart.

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

    /** Whether malloc-level allocations and the waits are seen in this build. */
    static bool sees_malloc_and_waits();
};
} // namespace ormo::test
