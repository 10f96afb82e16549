#include "foundation/MessageThreadJob.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

namespace ormo
{
namespace
{
    struct PendingJob
    {
        std::mutex mutex;
        bool claimed = false;
        std::function<void()> job;
        juce::WaitableEvent done { true };

        /** True when this caller may run the job. */
        bool claim()
        {
            const std::lock_guard<std::mutex> guard (mutex);
            if (claimed)
                return false;
            claimed = true;
            return true;
        }
    };
} // namespace

bool run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms)
{
    // A thread that holds the message-manager lock (the framework's VST3 client takes it
    // to release an instance) has the message thread parked: it runs the job itself.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && (mm->isThisTheMessageThread() || mm->currentThreadHasLockedMessageManager()))
    {
        job();
        return true;
    }

    auto pending = std::make_shared<PendingJob>();
    pending->job = std::move (job);

    const bool posted = mm != nullptr && juce::MessageManager::callAsync ([pending] {
        if (pending->claim())
        {
            pending->job();
            pending->done.signal();
        }
    });

    if (posted && pending->done.wait (timeout_ms))
        return true;

    if (pending->claim())
    {
        pending->job();
        return false;
    }

    // The message thread took it just now: wait for it to finish.
    pending->done.wait (-1);
    return true;
}
} // namespace ormo
