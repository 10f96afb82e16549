#include "foundation/MessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace ormo
{
namespace
{
    // The id is paired with the message manager it was remembered under, so that a
    // message manager built anew never inherits the thread of a former one.
    std::atomic<juce::Thread::ThreadID> remembered_thread { nullptr };
    std::atomic<juce::MessageManager*> remembered_manager { nullptr };
} // namespace

bool MessageThread::is_current() noexcept
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager != remembered_manager.load (std::memory_order_acquire))
        return false;
    const auto thread = remembered_thread.load (std::memory_order_acquire);
    return thread != nullptr && thread == juce::Thread::getCurrentThreadId();
}

bool MessageThread::check()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || ! manager->isThisTheMessageThread())
        return false;

    // The thread first, then the manager it belongs to: a reader that sees the new
    // manager also sees this thread.
    remembered_thread.store (juce::Thread::getCurrentThreadId(), std::memory_order_release);
    remembered_manager.store (manager, std::memory_order_release);
    return true;
}

bool MessageThread::may_act_for_it()
{
    if (check())
        return true;
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->currentThreadHasLockedMessageManager();
}

void MessageThread::forget() noexcept
{
    remembered_manager.store (nullptr, std::memory_order_release);
    remembered_thread.store (nullptr, std::memory_order_release);
}
} // namespace ormo
