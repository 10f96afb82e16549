#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace ormo
{
/** Keeps a reference to every object handed to the audio thread and, once a second
    on the message thread, drops those nobody else holds any more, so their
    destructors never run on the audio thread.

    One per host process, reached only through juce::SharedResourcePointer<ReleasePool>. */
class ReleasePool : private juce::Timer
{
public:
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

    static constexpr int sweep_interval_ms = 1000;

private:
    void timerCallback() override;

    juce::Array<std::shared_ptr<void>> _entries;
    juce::CriticalSection _lock;
};
} // namespace ormo
