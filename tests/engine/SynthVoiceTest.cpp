/*
 * Drives a test synth with 15 voices through a hosted processor prepared at 48 kHz with blocks of
 * up to 512 samples. The tests check voice numbering, note lifetime, voice limits, the order of
 * source and voice callbacks, per-note modulation snapshots, the aggregate refresh interval, MIDI
 * routing, rate changes and mono mode. Each test builds MIDI with note_ons or one_event and runs
 * one block through test::run_block. It then reads voice fields, the synth's counters or the event
 * journal, where journal sources and voices record each callback in order. Each test voice adds
 * 1.0 per rendered sample, so an output sample counts the voices sounding there.
 */
#include "EngineTestSynth.h"

#include "support/TestModSrc.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using test::EventJournal;
using J = EventJournal;

// This gives count consecutive notes from first_note, all with velocity 100 and all at one sample
// position. For example, note_ons (40, 16) gives notes 40 to 55.
juce::MidiBuffer note_ons (int first_note, int count, int position = 0, int channel = 1)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < count; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (channel, first_note + i, (juce::uint8) 100), position);
    return midi;
}

juce::MidiBuffer one_event (const juce::MidiMessage& m, int position = 0)
{
    juce::MidiBuffer midi;
    midi.addEvent (m, position);
    return midi;
}

struct SynthVoiceTest : ::testing::Test
{
    // Every test starts prepared at 48000 Hz. Preparing again at the same rate is checked to do
    // nothing.
    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    test::HostedProcessor<test::SynthModel> processor;
    test::SynthModel& model = *processor.model;
    test::TestSynth& synth = *model.synth;
    EventJournal& journal = model.journal;
};

TEST_F (SynthVoiceTest, VoicesAreNumberedInTheOrderTheyWereAdded)
{
    // The voice count, the voice list and the framework's voice count all agree on 15.
    ASSERT_EQ (synth.num_voices, 15);
    ASSERT_EQ (synth.voices.size(), 15);
    EXPECT_EQ (synth.getNumVoices(), 15);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ (synth.voices[i]->voice_id, i);
        EXPECT_EQ (synth.voices[i], model.voices[(size_t) i]);
        EXPECT_EQ (synth.voices[i]->sample_rate, 48000.0);
    }
    // last_pressure holds 17 entries, and last_timbre starts at 64 at index 16.
    EXPECT_EQ (synth.last_pressure.size(), 17);
    EXPECT_EQ (synth.last_timbre[16], 64);
}

TEST_F (SynthVoiceTest, WithoutAMainEnvelopeANoteEndsAfterItsFirstSubBlock)
{
    // In a 600-sample block, a voice without an envelope renders its first sub-block of 256
    // samples, then frees itself and drops the active count.
    test::run_block (processor, 600, note_ons (60, 1, 0));
    auto* voice = model.voices[0];
    EXPECT_EQ (voice->rendered, 256);
    EXPECT_FALSE (voice->isActive());
    EXPECT_EQ (voice->note_state.load(), Voice::note_free);
    EXPECT_EQ (synth.active_notes.load(), 0);
}

TEST_F (SynthVoiceTest, AMainEnvelopeInTheStripKeepsTheNoteAliveAlsoAfterItsNoteOff)
{
    model.add_main_envelope();
    const auto out = test::run_block (processor, 600, note_ons (60, 1, 0));
    auto* voice = model.voices[0];
    // The envelope keeps the voice rendering the whole 600-sample block, and a voice writes 1.0 at
    // the block's last sample.
    EXPECT_EQ (voice->rendered, 600);
    EXPECT_EQ (out.getSample (0, 599), 1.0f);
    EXPECT_EQ (voice->envelope.stage, AnalogADSR::attack);

    test::run_block (processor, 300, one_event (juce::MidiMessage::noteOff (1, 60), 10));
    EXPECT_TRUE (voice->isActive());
    EXPECT_EQ (voice->note_state.load(), Voice::note_released);
    EXPECT_EQ (voice->envelope.stage, AnalogADSR::release);
    // 600 samples from the first block plus the whole 300-sample block; the release stage keeps
    // rendering after the note-off.
    EXPECT_EQ (voice->rendered, 900);
    EXPECT_EQ (synth.active_notes.load(), 1);

    // Only the derived voice, or a stop, ends it.
    voice->_clear_crt_note();
    EXPECT_FALSE (voice->isActive());
    EXPECT_EQ (voice->envelope.stage, AnalogADSR::idle);
    EXPECT_EQ (synth.active_notes.load(), 0);

    // Without the envelope in the strip, the next note lasts one sub-block again.
    model.mod_strip_state->tree.removeAllChildren (nullptr);
    voice->rendered = 0;
    test::run_block (processor, 600, note_ons (64, 1, 0));
    EXPECT_EQ (voice->rendered, 256);
    EXPECT_EQ (synth.active_notes.load(), 0);
}

