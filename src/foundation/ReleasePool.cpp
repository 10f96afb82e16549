#include "foundation/ReleasePool.h"

#include <mutex>
#include <vector>

namespace ormo
{
ReleasePool::ReleasePool()
{
    startTimer (sweep_interval_ms);
}

namespace
{
    /** Entries of pools that went with their last share, waiting to be released. Never
        destroyed: nothing may be released while the process's statics go. */
    struct Leftovers
    {
        std::mutex mutex;
        std::vector<std::shared_ptr<void>> entries;
    };

    Leftovers& leftovers()
    {
        static auto* instance = new Leftovers();
        return *instance;
    }
} // namespace

ReleasePool::Share::Share()
    : _pointer (std::in_place)
{
}

ReleasePool::Share::~Share()
{
    _pointer.reset();
    release_leftovers();
}

ReleasePool::~ReleasePool()
{
    stopTimer();

    // This runs under the shared-resource spin lock, which an entry's destructor that
    // publishes again would wait for forever: the entries are released after it.
    juce::Array<std::shared_ptr<void>> entries;
    {
        const juce::ScopedLock sl (_lock);
        entries.swapWith (_entries);
    }
    auto& waiting = leftovers();
    const std::lock_guard<std::mutex> guard (waiting.mutex);
    for (auto& entry : entries)
        waiting.entries.push_back (std::move (entry));
}

void ReleasePool::release_leftovers()
{
    for (;;)
    {
        std::vector<std::shared_ptr<void>> batch;
        {
            auto& waiting = leftovers();
            const std::lock_guard<std::mutex> guard (waiting.mutex);
            batch.swap (waiting.entries);
        }
        if (batch.empty())
            return;
        batch.clear(); // a destructor that publishes here starts a pool of its own
    }
}

void ReleasePool::add_to_global (const std::shared_ptr<void>& object)
{
    Share pool;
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
