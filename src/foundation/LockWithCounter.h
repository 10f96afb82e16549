#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace ormo
{
/** The recursive state lock of one plug-in instance, with a count of its current
    holds. Never taken on the audio thread. */
class LockWithCounter
{
public:
    LockWithCounter() = default;
    LockWithCounter (const LockWithCounter&) = delete;
    LockWithCounter& operator= (const LockWithCounter&) = delete;

    void lock() const
    {
        _section.enter();
        ++_holders;
    }

    /** Takes the lock when it is free or already held by this thread; never waits. */
    bool try_lock() const
    {
        if (! _section.tryEnter())
            return false;
        ++_holders;
        return true;
    }

    void unlock() const
    {
        --_holders;
        _section.exit();
    }

    /** Holds in force right now, a recursive hold counting each time (diagnostics only). */
    int get_num_holders() const noexcept { return _holders.load(); }

    /** Holds the lock for its own lifetime, also when an exception leaves the scope. */
    class ScopedLock
    {
    public:
        explicit ScopedLock (const LockWithCounter& lock) : _lock (lock) { _lock.lock(); }
        ~ScopedLock() { _lock.unlock(); }

        ScopedLock (const ScopedLock&) = delete;
        ScopedLock& operator= (const ScopedLock&) = delete;

    private:
        const LockWithCounter& _lock;
    };

private:
    juce::CriticalSection _section;
    mutable std::atomic<juce::int32> _holders { 0 };
};
} // namespace ormo
