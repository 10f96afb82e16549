/*
 * Replaces the C heap functions and several blocking calls inside the host executable, so that
 * each thread's allocations, releases and waits can be counted while a counter is armed on it.
 * Every hook bumps a field of the thread-local Counts only when armed, then forwards the call.
 * Heap calls go to glibc's __libc_ entry points; the others go to the next definition, found once
 * with dlsym and RTLD_NEXT and then cached. AudioThreadCounter arms and zeroes the calling
 * thread's Counts, and stop disarms them. The getters read the calling thread's Counts, so a
 * counter must be read on the thread that built it. Sanitizer builds compile the hooks out.
 */
#include "AudioThreadCounter.h"

#include <atomic>
#include <cstdlib>
#include <ctime>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizers replace malloc themselves, so the hooks are left out and nothing is counted.
    #define KETTRIMA_HOST_HOOKS 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define KETTRIMA_HOST_HOOKS 0
    #endif
#endif
#ifndef KETTRIMA_HOST_HOOKS
    #define KETTRIMA_HOST_HOOKS 1
#endif

namespace
{
// Plain data only: touched from inside malloc, before and after any constructor.
struct Counts
{
    // The hooks count only while this is true; stop clears it and leaves the totals readable.
    bool armed;
    int allocations;
    int deallocations;
    int waits;
    // Locks taken at once through a try-lock; they are kept apart from the waits.
    int uncontended_locks;
};

// Initial-exec TLS reaches the variable through a fixed offset, with no lookup that could allocate
// and re-enter malloc. Being zero-initialized, it starts disarmed on every thread.
__attribute__ ((tls_model ("initial-exec"))) thread_local Counts counts;

inline void count_allocation() noexcept
{
    if (counts.armed)
        ++counts.allocations;
}

inline void count_deallocation (void* p) noexcept
{
    // Only non-null pointers count, since free(nullptr) releases nothing.
    if (p != nullptr && counts.armed)
        ++counts.deallocations;
}

inline void count_wait() noexcept
{
    if (counts.armed)
        ++counts.waits;
}

#if KETTRIMA_HOST_HOOKS
/** The next definition of a function after this executable's, looked up once. */
template <typename Fn>
Fn next_definition (std::atomic<Fn>& cache, const char* name) noexcept
{
    // Acquire and release pair this load with the store below, so a thread that sees the cached
    // pointer sees it whole. Threads racing here all store the same lookup result.
    auto fn = cache.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cache.store (fn, std::memory_order_release);
    }
    return fn;
}
#endif
} // namespace

#if KETTRIMA_HOST_HOOKS
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        count_allocation();
        // Calling the __libc_ entry point directly keeps a dlsym lookup, which may itself
        // allocate, out of malloc.
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        count_allocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // Every realloc counts as one allocation, including calls that only shrink or release the
        // block.
        count_allocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        count_deallocation (p);
        __libc_free (p);
    }

    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        using Fn = int (*) (pthread_mutex_t*);
        static std::atomic<Fn> lock_fn { nullptr };
        static std::atomic<Fn> try_fn { nullptr };
        // Looked up even when disarmed, because uncounted calls still need the real lock.
        const auto lock = next_definition (lock_fn, "pthread_mutex_lock");
        if (counts.armed)
        {
            // If the try-lock succeeds, the mutex was free and is now held, so it is counted and
            // the call ends here with 0.
            if (next_definition (try_fn, "pthread_mutex_trylock") (mutex) == 0)
            {
                ++counts.uncontended_locks;
                return 0;
            }
            // The try-lock failed, usually because the mutex is taken. That is counted as a wait
            // before the call blocks in the real lock.
            ++counts.waits;
        }
        return lock (mutex);
    }

    int pthread_cond_wait (pthread_cond_t* cond, pthread_mutex_t* mutex) noexcept
    {
        using Fn = int (*) (pthread_cond_t*, pthread_mutex_t*);
        static std::atomic<Fn> fn { nullptr };
        count_wait();
        return next_definition (fn, "pthread_cond_wait") (cond, mutex);
    }

    int pthread_cond_timedwait (pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until) noexcept
    {
        using Fn = int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
        static std::atomic<Fn> fn { nullptr };
        count_wait();
        return next_definition (fn, "pthread_cond_timedwait") (cond, mutex, until);
    }

    int sched_yield() noexcept
    {
        using Fn = int (*)();
        static std::atomic<Fn> fn { nullptr };
        count_wait();
        return next_definition (fn, "sched_yield")();
    }

    int nanosleep (const struct timespec* duration, struct timespec* remaining)
    {
        using Fn = int (*) (const struct timespec*, struct timespec*);
        static std::atomic<Fn> fn { nullptr };
        count_wait();
        return next_definition (fn, "nanosleep") (duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        using Fn = int (*) (useconds_t);
        static std::atomic<Fn> fn { nullptr };
        count_wait();
        return next_definition (fn, "usleep") (microseconds);
    }
}

#endif

namespace ormo::test
{
AudioThreadCounter::AudioThreadCounter()
{
    // Assigns all fields at once: arms counting on this thread and zeroes any earlier totals.
    counts = Counts { true, 0, 0, 0, 0 };
}

AudioThreadCounter::~AudioThreadCounter()
{
    stop();
}

void AudioThreadCounter::stop()
{
    // Clears only the flag, so the getters keep returning the totals reached.
    counts.armed = false;
}

int AudioThreadCounter::get_allocations() const { return counts.allocations; }
int AudioThreadCounter::get_deallocations() const { return counts.deallocations; }
int AudioThreadCounter::get_waits() const { return counts.waits; }
int AudioThreadCounter::get_uncontended_locks() const { return counts.uncontended_locks; }

bool AudioThreadCounter::counts_in_this_build()
{
    // Zero when a sanitizer build compiled the hooks out.
    return KETTRIMA_HOST_HOOKS != 0;
}
} // namespace ormo::test