TEST_F (SynthVoiceTest, ASixteenthSimultaneousNoteIsNotPlayed)
{
    model.add_main_envelope();
    // This sends 16 notes, 40 to 55, to 15 voices. The output of 15.0 at sample 0 shows 15 voices
    // sounding, and each voice's note below 55 shows that note 55 was the one left unplayed.
    const auto out = test::run_block (processor, 256, note_ons (40, 16, 0));
    EXPECT_EQ (model.num_active_voices(), 15);
    EXPECT_EQ (synth.active_notes.load(), 15);
    EXPECT_EQ (out.getSample (0, 0), 15.0f);
    for (auto* v : model.voices)
        EXPECT_LT (v->getCurrentlyPlayingNote().initialNote, 55) << "voice " << v->voice_id << " took the sixteenth note";

    // Nothing was stolen: the first fifteen sound on.
    test::run_block (processor, 256, note_ons (90, 1, 0));
    EXPECT_EQ (model.num_active_voices(), 15);
    EXPECT_EQ (model.voices[0]->getCurrentlyPlayingNote().initialNote, 40);
}

TEST_F (SynthVoiceTest, ANoteStartTellsTheSourcesPreRollsAndRefreshesModulationTwice)
{
    auto source = model.add_journal_source();
    auto param = model.param_registry->get_params()->begin()->second;
    param->modulated_value.offset_computer.set_next (test::make_computer ({ { source, 1.0f } }));

    journal.clear();
    test::run_block (processor, 100, note_ons (60, 1, 0));
    // The sources get a note start and a pre-roll sub-block before voice_note_on. Then the synth
    // sub-block runs the voice's render. Without an envelope, the note clears inside that same
    // sub-block, before the synth sub-block ends.
    const std::vector<J::Kind> expected {
        J::src_note_started, J::src_subblock_start, J::src_subblock_end, J::voice_note_on,
        J::src_synth_subblock_start, J::src_subblock_start, J::voice_render, J::src_subblock_end,
        J::src_note_cleared, J::voice_note_cleared, J::src_synth_subblock_end,
    };
    EXPECT_EQ (journal.kinds(), expected);
    EXPECT_EQ (journal.events[1].value, 10);
    EXPECT_EQ (journal.events[2].value, 10);
    // Two refreshes at the start, one for the voice's first sub-block.
    EXPECT_EQ (source->value_reads, 3);
    EXPECT_FLOAT_EQ (param->modulated_value.get_voice_offset (0), 0.5f);
}

/** A source whose value is a base plus the offset it finds on a parameter for the voice. */
struct OffsetReadingSource : IModSrc
{
    OffsetReadingSource (const ModulatedValue& v, float b) : IModSrc ("offset reading", test::unused_synth()), read (v), base (b) {}
    float get_value (Voice* v) noexcept override { return base + read.get_voice_offset (v->voice_id); }
    juce::String get_type() override { return "TEST"; }

    // The ModulatedValue this source reads for each voice; it is held by reference, not owned.
    const ModulatedValue& read;
    const float base;
};

