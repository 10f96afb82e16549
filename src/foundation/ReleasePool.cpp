#include "foundation/ReleasePool.h"

namespace ormo
{
ReleasePool::ReleasePool()
{
    startTimer (sweep_interval_ms);
}

ReleasePool::~ReleasePool()
{
    stopTimer();

    // The last share goes under the shared pointer's spin lock: destructors run here
    // must not publish again.
    juce::Array<std::shared_ptr<void>> entries;
    {
        const juce::ScopedLock sl (_lock);
        entries.swapWith (_entries);
    }
    entries.clear();
}

void ReleasePool::add_to_global (const std::shared_ptr<void>& object)
{
    juce::SharedResourcePointer<ReleasePool> pool;
    const juce::ScopedLock sl (pool->_lock);
    pool->_entries.add (object);
}

void ReleasePool::sweep()
{
    const juce::ScopedLock sl (_lock);
    for (int i = _entries.size(); --i >= 0;)
    {
        auto& entry = _entries.getReference (i);
        if (entry != nullptr && entry.use_count() > 1)
            continue;

        // Out of the array before the destructor runs: a destructor that publishes
        // again appends to this array, which must not be in the middle of a removal.
        auto last_reference = std::move (entry);
        _entries.remove (i);
        last_reference.reset();
    }
}

int ReleasePool::get_num_entries() const
{
    const juce::ScopedLock sl (_lock);
    return _entries.size();
}

void ReleasePool::timerCallback()
{
    sweep();
}
} // namespace ormo
