// The plug-in's process call, as the host's audio thread makes it, after warm-up:
// nothing allocated or freed, nothing waited for, while the plug-in re-renders its
// kick on its own message thread.

#include "support/AllocationCounter.h"
#include "HostedPlugin.h"

#include "support/TestEnvironment.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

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

    // One key at a time: the framework's MPE instrument allocates while two are down.
    struct Block
    {
        int size;
        int note_on_at;
        int note_off_at;
    };
    const Block round[] = { { 512, 17, -1 }, { 512, -1, -1 }, { 37, -1, 5 },   { 480, 0, -1 },    { 512, -1, 300 },
                            { 1, -1, -1 },   { 512, 511, -1 }, { 256, -1, 10 }, { 512, 100, 200 }, { 100, -1, -1 } };

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    int key = 60;
    float value = 0.2f;
    float loudest = 0.0f;

    auto run_round = [&] (bool counting, int& allocations, int& waits) {
        for (const auto& block : round)
        {
            buffer.setSize (2, block.size, false, false, true);
            buffer.clear();
            midi.clear();
            if (block.note_on_at >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 110), block.note_on_at);
            if (block.note_off_at >= 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, key++), block.note_off_at);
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
}
} // namespace ormo::test