/** A source with a value of its own for every voice, that reads no offset. */
struct PerVoiceSource : IModSrc
{
    PerVoiceSource() : IModSrc ("per voice", test::unused_synth()) {}
    // Voice 0 gets 0.05 and voice 1 gets 0.1. value_reads_offsets returns false, since the value
    // ignores every offset.
    float get_value (Voice* v) noexcept override { return 0.05f * (float) (v->voice_id + 1); }
    bool value_reads_offsets() const noexcept override { return false; }
    juce::String get_type() override { return "TEST"; }
};

TEST_F (SynthVoiceTest, EveryNoteTakesTheModulationAsItIsWhenItStarts)
{
    const auto params = model.param_registry->get_params();
    ASSERT_GE (params->size(), 3u);
    auto it = params->begin();
    // The three parameters are the first three in the registry's map order.
    auto& shared = it->second->modulated_value;
    auto& per_voice = (++it)->second->modulated_value;
    auto& self_reading = (++it)->second->modulated_value;

    auto source = std::make_shared<test::TestModSrc> ("shared", 0.5f);
    const auto shared_computer = test::make_computer ({ { source, 0.5f } });
    // With the source at 0.5 and the depth at 0.5, both voices get 0.25.
    shared.offset_computer.set_next (shared_computer);
    per_voice.offset_computer.set_next (test::make_computer ({ { std::make_shared<PerVoiceSource>(), 1.0f } }));
    self_reading.offset_computer.set_next (test::make_computer ({ { std::make_shared<OffsetReadingSource> (self_reading, 0.25f), 1.0f } }));

    // Two notes in one block: the shared source gives both the same offset, the per-voice
    // source each its own. The source that reads its own offset sees the first refresh in
    // the second (0.25, then 0.5) and once more at the voice's first sub-block (0.75).
    test::run_block (processor, 64, note_ons (60, 2, 0));
    EXPECT_FLOAT_EQ (shared.get_voice_offset (0), 0.25f);
    EXPECT_FLOAT_EQ (shared.get_voice_offset (1), 0.25f);
    EXPECT_FLOAT_EQ (per_voice.get_voice_offset (0), 0.05f);
    EXPECT_FLOAT_EQ (per_voice.get_voice_offset (1), 0.1f);
    EXPECT_FLOAT_EQ (self_reading.get_voice_offset (0), 0.75f);
    ASSERT_EQ (model.num_active_voices(), 0); // without a main envelope a note lasts one sub-block

    // Between blocks the depth and the source's value change: the next notes start with
    // both, although their voices refresh nothing else before the block ends (their
    // countdowns run from the first block).
    shared_computer->depths[0]->set_value_01_wo_um (0.25f); // a depth of -0.5
    source->value = 0.75f;
    test::run_block (processor, 64, note_ons (70, 2, 0));
    // The depth of -0.5 times the new value of 0.75 gives -0.375 for both new notes.
    EXPECT_FLOAT_EQ (shared.get_voice_offset (0), -0.375f);
    EXPECT_FLOAT_EQ (shared.get_voice_offset (1), -0.375f);
    EXPECT_FLOAT_EQ (per_voice.get_voice_offset (1), 0.1f);
    // Voice 0 keeps 0.75 from the first block. The two start refreshes give 0.25 + 0.75 = 1.0,
    // then 0.25 + 1.0 = 1.25.
    EXPECT_FLOAT_EQ (self_reading.get_voice_offset (0), 1.25f);

    // A modulation taken away between blocks leaves 0 for the next note.
    shared.offset_computer.set_next (std::make_shared<ModValueOffsetComputer>());
    test::run_block (processor, 64, note_ons (80, 1, 0));
    // Only the new note on voice 0 takes the empty computer. Voice 1 was not restarted and keeps
    // -0.375.
    EXPECT_EQ (shared.get_voice_offset (0), 0.0f);
    EXPECT_FLOAT_EQ (shared.get_voice_offset (1), -0.375f);
}

