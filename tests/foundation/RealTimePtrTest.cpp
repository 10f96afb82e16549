/*
 * Tests RealTimePtr, a hand-over where a writer publishes with set_next and readers adopt the
 * newest object. Replaced objects go into a ReleasePool, whose sweep frees the ones only the pool
 * holds. Real-time reads never wait for the flag and keep the older object while it is held, while
 * share_newest waits for it. release_unused lets an offline writer free its own unused entries on
 * its own thread. Also tested: how the pool's lifetime follows its shares, and LockWithCounter's
 * holder count. Probe records in Destructions the thread that destroyed it, so tests can check
 * both when and where objects die.
 */
#include "foundation/LockWithCounter.h"
#include "foundation/RealTimePtr.h"
#include "support/RealTimePtrTestAccess.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>
#include <thread>

using namespace ormo;

namespace
{
/** Records which thread destroyed which probe. */
struct Destructions
{
    // Guards by_id, written by whichever thread destroys a probe while the test thread reads it.
    std::mutex mutex;
    std::map<int, std::thread::id> by_id;

    bool destroyed (int id)
    {
        const std::lock_guard<std::mutex> l (mutex);
        return by_id.count (id) > 0;
    }

    // Returns a copy under the lock, so callers can iterate without holding it.
    std::map<int, std::thread::id> snapshot()
    {
        const std::lock_guard<std::mutex> l (mutex);
        return by_id;
    }
};

struct Probe
{
    Probe (int i, Destructions& d) : id (i), destructions (d) {}
    ~Probe()
    {
        // Probes may die on the message thread during a sweep while the test thread reads, so the
        // entry is written under the lock.
        const std::lock_guard<std::mutex> l (destructions.mutex);
        destructions.by_id[id] = std::this_thread::get_id();
    }

    const int id;
    Destructions& destructions;
};

/** Holds a share of the pool the way a processor does. */
class HandOver : public ::testing::Test
{
protected:
    std::shared_ptr<Probe> probe (int id) { return std::make_shared<Probe> (id, destructions); }

    Destructions destructions;
    ReleasePool::Share pool; // its last share releases what the pool held while `destructions` lives
    // Declared after pool, so it is destroyed before it.
    RealTimePtr<Probe> ptr;
};
} // namespace

TEST_F (HandOver, ReplacedObjectsDieOnTheMessageThreadAtASweepNeverOnTheReader)
{
    // Current and next start as probe 0, so the reader below never finds an empty pointer.
    ptr.set_current_and_next (probe (0));
    constexpr int last = 20;

    std::atomic<bool> stop { false }, saw_empty { false }, went_back { false };
    std::atomic<int> seen { 0 };
    // Spins on get_current, noting any empty read and any id lower than the last one seen.
    std::thread reader ([&] {
        while (! stop)
        {
            const auto p = ptr.get_current();
            if (p == nullptr)
                saw_empty = true;
            else
            {
                went_back = went_back || p->id < seen;
                seen = p->id;
            }
        }
    });
    const auto reader_id = reader.get_id();

    for (int id = 1; id <= last; ++id)
    {
        ptr.set_next (probe (id));
        // Dispatching lets the reader catch up and gives the pool's sweep a chance to run on this
        // thread.
        ASSERT_TRUE (test::run_message_loop_until ([&] { return seen == id; })) << id;
    }
    stop = true;
    reader.join();

    EXPECT_FALSE (saw_empty);
    EXPECT_FALSE (went_back);
    // Probes 0 to 19 must be freed within four sweep intervals; 20 stays current.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return destructions.snapshot().size() == (size_t) last; },
                                               4 * ReleasePool::sweep_interval_ms));
    for (const auto& [id, thread] : destructions.snapshot())
    {
        EXPECT_LT (id, last);
        // Every probe dies on the test thread, which is the message thread, and never on the
        // reader.
        EXPECT_EQ (thread, std::this_thread::get_id()) << "probe " << id;
        EXPECT_NE (thread, reader_id) << "probe " << id;
    }
    EXPECT_EQ (ptr.get_current()->id, last);
}

