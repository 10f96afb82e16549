#include "kick/KickModelFixture.h"

#include <algorithm>

namespace ormo::test
{
namespace
{
struct VoiceTest : KickModel
{
    float gain = 0.0f;

    void SetUp() override
    {
        prepare (44100.0);
        set_ranged ("master_gain", 1.0f);
        gain = ranged ("master_gain");
    }

    /** Notes on channel 1 at the given positions, one note number each. */
    static juce::MidiBuffer notes_at (std::initializer_list<int> positions)
    {
        juce::MidiBuffer midi;
        int note = 60;
        for (const int p : positions)
            midi.addEvent (juce::MidiMessage::noteOn (1, note++, (juce::uint8) 127), p);
        return midi;
    }

    /** The factor of a voice k samples into its fade: 1, 0.98, ... for 50 samples, then 0. */
    static float fade (int k) { return k < 0 ? 1.0f : (k < 50 ? 1.0f - 0.02f * (float) k : 0.0f); }
};

TEST_F (VoiceTest, ANewNoteFadesTheOtherVoiceOutWithin50Samples)
{
    publish_kick (std::vector<float> (5000, 1.0f));
    const auto out = play (200, notes_at ({ 0, 10 }));

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (out[(size_t) i], gain) << i;
    for (int k = 0; k < 50; ++k)
        EXPECT_NEAR (out[(size_t) (10 + k)], gain * (1.0f + fade (k)), 1e-5f) << "fade sample " << k;
    // From the 51st sample of the fade only the new note sounds, at its own level.
    for (int i = 60; i < 200; ++i)
        EXPECT_EQ (out[(size_t) i], gain) << i;
    EXPECT_EQ (num_sounding_voices(), 1);
}

TEST_F (VoiceTest, EverySampleOfTheKickComesInOrderWhateverTheHostBlocks)
{
    // A kick of distinct samples, so that a sample read from the wrong place shows.
    std::vector<float> kick (300);
    for (size_t j = 0; j < kick.size(); ++j)
        kick[j] = 0.001f * (float) (j + 1);
    publish_kick (kick);

    // The first voice plays from 0 and fades from 40 (the second note), the second plays
    // the whole kick but its last sample, whether the host's blocks split the notes or not.
    for (const int block : { 1000, 37, 5 })
    {
        processor->reset();
        std::vector<float> out;

        for (int start = 0; start < 1000; start += block)
        {
            juce::MidiBuffer midi;
            for (const auto& [position, note] : { std::pair { 0, 60 }, std::pair { 40, 61 } })
                if (position >= start && position < start + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), position - start);

            const auto part = play (std::min (block, 1000 - start), midi);
            out.insert (out.end(), part.begin(), part.end());
        }

        for (int i = 0; i < 1000; ++i)
        {
            const auto first = i < 300 - 1 ? kick[(size_t) i] * fade (i - 40) : 0.0f;
            const auto second = i >= 40 && i - 40 < 300 - 1 ? kick[(size_t) (i - 40)] : 0.0f;
            ASSERT_NEAR (out[(size_t) i], gain * (first + second), 1e-6f) << "blocks of " << block << ", sample " << i;
        }
        EXPECT_EQ (num_sounding_voices(), 0);
    }
}

TEST_F (VoiceTest, OneSampleSubBlocksMixBitForBitAsLongOnes)
{
    // Distinct samples and a velocity below full, so that a factor taken in another order
    // or a sample from the wrong place changes the result.
    std::vector<float> kick (300);
    for (size_t j = 0; j < kick.size(); ++j)
        kick[j] = 0.3f + 0.0007f * (float) j;
    publish_kick (kick);
    set_ranged ("velocity_on", 1.0f);

    // The first note fades from 40 to its end, the second plays to the kick's last sample;
    // in blocks of one sample every sub-block is one sample long.
    auto render = [&] (int block) {
        processor->reset();
        std::vector<float> out;
        for (int start = 0; start < 400; start += block)
        {
            juce::MidiBuffer midi;
            for (const auto& [position, note] : { std::pair { 0, 60 }, std::pair { 40, 61 } })
                if (position >= start && position < start + block)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 93), position - start);
            const auto part = play (std::min (block, 400 - start), midi);
            out.insert (out.end(), part.begin(), part.end());
        }
        return out;
    };

    const auto whole = render (400);
    ASSERT_NE (whole[10], 0.0f);
    ASSERT_NE (whole[60], 0.0f);
    for (const int block : { 1, 3 })
    {
        const auto out = render (block);
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ (out[i], whole[i]) << "blocks of " << block << ", sample " << i;
    }
}