TEST_F (SynthVoiceTest, ANoteOffWithoutTailOffClearsAtOnceAndASecondNoteOffDoesNothing)
{
    model.add_main_envelope();
    model.add_journal_source();
    test::run_block (processor, 64, note_ons (60, 1, 0));
    auto* voice = model.voices[0];
    ASSERT_EQ (synth.active_notes.load(), 1);

    journal.clear();
    // Without a tail-off the note clears at once. The journal shows the source cleared, then the
    // voice cleared, then the off-cleared hook, then the source stopped.
    voice->noteStopped (false);
    const std::vector<J::Kind> expected { J::src_note_cleared, J::voice_note_cleared, J::voice_note_off_cleared, J::src_note_stopped };
    EXPECT_EQ (journal.kinds(), expected);
    EXPECT_EQ (voice->note_state.load(), Voice::note_free);
    EXPECT_EQ (synth.active_notes.load(), 0);

    // A cleared voice has no valid note: clearing again changes nothing.
    journal.clear();
    // The voice has no valid note, so a second clear records nothing and the active count stays at
    // 0.
    voice->_clear_crt_note();
    EXPECT_EQ (journal.size, 0);
    EXPECT_EQ (synth.active_notes.load(), 0);

    test::run_block (processor, 64, note_ons (62, 1, 0));
    voice->noteStopped (true);
    journal.clear();
    // A second noteStopped with tail-off on a released voice records nothing, and the voice stays
    // released.
    voice->noteStopped (true);
    EXPECT_EQ (journal.size, 0);
    EXPECT_EQ (voice->note_state.load(), Voice::note_released);
}

TEST_F (SynthVoiceTest, AggregateModulationIsRecomputedAtTheFirstSubBlockAndThenEvery512Samples)
{
    auto source = model.add_journal_source();
    auto param = model.param_registry->get_params()->begin()->second;
    param->modulated_value.offset_computer.set_next (test::make_computer ({ { source, 1.0f } }));

    // The source's aggregate is the count of sub-blocks it has seen.
    std::vector<float> offsets;
    // Each 100-sample block is one sub-block for the source. The refresh at block 0 reads 1. After
    // that, the aggregate is only refreshed once more than 512 samples have passed since the last
    // refresh: 600 samples later, at block 6 (7) and block 12 (13).
    for (int block = 0; block < 13; ++block)
    {
        test::run_block (processor, 100);
        offsets.push_back (param->modulated_value.agg_offset.get());
    }
    const std::vector<float> expected { 1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 7, 13 };
    EXPECT_EQ (offsets, expected);
    EXPECT_EQ (model.mod_src_provider->sample_counter.get(), 1300);
}

TEST_F (SynthVoiceTest, OnlyThePitchWheelOfChannelOneReachesTheSources)
{
    auto source = model.add_journal_source();
    struct Case
    {
        int channel;
        int lsb;
        int msb;
        bool reaches;
        float bend;
    };
    // The expected bend is the 14-bit value / 8192 - 1. So 0 gives -1, 64 × 128 = 8192 gives 0,
    // and 16383 gives just under 1.
    for (const auto& c : { Case { 1, 0, 0, true, -1.0f }, Case { 1, 0, 64, true, 0.0f }, Case { 1, 127, 127, true, 16383.0f / 8192.0f - 1.0f },
                           Case { 2, 0, 0, false, 0.0f }, Case { 16, 127, 127, false, 0.0f } })
    {
        journal.clear();
        // The value 99 shows that a wheel on another channel leaves the source untouched.
        source->last_bend = 99.0f;
        const auto wheel = juce::MidiMessage::pitchWheel (c.channel, c.msb * 128 + c.lsb);
        test::run_block (processor, 32, one_event (wheel));
        EXPECT_EQ (journal.count (J::src_pitch_wheel), c.reaches ? 1 : 0) << "channel " << c.channel;
        EXPECT_FLOAT_EQ (source->last_bend, c.reaches ? c.bend : 99.0f);
    }
}

TEST_F (SynthVoiceTest, AControllerReachesEverySourceOnce)
{
    model.add_journal_source();
    model.add_journal_source();
    // The controller is on channel 3, yet it reaches both sources, once each. The last entry is
    // the synth sub-block end, so nothing follows the block's run.
    test::run_block (processor, 32, one_event (juce::MidiMessage::controllerEvent (3, 74, 90)));
    EXPECT_EQ (journal.count (J::src_controller), 2);
    EXPECT_EQ (journal.events[(size_t) journal.size - 1].kind, J::src_synth_subblock_end);
}