TEST_F (HandOver, ReadsSkipIntermediatePublicationsAndTheSweepFreesWhatNobodyHolds)
{
    ptr.set_current_and_next (probe (0));
    EXPECT_EQ (ptr.get_current()->id, 0);

    ptr.set_next (probe (1));
    ptr.set_next (probe (2));
    // Two publications before any read: get_next already gives 2.
    EXPECT_EQ (ptr.get_next()->id, 2);
    EXPECT_FALSE (destructions.destroyed (1)) << "the pool holds what left next";

    // The read jumps from 0 to 2, skipping 1; both stay in the pool until a sweep.
    EXPECT_EQ (ptr.get_current()->id, 2);
    EXPECT_FALSE (destructions.destroyed (0)) << "the pool holds what left current";

    pool->sweep();
    EXPECT_TRUE (destructions.destroyed (0));
    EXPECT_TRUE (destructions.destroyed (1));
    EXPECT_FALSE (destructions.destroyed (2));
    EXPECT_EQ (pool->get_num_entries(), 1);
}

TEST_F (HandOver, AHolderKeepsAnOldObjectAliveUntilTheFirstSweepAfterItLetGo)
{
    ptr.set_current_and_next (probe (0));
    // Held the way a voice holds an object it started with.
    auto voice_kick = ptr.get_current();
    ptr.set_next (probe (1));
    EXPECT_EQ (ptr.get_current()->id, 1);

    pool->sweep();
    // Two sweeps leave probe 0 alive while the holder keeps it.
    pool->sweep();
    EXPECT_FALSE (destructions.destroyed (0));

    voice_kick.reset();
    // Letting go frees nothing by itself; the next sweep frees it, on the sweeping thread.
    EXPECT_FALSE (destructions.destroyed (0));
    pool->sweep();
    EXPECT_TRUE (destructions.destroyed (0));
}

TEST_F (HandOver, GetCurrentNeverWaitsWhileAnotherThreadHoldsTheFlag)
{
    ptr.set_current_and_next (probe (0));
    ptr.set_next (probe (1));

    auto& flag = RealTimePtrTestAccess::flag (ptr);
    // The test holds the flag, as a writer would, while another thread reads.
    flag.enter();
    auto read = std::async (std::launch::async, [this] { return ptr.get_current()->id; });
    const bool returned = read.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    flag.exit();

    ASSERT_TRUE (returned) << "get_current waited for the flag";
    // The read returned at once with the object it had, and the next read after the flag is free
    // adopts 1.
    EXPECT_EQ (read.get(), 0) << "without the flag the former object is used";
    EXPECT_EQ (std::async (std::launch::async, [this] { return ptr.get_current()->id; }).get(), 1);
}

TEST_F (HandOver, ReadThatFindsNothingNewChangesNoReferenceCount)
{
    auto first = probe (0);
    ptr.set_current_and_next (first);
    // The count once ptr holds its own shares; a read with nothing new adds only the returned
    // copy.
    const auto held = first.use_count();
    {
        const auto copy = ptr.get_current();
        EXPECT_EQ (first.use_count(), held + 1);
    }
    EXPECT_EQ (first.use_count(), held);
}

TEST_F (HandOver, RawReadAdoptsTheNewestLikeACopyAndTakesNothing)
{
    auto first = probe (0);
    ptr.set_current_and_next (first);
    const auto held = first.use_count();
    // A raw read hands out a plain pointer and takes no share.
    EXPECT_EQ (ptr.get_current_raw()->id, 0);
    EXPECT_EQ (first.use_count(), held);

    ptr.set_next (probe (1));
    ptr.set_next (probe (2));
    // Like get_current, the raw read skips 1 and adopts the newest, 2.
    EXPECT_EQ (ptr.get_current_raw()->id, 2);
    EXPECT_EQ (ptr.get_current()->id, 2);

    // Something new, but the flag is held elsewhere: the raw read keeps what it has.
    ptr.set_next (probe (3));
    auto& flag = RealTimePtrTestAccess::flag (ptr);
    flag.enter();
    // With the flag held elsewhere the raw read keeps 2, and adopts 3 once it is free.
    const auto while_held = std::async (std::launch::async, [this] { return ptr.get_current_raw()->id; }).get();
    flag.exit();
    EXPECT_EQ (while_held, 2);
    EXPECT_EQ (ptr.get_current_raw()->id, 3);
}