TEST_F (VoiceTest, ANoteOnDuringAFadeDoesNotRestartIt)
{
    publish_kick (std::vector<float> (5000, 1.0f));
    // The framework renders events less than 32 samples after the previous one early,
    // so the third note comes 40 samples after the second.
    const auto out = play (200, notes_at ({ 0, 10, 50 }));

    // At 50 the first voice is 40 samples into its fade, the second starts its own.
    for (int i = 50; i < 200; ++i)
        EXPECT_NEAR (out[(size_t) i], gain * (fade (i - 10) + fade (i - 50) + 1.0f), 1e-5f) << i;
    EXPECT_NEAR (out[50], 2.2f * gain, 1e-5f);
    EXPECT_EQ (num_sounding_voices(), 1);
}

TEST_F (VoiceTest, AVoiceClearedWhileFadingStartsItsNextNoteAtFullLevel)
{
    publish_kick (std::vector<float> (5000, 1.0f));
    play (20, notes_at ({ 0, 10 })); // the first voice is 10 samples into its fade
    ASSERT_TRUE (synth.kick_voices[0]->is_choking());

    processor->reset(); // clears every note, the fading one too
    EXPECT_EQ (num_sounding_voices(), 0);
    EXPECT_FALSE (synth.kick_voices[0]->is_choking());

    const auto out = play (300, note_on (0, 64));
    ASSERT_EQ (synth.kick_voices[0]->note_state.load(), Voice::note_sounding) << "the new note takes the first voice again";
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (out[(size_t) i], gain) << i;
}

TEST_F (VoiceTest, VelocityScalesTheLevelOnlyWhileTheSwitchIsOn)
{
    struct Case
    {
        bool switch_on;
        int velocity;
        float level;
    };
    const Case cases[] = {
        { false, 64, 1.0f },
        { false, 1, 1.0f },
        { true, 64, 8192.0f / 16383.0f },
        { true, 127, 1.0f },
        { true, 1, 128.0f / 16383.0f },
    };
    publish_kick (std::vector<float> (1000, 1.0f));
    for (const auto& c : cases)
    {
        set_ranged ("velocity_on", c.switch_on ? 1.0f : 0.0f);
        processor->reset();
        const auto out = play (64, note_on (0, 60, c.velocity));
        EXPECT_FLOAT_EQ (out[0], gain * c.level) << "switch " << c.switch_on << ", velocity " << c.velocity;
        EXPECT_FLOAT_EQ (out[63], gain * c.level);
    }
}

TEST_F (VoiceTest, TheOutputGainRampsLinearlyOver10MillisecondsAndANewNoteStartsAtTheNewLevel)
{
    struct Case
    {
        double rate;
        int steps;
    };
    for (const auto c : { Case { 44100.0, 440 }, Case { 48000.0, 479 } })
    {
        prepare (c.rate);
        set_ranged ("master_gain", 1.0f);
        const float from = ranged ("master_gain");
        publish_kick (std::vector<float> (20000, 1.0f), c.rate);
        processor->reset();
        play (100, note_on (0));

        set_ranged ("master_gain", 2.0f);
        const float to = ranged ("master_gain");
        const auto out = play (1024);

        for (int i = 1; i < c.steps - 1; ++i)
            EXPECT_GT (out[(size_t) i], out[(size_t) i - 1]) << c.rate << " Hz, sample " << i;
        EXPECT_GT (out[0], from);
        EXPECT_LT (out[(size_t) c.steps - 2], to) << c.rate << " Hz";
        EXPECT_NEAR (out[(size_t) c.steps / 2], from + (to - from) * (float) (c.steps / 2 + 1) / (float) c.steps, 1e-4f);
        for (int i = c.steps - 1; i < 1024; ++i)
            ASSERT_EQ (out[(size_t) i], to) << c.rate << " Hz: the ramp lands on its target at step " << c.steps;

        set_ranged ("master_gain", 1.0f);
        processor->reset();
        const auto next = play (8, note_on (0));
        EXPECT_EQ (next[0], from) << "a new note starts at the present gain without a ramp";
    }
}

TEST_F (VoiceTest, TheWholeKickPlaysButItsLastSampleAndANoteOffDoesNotShortenIt)
{
    std::vector<float> kick (1000, 1.0f);
    kick.back() = 5.0f;
    publish_kick (kick);

    auto midi = note_on (0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 100);
    const auto out = play (1200, midi);

    for (int i = 0; i < 999; ++i)
        ASSERT_EQ (out[(size_t) i], gain) << i;
    for (int i = 999; i < 1200; ++i)
        ASSERT_EQ (out[(size_t) i], 0.0f) << "the last kick sample is never played: " << i;
    EXPECT_EQ (num_sounding_voices(), 0);
}

TEST_F (VoiceTest, StoppingAllSoundEndsTheKickAtOnce)
{
    publish_kick (std::vector<float> (5000, 1.0f));
    EXPECT_EQ (play (100, note_on (0))[99], gain);

    processor->reset();
    EXPECT_EQ (num_sounding_voices(), 0);
    for (const float x : play (512))
        ASSERT_EQ (x, 0.0f);
}

