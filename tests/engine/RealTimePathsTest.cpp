/*
 * Checks that the audio-thread paths of the parameter registry and the modulation source provider
 * neither allocate, free nor lock, and that they keep the objects they already adopted while the
 * writer side holds every flag. The fixture builds a registry for four voices and a provider with
 * two test sources. computer() wraps those sources into an offset computer. on_audio_thread runs a
 * lambda on a fresh thread and joins it. Each test publishes new computers or sources first, runs
 * the audio paths on their own thread, and only then reads the counters and offsets that thread
 * captured.
 */
#include "engine/ModSrcProvider.h"
#include "state/HostParameter.h"
#include "state/ID.h"
#include "state/VTHelpers.h"
#include "support/AllocationCounter.h"
#include "support/RealTimePtrTestAccess.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace ormo;

namespace
{
// These rows give the parameter ids "rt_host" and "rt_rate", which the tests below look up in the
// registry.
const ParamDescription rt_host_row ("rt_host", "RT", "RT Host", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription rt_rate_row ("rt_rate", "Rate", "Rate", -1, false, false, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");

// This count is given to the registry. The audio loop below runs to num_voices + 2, so two voice
// indices lie past it.
constexpr int num_voices = 4;

/** One instance's registry and provider with live sources whose computers aim at
    a host parameter and at a source parameter. */
struct RealTimeTest : ::testing::Test
{
    test::StateFixture f { 1, test::StateFixture::WithRegistry { num_voices } };
    ModSrcProvider provider { 1 };
    // The second argument is the source's value, so an offset here is 0.5 times the first depth
    // plus 0.25 times the second.
    std::shared_ptr<test::TestModSrc> first = std::make_shared<test::TestModSrc> ("first", 0.5f);
    std::shared_ptr<test::TestModSrc> second = std::make_shared<test::TestModSrc> ("second", 0.25f);

    void SetUp() override
    {
        provider.add_mod_src (first);
        provider.add_mod_src (second);
    }

    // For example, computer (1, -1) gives 0.5 - 0.25 = 0.25, and computer (0.5, 0.5) gives 0.25 +
    // 0.125 = 0.375, which are the offsets the tests expect.
    std::shared_ptr<ModValueOffsetComputer> computer (float depth_1, float depth_2)
    {
        return test::make_computer ({ { first, depth_1 }, { second, depth_2 } });
    }

    /** Runs fn on a thread of its own, as the audio thread would. */
    template <typename Fn>
    static void on_audio_thread (Fn&& fn)
    {
        // The thread is joined before returning, so references captured by the lambda stay valid
        // and whatever it wrote is visible to the caller.
        std::thread (std::forward<Fn> (fn)).join();
    }
};
} // namespace

TEST (AllocationCounter, SeesAllocationsReleasesAndLocksOfItsOwnThreadOnly)
{
    int allocations = 0, deallocations = 0, locks = 0;
    {
        test::AllocationCounter counter;
        auto p = std::make_shared<int> (1);
        p.reset();
        juce::Array<int> grown;
        grown.add (1);
        juce::CriticalSection section;
        section.enter();
        section.exit();
        // This allocation and release happen on a different thread while the counter is still
        // running.
        std::thread ([] { auto elsewhere = std::make_unique<int> (2); }).join();
        // The counter is stopped before its values are read, so these reads and the assertions
        // below are not counted.
        counter.stop();
        allocations = counter.get_allocations();
        deallocations = counter.get_deallocations();
        locks = counter.get_mutex_locks();
    }
    // Without malloc and lock hooks, only operator new and delete are seen. The array storage and
    // the critical section are then not certain to show, so only one allocation is required and
    // locks are not checked.
    if (test::AllocationCounter::sees_malloc_and_locks())
    {
        EXPECT_GE (allocations, 2); // the shared int and the array's storage, plus the thread's own
        EXPECT_GE (locks, 1);
    }
    else
    {
        EXPECT_GE (allocations, 1);
    }
    EXPECT_GE (deallocations, 1);
}

TEST_F (RealTimeTest, AudioThreadPathsNeitherAllocateNorLockNorFree)
{
    auto host = f.param_registry->get_param ("rt_host");
    ASSERT_NE (host, nullptr);
    // The cast reaches the HostParameter, whose parameterValueChanged and _on_value01_changed are
    // used below.
    auto* host_value = dynamic_cast<HostParameter*> (host->float_value.get());
    ASSERT_NE (host_value, nullptr);

    // A source tree in the state gives a parameter of its own.
    struct Strip : TheState::Part
    {
        Strip() : TheState::Part (ID::MOD_SRC_TREE) {}
        juce::ValueTree get_value_tree() const override { return tree; }
        bool sanitize (juce::ValueTree) override { return true; }
        juce::ValueTree tree { VTHelpers::make_unique_value_tree (ID::MOD_SRC_TREE) };
    } strip;
    f.state->attach_part (&strip);
    auto source_tree = VTHelpers::make_unique_value_tree ("TEST_SRC");
    PluginParam::add_param (source_tree, "rt_rate");
    strip.tree.appendChild (source_tree, nullptr);
    auto rate = f.param_registry->get_param (source_tree, "rt_rate");
    ASSERT_NE (rate, nullptr);

    // Everything is freshly published, so the audio thread adopts new objects in the run.
    host->modulated_value.offset_computer.set_next (computer (1.0f, -1.0f));
    rate->modulated_value.offset_computer.set_next (computer (0.5f, 0.5f));
    // Adding a third source republishes the provider's list. The counted run must adopt that list,
    // and the subblock_starts check below proves it did.
    auto third = std::make_shared<test::TestModSrc> ("third", 1.0f);
    provider.add_mod_src (third);

    // The -1 starting values make the checks fail if the lambda never wrote them.
    int allocations = -1, deallocations = -1, locks = -1;
    on_audio_thread ([&] {
        test::AllocationCounter counter;
        auto& registry = *f.param_registry;
        // The synth countdown is read first, so this first run refreshes the aggregate offsets;
        // agg_offset is expected to hold 0.25 afterwards.
        if (registry.AT_count_down_synth (64))
            registry.AT_update_all_aggregate_offsets();
        for (int voice = 0; voice < num_voices + 2; ++voice)
        {
            provider.on_render_subblock_start (test::fake_voice (voice), 64);
            if (registry.AT_count_down_voice (voice, 64))
                registry.AT_force_update_all_modulated_params (test::fake_voice (voice), voice);
            provider.on_render_subblock_end (test::fake_voice (voice), 64);
            provider.on_note_stopped (test::fake_voice (voice));
        }
        // Advancing the sample counter is part of the counted work. It is checked to read 64
        // afterwards.
        provider.sample_counter.fetch_add (64);
        // The value change is made inside the counted run. Its notification is only seen later,
        // through the message loop below.
        host_value->parameterValueChanged (0, 0.75f); // host automation arriving here
        counter.stop();
        allocations = counter.get_allocations();
        deallocations = counter.get_deallocations();
        locks = counter.get_mutex_locks();
    });

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (deallocations, 0);
    EXPECT_EQ (locks, 0);

    // The run did its work.
    EXPECT_EQ (third->subblock_starts, num_voices + 2);
    EXPECT_EQ (first->note_stopped, num_voices + 2);
    // 0.5 × 1 + 0.25 × -1 = 0.25.
    EXPECT_FLOAT_EQ (host->modulated_value.agg_offset.get(), 0.25f);
    for (int voice = 0; voice < num_voices; ++voice)
    {
        EXPECT_FLOAT_EQ (host->modulated_value.get_voice_offset (voice), 0.25f);
        // The rate parameter's computer gives 0.5 × 0.5 + 0.25 × 0.5 = 0.375 for every voice.
        EXPECT_FLOAT_EQ (rate->modulated_value.get_voice_offset (voice), 0.375f);
    }
    EXPECT_EQ (provider.sample_counter.get(), 64);

    Receiver r;
    int delivered = 0;
    host_value->_on_value01_changed.connect (&r, [&] (float) { ++delivered; });
    // The change made on the audio thread is delivered to a listener through the message loop,
    // without having been counted as an allocation there.
    ASSERT_TRUE (test::run_message_loop_until ([&] { return delivered > 0; }));
    // The skip comes after the functional checks so those still run. Under a sanitizer, the zero
    // counts above cover new and delete only.
    if (! test::AllocationCounter::sees_malloc_and_locks())
        GTEST_SKIP() << "under a sanitizer the counter sees operator new and delete only: malloc and locks went uncounted";
}

TEST_F (RealTimeTest, AudioThreadKeepsWhatItHasWhileTheWriterHoldsTheFlags)
{
    auto host = f.param_registry->get_param ("rt_host");
    auto& computer_slot = host->modulated_value.offset_computer;
    // computer (1, 0) gives 0.5 × 1 = 0.5, which the first run adopts.
    computer_slot.set_next (computer (1.0f, 0.0f));
    on_audio_thread ([&] {
        f.param_registry->AT_force_update_all_modulated_params (test::fake_voice (0), 0);
        provider.on_note_stopped (test::fake_voice (0));
    });
    ASSERT_FLOAT_EQ (host->modulated_value.get_voice_offset (0), 0.5f);
    ASSERT_EQ (first->note_stopped, 1);

    // New objects are published, but the writer side still holds every flag.
    computer_slot.set_next (computer (-1.0f, 0.0f));
    auto late = std::make_shared<test::TestModSrc> ("late");
    provider.add_mod_src (late);
    // Entering every flag makes the writer side look busy on the registry map, the parameter list,
    // the computer slot and the source list at once.
    auto& map_flag = RealTimePtrTestAccess::flag (f.param_registry->params);
    auto& param_list_flag = RealTimePtrTestAccess::flag (f.param_registry->param_list);
    auto& computer_flag = RealTimePtrTestAccess::flag (computer_slot);
    auto& list_flag = RealTimePtrTestAccess::flag (provider.mod_srcs);
    map_flag.enter();
    param_list_flag.enter();
    computer_flag.enter();
    list_flag.enter();
    // The run goes on a separate thread, so a path that waits on a flag shows up as a timeout
    // instead of hanging this thread.
    auto run = std::async (std::launch::async, [&] {
        f.param_registry->AT_force_update_all_modulated_params (test::fake_voice (0), 0);
        provider.on_note_stopped (test::fake_voice (0));
    });
    const bool returned = run.wait_for (std::chrono::seconds (10)) == std::future_status::ready;
    // The flags are released before the ASSERT. If the assertion returned while the flags were
    // still held, the std::async future's destructor would wait on a run blocked forever.
    list_flag.exit();
    computer_flag.exit();
    param_list_flag.exit();
    map_flag.exit();

    ASSERT_TRUE (returned) << "an audio-thread path waited for a flag";
    EXPECT_FLOAT_EQ (host->modulated_value.get_voice_offset (0), 0.5f) << "the former computer";
    EXPECT_EQ (late->note_stopped, 0) << "the former list";

    // With the flags free again, the next run adopts the new computer (-0.5) and the list that
    // includes the late source.
    on_audio_thread ([&] {
        f.param_registry->AT_force_update_all_modulated_params (test::fake_voice (0), 0);
        provider.on_note_stopped (test::fake_voice (0));
    });
    EXPECT_FLOAT_EQ (host->modulated_value.get_voice_offset (0), -0.5f);
    EXPECT_EQ (late->note_stopped, 1);
}
