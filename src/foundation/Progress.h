#pragma once

#include <atomic>
#include <functional>

namespace ormo
{
/** What a long job running on a worker thread is given: where it reports how far it
    is (0 to 1), and the flag that asks it to stop. The job checks the flag between
    its steps and, when it is set, removes what it wrote and returns. */
struct Progress
{
    Progress() = default;
    explicit Progress (std::function<void (float)> callback) : on_progress (std::move (callback)) {}

    /** The job's thread; hands the fraction to the callback, when there is one. */
    void report (float fraction) const
    {
        if (on_progress)
            on_progress (fraction);
    }

    /** Any thread. */
    void cancel() noexcept { _cancelled.store (true); }
    bool is_cancelled() const noexcept { return _cancelled.load(); }

    std::function<void (float)> on_progress;

private:
    std::atomic<bool> _cancelled { false };
};
} // namespace ormo
