#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

namespace ormo
{
/** Keeps a reference to every object handed to the audio thread and, once a second
    on the message thread, drops those nobody else holds any more, so their
    destructors never run on the audio thread.

    While the host processes non-real-time, the thread that publishes a hand-over's
    objects may also drop that hand-over's unused ones itself (release_unused_of): a
    bounce that runs no message loop would otherwise keep every object it published.

    One per host process, reached through juce::SharedResourcePointer<ReleasePool>;
    holders keep it alive with a ReleasePool::Share. */
class ReleasePool : private juce::Timer
{
public:
    /** One share of the process's pool, as a processor holds it for its life and a
        publication for its own moment. The last share of the process destroys the pool
        under the framework's shared-resource spin lock; the entries it still held are
        released only once that lock was left, so that their destructors may publish
        again. Any thread that may publish or release (the message thread, the host's
        thread that builds or removes an instance, the processing thread while the host
        processes non-real-time); never a real-time thread. */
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

    /** Names the hand-over that published an entry; 0 for none. */
    using PublisherId = juce::uint64;

    /** A name no other publisher of the process ever has. Any thread. */
    static PublisherId new_publisher_id() noexcept;

    ReleasePool();
    ~ReleasePool() override;

    ReleasePool (const ReleasePool&) = delete;
    ReleasePool& operator= (const ReleasePool&) = delete;

    /** Adds one reference to the process's pool, creating the pool when none exists
        (and destroying it again before returning when nobody else holds it). The
        publisher is the hand-over that published the object, for release_unused_of.
        The thread that publishes: the message thread, or the processing thread while
        the host processes non-real-time; never a real-time thread. */
    static void add_to_global (const std::shared_ptr<void>& object, PublisherId publisher = 0);

    /** Drops, on the calling thread, the process pool's entries of one publisher that
        are empty or held by the pool alone; their destructors run here, after the
        pool's lock is left. For the processing thread while the host processes
        non-real-time (it waits for the lock and frees), never for a real-time thread. */
    static void release_unused_of (PublisherId publisher);

    /** Drops every entry that is empty or held by the pool alone; the timer runs it
        each second. Message thread. */
    void sweep();

    int get_num_entries() const;

    /** The entries one publisher has in the pool now. */
    int get_num_entries_of (PublisherId publisher) const;

    /** Releases what pools destroyed by their last share left behind; every Share does
        it when it goes. Message thread, never under the shared-resource spin lock. */
    static void release_leftovers();

    static constexpr int sweep_interval_ms = 1000;

private:
    struct Entry
    {
        std::shared_ptr<void> object;
        PublisherId publisher = 0;

        /** Empty, or held by the pool alone: nobody can reach it any more. */
        bool is_unused() const noexcept { return object == nullptr || object.use_count() <= 1; }
    };

    void timerCallback() override;
    void _release_unused_of (PublisherId publisher);

    juce::Array<Entry> _entries;
    juce::CriticalSection _lock;
};
} // namespace ormo
