#pragma once

#include "foundation/ReleasePool.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace ormo
{
/** Hands an immutable object from the message thread to the audio thread.

    The message thread publishes new objects (each also handed to the release pool,
    which later frees it on the message thread); the audio thread adopts the newest
    one whenever it gets the spin flag at the first try and otherwise keeps the one
    it has. Published objects are never changed: writers copy get_next(), change
    the copy and publish it.

    While the host processes non-real-time, the processing thread may be the writer
    instead (the kick's render before notes start): it publishes, takes the newest
    object for certain (share_newest) and frees what nobody uses (release_unused).
    One writer at a time either way. */
template <typename T>
class RealTimePtr
{
public:
    using Ptr = std::shared_ptr<T>;

    RealTimePtr() = default;
    RealTimePtr (const RealTimePtr&) = delete;
    RealTimePtr& operator= (const RealTimePtr&) = delete;

    ~RealTimePtr()
    {
        _next.reset();
        _current.reset();
    }

    /** The owner's initial publication; sets what the audio thread reads as well.
        Message thread, before the audio thread reads this object. */
    void set_current_and_next (const Ptr& p)
    {
        const juce::SpinLock::ScopedLockType sl (_flag);
        if (p != nullptr)
            ReleasePool::add_to_global (p, _publisher);
        _next = p;
        _current = p;
        _next_raw.store (p.get(), std::memory_order_release);
    }

    /** Publishes a new object. One writer at a time: the message thread, or the
        processing thread while the host processes non-real-time; never a real-time thread. */
    void set_next (const Ptr& p)
    {
        const juce::SpinLock::ScopedLockType sl (_flag);
        if (p != nullptr)
            ReleasePool::add_to_global (p, _publisher);
        _next = p;
        _next_raw.store (p.get(), std::memory_order_release);
    }

    /** Audio thread: one try of the flag, never waits, allocates nothing and frees
        nothing (the pool holds every object the former current pointed to). */
    Ptr get_current() noexcept
    {
        _adopt_newest();
        return _current;
    }

    /** Audio thread: as get_current, without a shared copy. The object stays valid until
        the next get_current or get_current_raw, since only this thread changes current.
        Nothing is locked, counted or freed when nothing new was published. */
    T* get_current_raw() noexcept
    {
        _adopt_newest();
        return _current.get();
    }

    /** Audio thread: as get_current, into a pointer the caller keeps; the count changes
        only when it held another object. Frees nothing (the pool holds every object). */
    void share_current (Ptr& holder) noexcept
    {
        _adopt_newest();
        if (holder != _current)
            holder = _current;
    }

    /** As share_current, but waits for the flag, so the holder gets the newest object for
        certain. For the reader while the host processes non-real-time, never in real time.
        Frees nothing (the pool holds every object). */
    void share_newest (Ptr& holder) noexcept
    {
        if (_next_raw.load (std::memory_order_acquire) != _current.get())
        {
            const juce::SpinLock::ScopedLockType sl (_flag);
            if (_next.get() != _current.get())
                _current = _next;
        }
        if (holder != _current)
            holder = _current;
    }

    /** The newest published object. Any thread but a real-time one; waits for the flag. */
    Ptr get_next() const
    {
        const juce::SpinLock::ScopedLockType sl (_flag);
        return _next;
    }

    /** Frees, on the calling thread, the objects this hand-over published that nobody
        holds any more (neither current, nor next, nor a reader's holder). For the writer
        while the host processes non-real-time, where no message loop may run to sweep the
        pool; waits for the pool's lock and frees, so never on a real-time thread. */
    void release_unused() { ReleasePool::release_unused_of (_publisher); }

    /** The objects of this hand-over the release pool holds now. */
    int get_num_pooled() const
    {
        ReleasePool::Share pool;
        return pool->get_num_entries_of (_publisher);
    }

private:
    friend struct RealTimePtrTestAccess;

    void _adopt_newest() noexcept
    {
        // The flag is tried only when something newer was published.
        if (_next_raw.load (std::memory_order_acquire) == _current.get())
            return;
        if (_flag.tryEnter())
        {
            if (_next.get() != _current.get())
                _current = _next;
            _flag.exit();
        }
    }

    Ptr _current;
    Ptr _next;
    // Names this hand-over's objects in the pool; never used again by another one.
    const ReleasePool::PublisherId _publisher = ReleasePool::new_publisher_id();
    mutable juce::SpinLock _flag;
    std::atomic<T*> _next_raw { nullptr };
};
} // namespace ormo
