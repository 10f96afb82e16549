#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

namespace ormo
{
/** Keeps a reference to every object handed to the audio thread and, once a second
    on the message thread, drops those nobody else holds any more, so their
    destructors never run on the audio thread.

    One per host process, reached through juce::SharedResourcePointer<ReleasePool>;
    holders keep it alive with a ReleasePool::Share. */
class ReleasePool : private juce::Timer
{
public:
    /** One share of the process's pool, as a processor holds it. The last share of the
        process destroys the pool under the framework's shared-resource spin lock; the
        entries it still held are released only once that lock was left, so that their
        destructors may publish again. Message thread. */
    class Share
    {
    public:
        Share();
        ~Share();

        Share (const Share&) = delete;
        Share& operator= (const Share&) = delete;

        ReleasePool* operator->() const noexcept { return &_pointer->get(); }
        ReleasePool& operator*() const noexcept { return _pointer->get(); }

    private:
        std::optional<juce::SharedResourcePointer<ReleasePool>> _pointer;
    };

    ReleasePool();
    ~ReleasePool() override;

    ReleasePool (const ReleasePool&) = delete;
    ReleasePool& operator= (const ReleasePool&) = delete;

    /** Adds one reference to the process's pool, creating the pool when none exists
        (and destroying it again before returning when nobody else holds it). Message thread. */
    static void add_to_global (const std::shared_ptr<void>& object);

    /** Drops every entry that is empty or held by the pool alone; the timer runs it
        each second. Message thread. */
    void sweep();

    int get_num_entries() const;

    /** Releases what pools destroyed by their last share left behind; every Share does
        it when it goes. Message thread, never under the shared-resource spin lock. */
    static void release_leftovers();

    static constexpr int sweep_interval_ms = 1000;

private:
    void timerCallback() override;

    juce::Array<std::shared_ptr<void>> _entries;
    juce::CriticalSection _lock;
};
} // namespace ormo
