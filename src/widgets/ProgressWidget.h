#pragma once

#include "foundation/Progress.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <utility>

namespace ormo
{
/** The part of every progress window that does not depend on the task's result: the
    framework's thread-with-progress-window dressed in the named colours and placed
    over the upper part of a component, run without a modal loop of its own.

    `launch` starts the worker and shows the window; the caller goes on in its
    callback, on the message thread, once the worker has ended. CANCEL asks the task
    to stop through its `Progress` and hides the window at once; the worker is never
    ended by force: the callback comes when the task has returned. (The framework's
    own launch polls with a timer that kills a worker outliving the cancel time-out,
    even while it writes files, and that timer cannot be replaced; so the window is
    launched here with a poll of its own.) Destroying the window cancels a running
    task and waits for it. */
class ProgressWindow : public juce::ThreadWithProgressWindow
{
public:
    /** Called once the worker has ended; false after a cancel. */
    using Done = std::function<void (bool finished)>;

    ProgressWindow (const juce::String& title, juce::Component* centre_around);
    ~ProgressWindow() override;

    /** Starts the worker and shows the window; message thread. False while a task runs
        and once one was cancelled. */
    bool launch (Done on_done);

    /** As the CANCEL button: asks the task to stop and hides the window. */
    void cancel();

    bool is_running() const { return _running; }

    /** Where the window's centre goes: the middle of the component, a quarter of its
        height below its top, on the screen. */
    static juce::Point<int> centre_for (const juce::Component& centre_around);

    static constexpr int cancel_time_out_ms = 10000;
    static inline const juce::String cancel_text { "CANCEL" };

protected:
    /** The task's thread: reports go to the window's bar. */
    Progress _progress;

    /** Cancels and waits until the worker has returned; the most derived destructor
        calls it before the task's members go. */
    void _stop_and_wait();

    void threadComplete (bool cancelled) override;

private:
    /** Every 100 ms while the worker runs. */
    void _poll();
    void _apply_colours();

    struct Poll : juce::Timer
    {
        explicit Poll (ProgressWindow& owner) : window (owner) {}
        void timerCallback() override { window._poll(); }
        ProgressWindow& window;
    };

    Poll _poll_timer { *this };

    /** The task's last report, handed to the bar by the poll. */
    std::atomic<float> _reported { 0.0f };

    Done _on_done;
    bool _running = false;
    bool _cancel_seen = false;
};

/** A progress window running one task that returns an R, handed to the caller after
    a normal end (`_result`; a default R after a cancel or without a task). */
template <typename R>
class ProgressWidget : public ProgressWindow
{
public:
    using Task = std::function<R (Progress&)>;

    ProgressWidget (const juce::String& title, Task task, juce::Component* centre_around)
        : ProgressWindow (title, centre_around), _task (std::move (task))
    {
    }

    ~ProgressWidget() override { _stop_and_wait(); }

    /** A cancelled task's result is dropped: the caller sees no file and no text. */
    void threadComplete (bool cancelled) override
    {
        if (cancelled)
            _result = R {};
        ProgressWindow::threadComplete (cancelled);
    }

    /** The worker thread. */
    void run() override
    {
        if (_task)
            _result = _task (_progress);
    }

    /** Read on the message thread once the callback reported a normal end. */
    R _result {};
    Task _task;
};
} // namespace ormo
