/*
 * Replaces malloc, calloc, realloc, free, pthread_mutex_lock, the condition waits, sched_yield,
 * nanosleep, usleep and every global operator new and delete. Each replacement bumps a per-thread
 * Counts and then forwards to the C library or to the next definition found through
 * dlsym(RTLD_NEXT). AllocationCounter zeroes and arms the calling thread's counts on construction,
 * disarms them on stop or destruction, and reads them back. Other threads never reach them, since
 * each thread has its own Counts. Under AddressSanitizer or ThreadSanitizer the malloc-level and
 * pthread replacements are compiled out, and only operator new and delete count.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <ctime>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // GCC marks sanitizer builds with these macros, and Clang reports them through __has_feature.
    #define KETTRIMA_COUNT_MALLOC 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define KETTRIMA_COUNT_MALLOC 0
    #endif
#endif
#ifndef KETTRIMA_COUNT_MALLOC
    #define KETTRIMA_COUNT_MALLOC 1
#endif

namespace
{
// Plain data only: this is touched from inside malloc, before and after any constructor.
struct Counts
{
    // Only an armed thread counts. A thread_local of plain data starts zeroed, so threads that
    // never made a counter count nothing.
    bool armed;
    int allocations;
    int deallocations;
    int mutex_locks;
    int waits;
};

// The initial-exec model reads the variable at a fixed offset without the lazy TLS setup that
// general-dynamic access may run, which could itself allocate from inside malloc.
__attribute__ ((tls_model ("initial-exec"))) thread_local Counts counts;

inline void count_allocation() noexcept
{
    if (counts.armed)
        ++counts.allocations;
}

inline void count_deallocation (void* p) noexcept
{
    // A free of null releases nothing, so it is not counted; this keeps allocations and
    // deallocations comparable.
    if (p != nullptr && counts.armed)
        ++counts.deallocations;
}

inline void count_wait() noexcept
{
    if (counts.armed)
        ++counts.waits;
}

/** The next definition of a function after this executable's, looked up once. */
template <typename Fn>
Fn next_definition (std::atomic<Fn>& cache, const char* name) noexcept
{
    // Acquire and release pair up so a cached pointer is seen whole. Two threads racing the first
    // lookup both store the same result.
    auto fn = cache.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        // RTLD_NEXT finds the definition that comes after this executable's in search order, which
        // is the one these replacements forward to.
        fn = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
        cache.store (fn, std::memory_order_release);
    }
    return fn;
}
} // namespace

#if KETTRIMA_COUNT_MALLOC
extern "C"
{
    // These are the C library's own allocator entry points. Calling them directly avoids any
    // symbol lookup from inside malloc and keeps the replacements from calling themselves.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);

    void* malloc (size_t size) noexcept
    {
        count_allocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        count_allocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        // Every realloc counts as one allocation, including a shrink or a call with a null
        // pointer.
        count_allocation();
        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        count_deallocation (p);
        __libc_free (p);
    }

    // A lock counts; one that finds the mutex taken counts as a wait too.
    int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
    {
        using Fn = int (*) (pthread_mutex_t*);
        static std::atomic<Fn> lock_fn { nullptr };
        static std::atomic<Fn> try_fn { nullptr };
        // The real lock is fetched whether or not the thread is armed, so an unarmed thread goes
        // straight to it.
        const auto lock = next_definition (lock_fn, "pthread_mutex_lock");
        if (counts.armed)
        {
            ++counts.mutex_locks;
            // A trylock that succeeds ends the call holding the mutex, counted only as a lock.
            // Otherwise it counts as a wait and then blocks in the real lock.
            if (next_definition (try_fn, "pthread_mutex_trylock") (mutex) == 0)
                return 0;
            ++counts.waits;
        }
        return lock (mutex);
    }

    int pthread_cond_wait (pthread_cond_t* cond, pthread_mutex_t* mutex) noexcept
    {
        using Fn = int (*) (pthread_cond_t*, pthread_mutex_t*);
        static std::atomic<Fn> fn { nullptr };
        // Every condition wait counts, whether or not it ends up blocking.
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

namespace
{
// Calls __libc_malloc rather than the replaced malloc, so one operator new counts once. Size 0
// becomes 1 so a zero-size new still returns a distinct non-null pointer.
inline void* raw_alloc (std::size_t size) noexcept { return __libc_malloc (size == 0 ? 1 : size); }
inline void raw_free (void* p) noexcept { __libc_free (p); }
} // namespace
#else
namespace
{
// In sanitizer builds malloc is not replaced, so std::malloc goes to the sanitizer's allocator and
// counts nothing.
inline void* raw_alloc (std::size_t size) noexcept { return std::malloc (size == 0 ? 1 : size); }
inline void raw_free (void* p) noexcept { std::free (p); }
} // namespace
#endif

namespace
{
// Failure throws bad_alloc; the nothrow forms below catch it and return null instead.
void* counted_new (std::size_t size)
{
    count_allocation();
    if (void* p = raw_alloc (size))
        return p;
    throw std::bad_alloc();
}

void* counted_new_aligned (std::size_t size, std::align_val_t alignment)
{
    count_allocation();
    // posix_memalign needs a power-of-two multiple of sizeof(void*). Example: an alignment of 4
    // becomes 8 on a 64-bit target.
    const auto align = (std::size_t) alignment < sizeof (void*) ? sizeof (void*) : (std::size_t) alignment;
    void* p = nullptr;
    if (posix_memalign (&p, align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

// Every delete form ends here, ignoring size and alignment, because raw_alloc and posix_memalign
// memory are both released by free.
void counted_delete (void* p) noexcept
{
    count_deallocation (p);
    raw_free (p);
}
} // namespace

// clang-format off
void* operator new (std::size_t size)                                                   { return counted_new (size); }
void* operator new[] (std::size_t size)                                                 { return counted_new (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                   { try { return counted_new (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                 { try { return counted_new (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                               { return counted_new_aligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                             { return counted_new_aligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { try { return counted_new_aligned (size, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { try { return counted_new_aligned (size, a); } catch (...) { return nullptr; } }

void operator delete (void* p) noexcept                                                 { counted_delete (p); }
void operator delete[] (void* p) noexcept                                               { counted_delete (p); }
void operator delete (void* p, std::size_t) noexcept                                    { counted_delete (p); }
void operator delete[] (void* p, std::size_t) noexcept                                  { counted_delete (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                          { counted_delete (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                        { counted_delete (p); }
void operator delete (void* p, std::align_val_t) noexcept                               { counted_delete (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                             { counted_delete (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept                  { counted_delete (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept                { counted_delete (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept        { counted_delete (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept      { counted_delete (p); }
// clang-format on

namespace ormo::test
{
// Zeroes and arms the counts at once. A second counter on the same thread restarts the figures of
// the first.
AllocationCounter::AllocationCounter()
{
    counts = Counts { true, 0, 0, 0, 0 };
}

AllocationCounter::~AllocationCounter()
{
    // Only disarms; the figures stay in the thread's Counts until the next counter is made.
    stop();
}

void AllocationCounter::stop()
{
    counts.armed = false;
}

int AllocationCounter::get_allocations() const
{
    return counts.allocations;
}

int AllocationCounter::get_deallocations() const
{
    return counts.deallocations;
}

int AllocationCounter::get_mutex_locks() const
{
    return counts.mutex_locks;
}

int AllocationCounter::get_waits() const
{
    return counts.waits;
}

bool AllocationCounter::sees_malloc_and_locks()
{
    // Fixed at compile time by the sanitizer check above.
    return KETTRIMA_COUNT_MALLOC != 0;
}
} // namespace ormo::test
