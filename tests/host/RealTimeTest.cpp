// The plug-in's process call, as the host's audio thread makes it, after warm-up:
// nothing allocated or freed, nothing waited for, while the plug-in re-renders its
// kick on its own message thread.

#include "support/AllocationCounter.h"
#include "HostedPlugin.h"

#include "support/TestEnvironment.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <vector>

namespace ormo::test
{
TEST (RealTime, CounterSeesWhatThePluginDoesOnTheCallingThread)
{
    if (! AllocationCounter::sees_malloc_and_locks())
        GTEST_SKIP() << "a sanitizer's allocator takes the place of the counting functions";

    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    auto* component = plugin.component();
    ASSERT_NE (component, nullptr);

    // A block the plug-in refuses: it reads it into memory and logs why, under its log's lock.
    char junk[64] = "not a state";
    Steinberg::MemoryStream stream (junk, (Steinberg::TSize) sizeof (junk));

    AllocationCounter counter;
    component->setState (&stream);
    counter.stop();

    EXPECT_GT (counter.get_allocations(), 0);
    EXPECT_GT (counter.get_mutex_locks(), 0);
}

TEST (RealTime, ProcessNeitherAllocatesNorWaitsAfterWarmUp)
{
    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    plugin.prepare (48000.0, 512);
    ASSERT_GE (last_non_zero (plugin.play_note_until (24000, [] (const auto& out) { return last_non_zero (out, 0) >= 0; }), 0), 0);

    // Every change of a rendered parameter makes the plug-in render anew on its
    // message thread while the blocks run here.
    auto* pitch = plugin.find_parameter ("Pitch");
    ASSERT_NE (pitch, nullptr);

    // Keys held across blocks and overlapping, a chord of 16 struck at once and one
    // spread over a block, notes that start and end inside one block.
    struct Event
    {
        int position;
        bool on;
        int key;
    };
    struct Block
    {
        int size;
        std::vector<Event> events;
    };
    std::vector<Block> round = { { 512, { { 17, true, 60 } } },
                                 { 512, { { 3, true, 62 }, { 400, false, 60 } } },
                                 { 37, { { 5, true, 64 }, { 30, false, 62 } } },
                                 { 480, { { 0, false, 64 } } },
                                 { 512, {} },
                                 { 1, { { 0, true, 66 } } },
                                 { 512, { { 511, false, 66 } } },
                                 { 256, {} },
                                 { 512, {} },
                                 { 100, {} } };
    for (int key = 0; key < 16; ++key)
    {
        round[4].events.push_back ({ 0, true, 40 + key });
        round[7].events.push_back ({ 10 + key * 15, false, 40 + key });
        round[8].events.push_back ({ key * 31, true, 70 + key });
        round[9].events.push_back ({ 99 - key * 6, false, 70 + key });
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    float value = 0.2f;
    float loudest = 0.0f;

    auto run_round = [&] (bool counting, int& allocations, int& waits) {
        for (const auto& block : round)
        {
            buffer.setSize (2, block.size, false, false, true);
            buffer.clear();
            midi.clear();
            for (const auto& e : block.events)
                midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.key, (juce::uint8) 110) : juce::MidiMessage::noteOff (1, e.key), e.position);
            value = value > 0.7f ? 0.2f : value + 0.05f;
            pitch->setValue (value);

            {
                AllocationCounter counter;
                plugin.process (buffer, midi);
                counter.stop();
                if (counting)
                {
                    allocations += counter.get_allocations() + counter.get_deallocations();
                    waits += counter.get_waits();
                }
            }

            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, block.size));
            run_message_loop_for (1);
        }
    };

    int ignored_allocations = 0, ignored_waits = 0;
    for (int i = 0; i < 3; ++i)
        run_round (false, ignored_allocations, ignored_waits);

    int allocations = 0, waits = 0;
    for (int i = 0; i < 30; ++i)
        run_round (true, allocations, waits);

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (waits, 0);
    EXPECT_GT (loudest, 0.0f);
    if (! AllocationCounter::sees_malloc_and_locks())
        GTEST_SKIP() << "under a sanitizer the counter sees operator new and delete only: malloc, locks and waits went uncounted";
}
} // namespace ormo::test
