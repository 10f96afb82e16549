#pragma once

#include "foundation/ReleasePool.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
/** Hands an immutable object from the message thread to the audio thread.

    The message thread publishes new objects (each also handed to the release pool,
    which later frees it on the message thread); the audio thread adopts the newest
    one whenever it gets the spin flag at the first try and otherwise keeps the one
    it has. Published objects are never changed: writers copy get_next(), change
    the copy and publish it. */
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
            ReleasePool::add_to_global (p);
        _next = p;
        _current = p;
    }

    /** Publishes a new object. Message thread only, one writer. */
    void set_next (const Ptr& p)
    {
        const juce::SpinLock::ScopedLockType sl (_flag);
        if (p != nullptr)
            ReleasePool::add_to_global (p);
        _next = p;
    }

    /** Audio thread: one try of the flag, never waits, allocates nothing and frees
        nothing (the pool holds every object the former current pointed to). */
    Ptr get_current() noexcept
    {
        if (_flag.tryEnter())
        {
            if (_next.get() != _current.get())
                _current = _next;
            _flag.exit();
        }
        return _current;
    }

    /** The newest published object. Message thread; waits for the flag. */
    Ptr get_next() const
    {
        const juce::SpinLock::ScopedLockType sl (_flag);
        return _next;
    }

private:
    friend struct RealTimePtrTestAccess;

    Ptr _current;
    Ptr _next;
    mutable juce::SpinLock _flag;
};
} // namespace ormo
