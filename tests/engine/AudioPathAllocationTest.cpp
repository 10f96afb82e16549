#include "EngineTestSynth.h"

#include "support/AllocationCounter.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** The host blocks of one round: notes that start and end inside blocks, a note held
    across blocks, overlapping keys, a chord of 16 keys on several channels with the
    sustain pedal, a pitch wheel and a controller, and blocks longer than a sub-block. */
std::vector<juce::MidiBuffer> one_round()
{
    std::vector<juce::MidiBuffer> blocks (6);
    blocks[0].addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 5);
    blocks[1].addEvent (juce::MidiMessage::noteOff (1, 64), 30);
    blocks[3].addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 0);
    for (int key = 0; key < 16; ++key)
    {
        blocks[3].addEvent (juce::MidiMessage::noteOn (1 + key % 3, 40 + key, (juce::uint8) (60 + key)), 1 + key * 7);
        blocks[4].addEvent (juce::MidiMessage::noteOff (1 + key % 3, 40 + key), 500 - key * 9);
    }
    blocks[5].addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 50);
    blocks[0].addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 10);
    blocks[0].addEvent (juce::MidiMessage::noteOff (1, 60), 300);
    blocks[1].addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 90), 0);
    blocks[1].addEvent (juce::MidiMessage::pitchWheel (1, 9000), 77);
    blocks[2].addEvent (juce::MidiMessage::controllerEvent (1, 74, 20), 5);
    blocks[2].addEvent (juce::MidiMessage::noteOff (1, 62), 400);
    return blocks;
}

TEST (AudioPathAllocationTest, ProcessBlockAllocatesNothingAfterWarmUp)
{
    test::HostedProcessor<test::SynthModel> processor;
    auto& model = *processor.model;
    processor.prepareToPlay (48000.0, 600);
    model.add_main_envelope();
    auto source = model.add_journal_source();
    for (const auto& [key, param] : *model.param_registry->get_params())
        param->modulated_value.offset_computer.set_next (test::make_computer ({ { source, 0.5f } }));

    juce::AudioBuffer<float> buffer (2, 600);
    const auto round = one_round();
    auto run_round = [&] (int& allocations) {
        for (const auto& events : round)
        {
            auto midi = events; // copied before counting: the host owns its buffer
            test::AllocationCounter counter;
            processor.processBlock (buffer, midi);
            counter.stop();
            allocations += counter.get_allocations() + counter.get_deallocations();
        }
    };

    int warm_up = 0;
    for (int i = 0; i < 3; ++i)
        run_round (warm_up);

    int allocations = 0;
    for (int i = 0; i < 10; ++i)
        run_round (allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (model.voices[0]->rendered, 0);
    EXPECT_GT (source->synth_subblocks, 40);
}
} // namespace
} // namespace ormo
