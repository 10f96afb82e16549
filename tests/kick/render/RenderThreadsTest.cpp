#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"
#include "kick/render/KickRender.h"
#include "kick/render/RenderWorkers.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace ormo::test
{
namespace
{
    /** The names of the process's threads as the system lists them. */
    juce::StringArray process_thread_names()
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
            names.add (entry.getFile().getChildFile ("comm").loadFileAsString().trim());
        return names;
    }

    int num_process_threads() { return process_thread_names().size(); }

    int num_render_threads()
    {
        int n = 0;
        for (const auto& name : process_thread_names())
            n += name == "Kettrima render" ? 1 : 0;
        return n;
    }

    /** Polls for a count that threads reach by themselves: a new thread names itself once
        it runs, and a joined one may stay listed for a moment after its join returned. */
    template <typename Condition>
    bool settles_to (Condition condition)
    {
        return eventually (condition, std::chrono::seconds (10), std::chrono::milliseconds (1));
    }

    struct Instance
    {
        std::unique_ptr<KickProcessor> processor = std::make_unique<KickProcessor>();
        VornSynth& synth = *processor->model->synth;
    };
} // namespace

TEST (RenderThreads, EightInstancesHoldThePoolsThreadsOnlyUntilTheLastOneGoesAndRenderAtOnceAsAlone)
{
    const auto pool_size = RenderWorkers::default_num_workers();

    // A first instance starts whatever the framework keeps for the whole process (its
    // timer thread); its render starts the pool, and its going ends it again.
    {
        Instance first;
        first.processor->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (settles_to ([&] { return num_render_threads() == pool_size; }));
    }
    ASSERT_TRUE (settles_to ([] { return num_render_threads() == 0; })) << "the last user going ends the threads";
    const auto before = num_process_threads();

    // Eight instances, each with a layer of its own, each rendered at once by the host's
    // prepare step on this thread.
    constexpr int num_instances = 8;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::shared_ptr<RenderedKick>> alone;

    for (int i = 0; i < num_instances; ++i)
    {
        instances.push_back (std::make_unique<Instance>());
        auto& instance = *instances.back();
        const auto hz = 45.0f + 7.0f * (float) i;
        const auto wav = write_wav ("instance_" + juce::String (i) + ".wav", 44100.0, 30000, { [hz] (int j) {
                                        return 0.8f * std::exp (-(float) j / 9000.0f) * std::sin (6.2831853f * hz * (float) j / 44100.0f);
                                    } });
        instance.processor->model->wave_states[1]->_set_new_wave (wav.getFullPathName(), instance.processor->model->undo_manager, false);
        instance.processor->prepareToPlay (48000.0, 512);
        instance.synth.needs_update = false;
        alone.push_back (instance.synth.get_newest_kick());
        ASSERT_GT (alone.back()->samples.size(), 48000);
    }

    float peak = 0.0f;
    for (auto x : alone[3]->samples)
        peak = std::max (peak, std::abs (x));
    EXPECT_GT (peak, 0.01f) << "the layers sound";

    EXPECT_EQ (num_process_threads(), before + pool_size) << "no instance holds threads of its own";
    EXPECT_TRUE (settles_to ([&] { return num_render_threads() == pool_size; }));

    // All render again at once, each on a thread of its own, as a host bouncing several
    // tracks offline would have them: each kick is the one it rendered alone.
    std::atomic<int> ready { 0 };
    std::vector<std::thread> hosts;
    for (auto& instance : instances)
    {
        instance->synth.needs_update = true;
        hosts.emplace_back ([&ready, &synth = instance->synth] {
            ++ready;
            while (ready.load() < num_instances)
                std::this_thread::yield();
            synth.update_now();
        });
    }
    for (auto& host : hosts)
        host.join();

    for (int i = 0; i < num_instances; ++i)
    {
        const auto kick = instances[(size_t) i]->synth.get_newest_kick();
        ASSERT_NE (kick, alone[(size_t) i]) << "rendered anew";
        ASSERT_EQ (kick->samples.size(), alone[(size_t) i]->samples.size());
        EXPECT_EQ (std::memcmp (kick->samples.begin(), alone[(size_t) i]->samples.begin(), sizeof (float) * (size_t) kick->samples.size()), 0)
            << "instance " << i;
    }
    EXPECT_TRUE (settles_to ([&] { return num_process_threads() == before + pool_size; })) << "the hosts' threads are gone";

    // The last one going ends the pool's threads; the next first render starts them again.
    instances.clear();
    EXPECT_TRUE (settles_to ([&] { return num_render_threads() == 0 && num_process_threads() == before; }))
        << num_render_threads() << " render threads, " << num_process_threads() - before << " more threads than before";

    KickRender render;
    render.render_rate = 44100.0;
    render.render();
    EXPECT_TRUE (settles_to ([&] { return num_render_threads() == pool_size; }));
    EXPECT_EQ (render.get_last_num_threads(), 1 + pool_size);
}
} // namespace ormo::test
