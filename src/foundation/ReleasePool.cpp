#include "foundation/ReleasePool.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace ormo
{
ReleasePool::PublisherId ReleasePool::new_publisher_id() noexcept
{
    static std::atomic<PublisherId> last { 0 };
    return ++last;
}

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
    juce::Array<Entry> entries;
    {
        const juce::ScopedLock sl (_lock);
        entries.swapWith (_entries);
    }
    auto& waiting = leftovers();
    const std::lock_guard<std::mutex> guard (waiting.mutex);
    for (auto& entry : entries)
        waiting.entries.push_back (std::move (entry.object));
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

void ReleasePool::add_to_global (const std::shared_ptr<void>& object, PublisherId publisher)
{
    Share pool;
    const juce::ScopedLock sl (pool->_lock);
    pool->_entries.add ({ object, publisher });
}

void ReleasePool::release_unused_of (PublisherId publisher)
{
    Share pool;
    pool->_release_unused_of (publisher);
}

void ReleasePool::_release_unused_of (PublisherId publisher)
{
    if (publisher == 0)
        return; // entries without a publisher are the timer's alone
    std::vector<std::shared_ptr<void>> unused;
    {
        const juce::ScopedLock sl (_lock);
        _entries.removeIf ([&] (Entry& entry) {
            if (entry.publisher != publisher || ! entry.is_unused())
                return false;
            unused.push_back (std::move (entry.object));
            return true;
        });
    }
    // Freed after the lock is left: the message thread's publications need not wait for
    // the destructors, and a destructor that publishes again takes the lock itself.
    unused.clear();
}

void ReleasePool::sweep()
{
    const juce::ScopedLock sl (_lock);
    for (int i = _entries.size(); --i >= 0;)
    {
        auto& entry = _entries.getReference (i);
        if (! entry.is_unused())
            continue;

        // Out of the array before the destructor runs: a destructor that publishes
        // again appends to this array, which must not be in the middle of a removal.
        auto last_reference = std::move (entry.object);
        _entries.remove (i);
        last_reference.reset();
    }
}

int ReleasePool::get_num_entries() const
{
    const juce::ScopedLock sl (_lock);
    return _entries.size();
}

int ReleasePool::get_num_entries_of (PublisherId publisher) const
{
    const juce::ScopedLock sl (_lock);
    int count = 0;
    for (const auto& entry : _entries)
        if (entry.publisher == publisher)
            ++count;
    return count;
}

void ReleasePool::timerCallback()
{
    sweep();
}
} // namespace ormo