TEST_F (VoiceTest, ASoundingNoteKeepsItsKickWhileANewOneIsPublished)
{
    publish_kick (std::vector<float> (5000, 1.0f));
    play (100, note_on (0));

    publish_kick (std::vector<float> (5000, -0.5f));
    for (const float x : play (600))
        ASSERT_EQ (x, gain);

    processor->reset();
    const auto out = play (100, note_on (0));
    EXPECT_EQ (out[0], -0.5f * gain) << "the next note takes the newest kick";
}

TEST_F (VoiceTest, ManyNotesPerBlockSoundBitForBitAsThroughTheFrameworksBlockLoop)
{
    // The same instrument a second time, its synthesiser driven through the framework's
    // own block loop: every MIDI event through handleMidiEvent, each sub-block through
    // renderNextSubBlock, the voice lock taken per event and per sub-block.
    auto reference = std::make_unique<KickProcessor>();
    auto& reference_synth = *reference->model->synth;
    reference->prepareToPlay (44100.0, 512);
    reference_synth.needs_update = false;

    // Distinct samples, longer than a block, so that a sample from the wrong place, a voice
    // rendered over the wrong stretch or a fade started on the wrong sample shows.
    std::vector<float> kick (700);
    for (size_t j = 0; j < kick.size(); ++j)
        kick[j] = 0.25f + 0.001f * (float) j;
    publish_kick (kick);
    auto reference_kick = std::make_shared<RenderedKick>();
    reference_kick->samples.addArray (kick.data(), (int) kick.size());
    reference_kick->sample_rate = 44100.0;
    reference_synth.rendered_kick.set_next (reference_kick);

    auto on_both = [&] (const char* id, float value) {
        set_ranged (id, value);
        auto* param = reference->model->apvts->getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    };
    on_both ("master_gain", 1.0f);
    on_both ("velocity_on", 1.0f);

    constexpr int n = 256;
    juce::Random random (1517);
    int blocks_with_dropped_notes = 0;
    // The synthesiser counts its note starts in the voices.
    auto newest_note_start = [this] {
        juce::uint32 newest = 0;
        for (auto* voice : synth.voices)
            newest = std::max (newest, voice->noteOnTime);
        return newest;
    };

    for (int block = 0; block < 80; ++block)
    {
        // Up to 24 notes per block, more than the 15 voices, on 12 keys (a repeated key
        // retriggers), several on one sample, note-offs now and then; every ninth block none.
        juce::MidiBuffer midi;
        const int notes = block % 9 == 8 ? 0 : random.nextInt (25);
        for (int k = 0; k < notes; ++k)
        {
            const int key = 36 + random.nextInt (12);
            // Every third block crowds its notes into 20 samples, where fading voices are
            // not free yet.
            const int position = random.nextInt (4) == 0 ? 0 : random.nextInt (block % 3 == 0 ? 20 : n);
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (127))), position);
            if (random.nextInt (3) == 0)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), juce::jmin (n - 1, position + random.nextInt (40)));
        }
        if (block == 30)
            on_both ("master_gain", 1.7f); // a gain ramp across the following blocks

        const auto started_before = newest_note_start();
        juce::AudioBuffer<float> out (2, n);
        out.clear();
        auto host_midi = midi;
        processor->processBlock (out, host_midi);

        juce::AudioBuffer<float> expected (2, n);
        expected.clear();
        reference_synth.renderNextBlock (expected, midi, 0, n);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out.getSample (ch, i), expected.getSample (0, i)) << "block " << block << ", channel " << ch << ", sample " << i;

        for (int v = 0; v < synth.voices.size(); ++v)
        {
            auto* voice = synth.kick_voices[v];
            auto* same = reference_synth.kick_voices[v];
            ASSERT_EQ (voice->isActive(), same->isActive()) << "block " << block << ", voice " << v;
            ASSERT_EQ (voice->note_state.load(), same->note_state.load()) << "block " << block << ", voice " << v;
            ASSERT_EQ (voice->noteOnTime, same->noteOnTime) << "block " << block << ", voice " << v;
            ASSERT_EQ (voice->position, same->position) << "block " << block << ", voice " << v;
        }
        if (block > 0 && notes > 0 && (int) (newest_note_start() - started_before) < notes)
            ++blocks_with_dropped_notes;
    }

    // The pattern did what it is for: notes that found no free voice.
    EXPECT_GT (blocks_with_dropped_notes, 0);
}

TEST_F (VoiceTest, AVoiceWithoutSamplesIsSilentAndEndsAtOnce)
{
    publish_kick ({});
    for (const float x : play (300, note_on (0)))
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (num_sounding_voices(), 0);
}
} // namespace
} // namespace ormo::test
