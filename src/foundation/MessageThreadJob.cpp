/*
 * Runs a job on the message thread and waits, with the calling thread as fallback. Both sides
 * share one PendingJob through a shared_ptr: whichever calls take first runs or drops the job, so
 * it runs at most once, and done lets the caller wait for the message thread's run.
 */
#include "foundation/MessageThreadJob.h"

#include "foundation/MessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace ormo
{
namespace
{
    struct PendingJob
    {
        std::function<void()> job;
        std::atomic<bool> taken { false };
        // Manual-reset event, so a later wait after the signal still returns at once.
        juce::WaitableEvent done { true };

        /** True for the one side that may run the job. */
        bool take() noexcept { return ! taken.exchange (true); }
    };
} // namespace

JobOutcome run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms, IfNotTaken if_not_taken)
{
    return run_on_message_thread_and_wait (std::move (job), timeout_ms, [if_not_taken] { return if_not_taken; });
}

JobOutcome run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms, const std::function<IfNotTaken()>& decide_at_timeout)
{
    if (MessageThread::may_act_for_it())
    {
        job();
        return JobOutcome::ran_on_message_thread;
    }

    // Shared with the posted lambda, so the state outlives this call when the job is left posted
    // or the wait times out.
    auto pending = std::make_shared<PendingJob>();
    pending->job = std::move (job);

    const bool posted = juce::MessageManager::getInstanceWithoutCreating() != nullptr
                        && juce::MessageManager::callAsync ([pending] {
                               if (! pending->take())
                                   return;
                               pending->job();
                               pending->job = nullptr; // what it holds goes on the message thread
                               pending->done.signal();
                           });

    if (posted && pending->done.wait (timeout_ms))
        return JobOutcome::ran_on_message_thread;

    const auto if_not_taken = decide_at_timeout();

    if (posted && if_not_taken == IfNotTaken::leave_posted)
        return JobOutcome::left_for_message_thread;

    // Fails only when the message thread took the job after the wait ended; it then finishes the
    // job and signals done.
    if (pending->take())
    {
        if (posted && if_not_taken == IfNotTaken::drop)
        {
            pending->job = nullptr;
            return JobOutcome::dropped;
        }
        pending->job();
        return JobOutcome::ran_on_calling_thread;
    }

    // The message thread took it just now: wait for it to finish.
    pending->done.wait (-1);
    return JobOutcome::ran_on_message_thread;
}
} // namespace ormo
