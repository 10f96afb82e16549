#pragma once

#include <chrono>
#include <thread>

namespace ormo::test
{
/** Waits, without the message loop, for a condition that other threads bring about by
    themselves; the limit only turns a hang into a failure. Between two looks the thread
    yields, or sleeps `pause` when looking costs something. */
template <typename Condition>
bool eventually (Condition condition,
                 std::chrono::milliseconds limit = std::chrono::seconds (20),
                 std::chrono::milliseconds pause = std::chrono::milliseconds (0))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (pause.count() > 0)
            std::this_thread::sleep_for (pause);
        else
            std::this_thread::yield();
    }
    return true;
}
} // namespace ormo::test
