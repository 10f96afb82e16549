#pragma once

#include <functional>

namespace ormo
{
/** Runs a job on the framework's message thread and waits until it has run. On the
    message thread itself it runs at once. When the message thread has not taken the
    job within the time-out (no message loop runs, or it is blocked), the job runs on
    the calling thread instead; it never runs twice. Returns whether it ran on the
    message thread. Not for the audio thread. */
bool run_on_message_thread_and_wait (std::function<void()> job, int timeout_ms);
} // namespace ormo
