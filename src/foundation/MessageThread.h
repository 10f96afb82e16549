#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** "Am I on the message thread?", answered the same way everywhere.

    The framework's own test takes a mutex, so the id of the message thread is kept
    here as well: `is_current` compares against it with one atomic load and is the
    answer for the audio thread and any code that may run there. `check` asks the
    framework and remembers its answer; `refresh`, called from a message-thread timer
    tick, keeps the remembered id in step when the framework moves the message thread
    (a host's wrapper can make its own UI thread the message thread).

    Without a message manager there is no message thread: every thread answers false. */
class MessageThread
{
public:
    MessageThread() = delete;

    /** True on the remembered message thread. Any thread, the audio thread included:
        no lock, no allocation, no system call. False until the message thread was
        remembered once (the processor and the state do it when they are built). */
    static bool is_current() noexcept;

    /** The framework's answer for the calling thread; a yes is remembered. Takes the
        framework's mutex: never on the audio thread. */
    static bool check();

    /** For a message-thread timer tick: remembers the framework's message thread when
        it is the calling thread. Cheap (one uncontended mutex, one atomic store);
        never on the audio thread. */
    static void refresh() { check(); }

    /** True when the calling thread may do the message thread's work right now: it is
        the message thread, or it holds the message-manager lock (which parks the
        message thread). Never on the audio thread. */
    static bool may_act_for_it();

    /** Forgets the remembered thread (tests that build and drop message managers). */
    static void forget() noexcept;
};
} // namespace ormo