TEST_F (HandOver, ASharedHolderFollowsTheNewestAndCountsOnlyWhenItChanges)
{
    auto first = probe (0);
    ptr.set_current_and_next (first);
    std::shared_ptr<Probe> holder;
    // share_current fills the holder; with nothing new it leaves the holder as it is.
    ptr.share_current (holder);
    ASSERT_EQ (holder, first);
    const auto held = first.use_count();

    // Nothing new: the holder keeps its share, and no count moves.
    ptr.share_current (holder);
    EXPECT_EQ (first.use_count(), held);

    // Something new: the holder takes it and lets the old one go.
    auto second = probe (1);
    ptr.set_next (second);
    ptr.share_current (holder);
    EXPECT_EQ (holder, second);

    // The flag held elsewhere: the holder keeps what it has, as a copy would.
    ptr.set_next (probe (2));
    auto& flag = RealTimePtrTestAccess::flag (ptr);
    flag.enter();
    // The flag is held elsewhere, so the holder keeps 1.
    std::async (std::launch::async, [this, &holder] { ptr.share_current (holder); }).get();
    flag.exit();
    EXPECT_EQ (holder->id, 1);
    ptr.share_current (holder);
    EXPECT_EQ (holder->id, 2);
}

TEST_F (HandOver, TheOfflineReaderWaitsForTheFlagAndTakesTheNewestForCertain)
{
    ptr.set_current_and_next (probe (0));
    std::shared_ptr<Probe> holder;
    ptr.share_newest (holder);
    EXPECT_EQ (holder->id, 0);

    // A writer holds the flag: the reader waits for it instead of keeping the older object.
    ptr.set_next (probe (1));
    auto& flag = RealTimePtrTestAccess::flag (ptr);
    flag.enter();
    auto read = std::async (std::launch::async, [this, &holder] { ptr.share_newest (holder); });
    // A time-out after 200 ms shows the call was still waiting for the flag.
    const bool waited = read.wait_for (std::chrono::milliseconds (200)) == std::future_status::timeout;
    flag.exit();
    read.get();
    EXPECT_TRUE (waited) << "share_newest returned while the flag was held";
    EXPECT_EQ (holder->id, 1);
    // The writer's publication is what both readers now see.
    EXPECT_EQ (ptr.get_current()->id, 1) << "the real-time reader goes on from the same object";

    // Nothing new: the holder keeps its share without taking the flag.
    const auto held = holder.use_count();
    flag.enter();
    auto again = std::async (std::launch::async, [this, &holder] { ptr.share_newest (holder); });
    const bool returned = again.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    flag.exit();
    again.get();
    EXPECT_TRUE (returned) << "share_newest waited although nothing new was published";
    EXPECT_EQ (holder.use_count(), held);
}