TEST_F (SynthVoiceTest, ANewRateStopsTheVoicesAndReachesHooksSourcesAndVoicesTheSameRateNothing)
{
    model.add_main_envelope();
    model.add_journal_source();
    test::run_block (processor, 64, note_ons (60, 2, 0));
    ASSERT_EQ (synth.active_notes.load(), 2);

    journal.clear();
    // Preparing again at the same rate records no journal events and adds no rate change beyond
    // 48000.
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (journal.size, 0);
    EXPECT_TRUE (synth.rate_changes.empty() || synth.rate_changes.back() == 48000.0);
    const auto changes = synth.rate_changes.size();

    // A new rate stops both notes. It reaches the synth's hook once, the sources once and each of
    // the 15 voices.
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (synth.active_notes.load(), 0);
    EXPECT_EQ (model.num_active_voices(), 0);
    EXPECT_EQ (synth.rate_changes.size(), changes + 1);
    EXPECT_EQ (journal.count (J::src_sample_rate), 1);
    EXPECT_EQ (journal.count (J::voice_rate), 15);
    EXPECT_EQ (synth.sample_rate, 96000.0);
    for (auto* v : model.voices)
        EXPECT_EQ (v->sample_rate, 96000.0);
}

TEST_F (SynthVoiceTest, MonoModeOffLeavesItsFieldsAlone)
{
    model.add_main_envelope();
    // Three notes and then a note-off for 61, while mono mode is off.
    test::run_block (processor, 64, note_ons (60, 3, 0));
    test::run_block (processor, 64, one_event (juce::MidiMessage::noteOff (1, 61)));
    const auto& mono = synth.mono_mode;
    // After all of that, every mono field still has the value it started with.
    EXPECT_FALSE (mono.enabled);
    EXPECT_EQ (mono.current_voice, -1);
    EXPECT_EQ (mono.last_voice, -1);
    EXPECT_EQ (mono.held_count, 0);
    EXPECT_FALSE (mono.held.contains (true));
    EXPECT_EQ (mono.current_pitch, 1.0);
}

TEST_F (SynthVoiceTest, MonoFallBackPicksTheNearestHeldPitch)
{
    model.add_main_envelope();
    auto& mono = synth.mono_mode;
    // Both flags are set directly on the synth before any note is played.
    mono.enabled = true;
    mono.legato = true;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 0);
    test::run_block (processor, 64, midi);
    // In legato mode all three notes go to voice 0. last_voice 2 is the third held note, 61.
    ASSERT_EQ (mono.held_count, 3);
    ASSERT_EQ (mono.last_voice, 2);
    ASSERT_EQ (mono.current_voice, 0);

    // Releasing 61 falls back to 60, one semitone away, rather than to 64, three away. last_voice
    // goes to 0 and held[2] clears.
    test::run_block (processor, 64, one_event (juce::MidiMessage::noteOff (1, 61)));
    EXPECT_EQ (mono.last_voice, 0);
    EXPECT_EQ (mono.held_count, 2);
    EXPECT_FALSE (mono.held[2]);
}
} // namespace
} // namespace ormo

namespace ormo
{
TEST_F (SynthVoiceTest, NotesStartOnTheirOwnSampleHoweverCloseTogether)
{
    model.add_main_envelope();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // A second note starts 10 samples into the same sub-block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), 10);
    const auto out = test::run_block (processor, 256, midi);

    // Each test voice adds 1.0 per rendered sample: one voice before sample 10, two from it.
    EXPECT_FLOAT_EQ (out.getSample (0, 9), 1.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 2.0f);
    // 256 - 10 = 246 rendered samples, so voice 1 starts exactly on sample 10 and not on a
    // sub-block boundary.
    EXPECT_EQ (model.voices[1]->rendered, 246);
}
} // namespace ormo
