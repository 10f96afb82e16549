#pragma once

#include <functional>

namespace ormo
{
/** What became of a job handed to run_on_message_thread_and_wait. */
enum class JobOutcome
{
    ran_on_message_thread,    ///< on the message thread, or at once on a thread that may act for it
    ran_on_calling_thread,    ///< no message thread took it: no message manager, posting failed, or the time-out with `run_here`
    left_for_message_thread,  ///< the time-out with `leave_posted`: it runs later on the message thread, or never
    dropped                   ///< the time-out with `drop`: it never runs
};

/** What a caller wants when the message thread has not taken the job within its time-out. */
enum class IfNotTaken
{
    run_here,     ///< the calling thread runs it itself
    leave_posted, ///< the job stays posted; the caller goes on without it
    drop          ///< the job will not run; when the message thread took it just then, the caller waits for it
};

/** "Post to the message thread and wait": runs a job on the framework's message thread
    and waits, at most `timeout_ms`, until it has run. On the message thread itself, or
    on a thread that holds the message-manager lock (the message thread is parked then),
    it runs at once. Whatever happens, the job runs at most once: the side that takes it
    first runs it (or drops it), the other one finds it taken. With `run_here` and `drop`
    the job is done with when this returns, so it may refer to the caller's locals.
    Not for the audio thread. */
JobOutcome run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms, IfNotTaken if_not_taken);

/** As above, with what to do at the time-out decided then, not when the job is handed
    over: what the caller's choice depends on may have changed during the wait. The
    decision runs on the calling thread, before anything else happens to the job. */
JobOutcome run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms, const std::function<IfNotTaken()>& decide_at_timeout);
} // namespace ormo