TEST_F (HandOver, TheOfflineWriterFreesWhatNobodyHoldsOfItsOwnOnItsThreadAndNothingElse)
{
    // An offline writer publishes on its own thread; objects of another hand-over and an
    // untagged entry sit in the same pool.
    RealTimePtr<Probe> other;
    // A second hand-over shares the global pool; reading 101 leaves 100 held only there.
    other.set_current_and_next (probe (100));
    other.set_next (probe (101));
    other.get_current(); // 100 is held by the pool alone now
    // An untagged entry that belongs to no hand-over.
    ReleasePool::add_to_global (probe (200));

    std::shared_ptr<Probe> voice; // a reader that keeps the object it started with
    std::thread::id writer;
    std::thread offline ([&] {
        writer = std::this_thread::get_id();
        ptr.set_current_and_next (probe (0));
        ptr.share_newest (voice);
        for (int id = 1; id <= 4; ++id)
            ptr.set_next (probe (id));
        // The reader moves to 4, so 0 to 3 are held by nobody but the pool.
        ptr.share_newest (voice); // the reader moves on to 4; 0 to 3 are nobody's now
        ptr.set_next (probe (5));  // next, not yet taken by any reader
        // One pooled entry per probe published here, 0 to 5.
        EXPECT_EQ (ptr.get_num_pooled(), 6);
        // Frees only this hand-over's unused entries, on the calling thread.
        ptr.release_unused();
    });
    offline.join();

    const auto by = destructions.snapshot();
    for (int id = 0; id <= 3; ++id)
    {
        ASSERT_TRUE (by.count (id)) << id << " is freed";
        EXPECT_EQ (by.at (id), writer) << id << " is freed on the writer's thread";
    }
    EXPECT_FALSE (destructions.destroyed (4)) << "the reader's and current";
    EXPECT_FALSE (destructions.destroyed (5)) << "the next";
    EXPECT_FALSE (destructions.destroyed (100)) << "another hand-over's object waits for the sweep";
    EXPECT_FALSE (destructions.destroyed (200)) << "an entry of no hand-over waits for the sweep";
    // 4 and 5 remain, and the other hand-over's two entries are untouched.
    EXPECT_EQ (ptr.get_num_pooled(), 2);
    EXPECT_EQ (other.get_num_pooled(), 2);

    // Once the reader lets go and a newer object is taken, the writer frees 4 as well.
    ptr.share_newest (voice);
    ptr.release_unused();
    EXPECT_TRUE (destructions.destroyed (4));
    EXPECT_EQ (ptr.get_num_pooled(), 1);
}

TEST (ReleasePool, WithoutAnyHolderAddCreatesAndDestroysThePool)
{
    Destructions destructions;
    auto object = std::make_shared<Probe> (7, destructions);
    ReleasePool::add_to_global (object);
    // With no share alive, the pool was made for this call and went again, so only the test holds
    // the object.
    EXPECT_EQ (object.use_count(), 1) << "the pool went and released its reference";

    juce::SharedResourcePointer<ReleasePool> fresh;
    // The next pointer makes a fresh pool that starts empty.
    EXPECT_EQ (fresh->get_num_entries(), 0);
}

TEST (ReleasePool, LastShareReleasesEverythingAndTheNextPoolStartsEmpty)
{
    Destructions destructions;
    auto kept = std::make_shared<Probe> (1, destructions);
    {
        ReleasePool::Share pool;
        ReleasePool::add_to_global (std::make_shared<Probe> (0, destructions));
        ReleasePool::add_to_global (kept);
        // A null entry counts like any other until a sweep removes it.
        ReleasePool::add_to_global (nullptr);
        EXPECT_EQ (pool->get_num_entries(), 3);

        pool->sweep();
        EXPECT_EQ (pool->get_num_entries(), 1) << "empty entries and objects only the pool held go";
        EXPECT_TRUE (destructions.destroyed (0));
        // Held by the test and the pool.
        EXPECT_EQ (kept.use_count(), 2);
    }
    // The last share released the pool's reference without destroying what the test still holds.
    EXPECT_EQ (kept.use_count(), 1);
    EXPECT_FALSE (destructions.destroyed (1));

    juce::SharedResourcePointer<ReleasePool> next;
    EXPECT_EQ (next->get_num_entries(), 0);
}

TEST (ReleasePool, DestructorThatPublishesDuringASweepIsSafe)
{
    // Its destructor publishes again, so a sweep must take new entries while it is freeing old
    // ones.
    struct Republisher
    {
        explicit Republisher (std::shared_ptr<Probe> s) : successor (std::move (s)) {}
        ~Republisher() { ReleasePool::add_to_global (successor); }
        std::shared_ptr<Probe> successor;
    };

    Destructions destructions;
    juce::SharedResourcePointer<ReleasePool> pool;
    constexpr int count = 64;
    for (int i = 0; i < count; ++i)
        ReleasePool::add_to_global (std::make_shared<Republisher> (std::make_shared<Probe> (i, destructions)));

    pool->sweep();
    // The first sweep frees the 64 wrappers and leaves their 64 probes; the second frees those
    // probes.
    EXPECT_EQ (pool->get_num_entries(), count) << "each destructor handed its successor over";
    EXPECT_TRUE (destructions.snapshot().empty());

    pool->sweep();
    EXPECT_EQ (pool->get_num_entries(), 0);
    EXPECT_EQ (destructions.snapshot().size(), (size_t) count);
}

