#pragma once

namespace ormo::test
{
/** Counts what the calling thread does while the counter lives on it: heap
    allocations and releases (global operator new and delete, and, unless the
    build runs a sanitizer, malloc, calloc, realloc and free), mutex locks
    (pthread_mutex_lock, same condition) and waits: a lock that finds its mutex
    taken, a condition wait, a yield or a sleep. One counter per thread at a time.

    Linking this file replaces the global allocation functions of the test
    executable; they behave as the standard ones apart from the counting. An
    executable that exports them (the test host) counts a plug-in it opens too. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    /** Stops counting; the figures stay readable. The destructor stops as well. */
    void stop();

    int get_allocations() const;
    int get_deallocations() const;
    int get_mutex_locks() const;
    int get_waits() const;

    /** Whether malloc-level allocations and mutex locks are seen in this build. */
    static bool sees_malloc_and_locks();
};
} // namespace ormo::test