TEST (ReleasePool, TheLastShareGoesEvenWhenEntriesPublishAgainAsTheyGo)
{
    struct Republisher
    {
        explicit Republisher (std::shared_ptr<Probe> s) : successor (std::move (s)) {}
        ~Republisher() { ReleasePool::add_to_global (successor); }
        std::shared_ptr<Probe> successor;
    };

    // The last share goes on a thread of its own, so that a hang shows as a failure.
    auto tear_down = [] (auto make_share, int first_id, Destructions& destructions) {
        auto share = make_share();
        {
            const juce::SharedResourcePointer<ReleasePool> look;
            // Two references: the share just made and this look.
            EXPECT_EQ (look.getReferenceCount(), 2) << "no other share lives in this test";
        }
        constexpr int count = 16;
        for (int i = 0; i < count; ++i)
            ReleasePool::add_to_global (std::make_shared<Republisher> (std::make_shared<Probe> (first_id + i, destructions)));

        auto done = std::make_shared<std::promise<void>>();
        auto finished = done->get_future();
        std::thread last ([share = std::move (share), done]() mutable {
            share.reset();
            done->set_value();
        });
        const bool in_time = finished.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
        if (in_time)
            last.join();
        else
            last.detach();
        return in_time;
    };

    Destructions destructions;
    ASSERT_TRUE (tear_down ([] { return std::make_unique<ReleasePool::Share>(); }, 0, destructions));
    // The pool's end freed every wrapper and every probe each one republished.
    EXPECT_EQ (destructions.snapshot().size(), 16u) << "every entry and what it published went with the pool";

    // A bare framework pointer as the last share: nothing hangs, and the next share
    // that goes releases what it left.
    ASSERT_TRUE (tear_down ([] { return std::make_unique<juce::SharedResourcePointer<ReleasePool>>(); }, 100, destructions));
    // This call makes and drops a share, which releases what the bare pointer left behind,
    // bringing the count to 32.
    ReleasePool::add_to_global (nullptr);
    EXPECT_EQ (destructions.snapshot().size(), 32u);
}

TEST (LockWithCounter, CountsHoldsAndReleasesOnEveryWayOut)
{
    LockWithCounter lock;
    {
        LockWithCounter::ScopedLock outer (lock);
        // Taking the lock twice on one thread counts two holders.
        LockWithCounter::ScopedLock inner (lock);
        EXPECT_EQ (lock.get_num_holders(), 2);
    }
    EXPECT_EQ (lock.get_num_holders(), 0);

    // Leaving the scope by an exception still releases the hold.
    EXPECT_THROW (
        {
            LockWithCounter::ScopedLock guard (lock);
            throw std::runtime_error ("leaves the block");
        },
        std::runtime_error);
    EXPECT_EQ (lock.get_num_holders(), 0);

    // Taken on another thread, so a hold that was never released shows as a time-out.
    auto taken = std::async (std::launch::async, [&] {
        LockWithCounter::ScopedLock guard (lock);
        return lock.get_num_holders();
    });
    ASSERT_EQ (taken.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "lock was left held";
    EXPECT_EQ (taken.get(), 1);
}

TEST (LockWithCounter, ExcludesOtherThreads)
{
    LockWithCounter lock;
    long long counter = 0;
    constexpr int rounds = 50000;
    const auto work = [&] {
        for (int i = 0; i < rounds; ++i)
        {
            LockWithCounter::ScopedLock guard (lock);
            // Not atomic: only the lock keeps the total at twice the rounds.
            counter = counter + 1;
        }
    };
    std::thread a (work), b (work);
    a.join();
    b.join();
    EXPECT_EQ (counter, 2LL * rounds);
    EXPECT_EQ (lock.get_num_holders(), 0);
}
