/*
 * Tests for the main ADSR modulation source. They check that it registers with seven parameters
 * and per-voice value slots, and that it copies lengths, sustain and curve ratios into each
 * voice's envelope with coefficients computed as coefficient() does. They also cover how note
 * events move the envelope stage, and how the published value (level times amount) reaches the
 * aggregate and mono mode. Several tests follow the call order the synthesiser uses:
 * on_synth_render_subblock_start, the per-voice start and end calls, then
 * on_synth_render_subblock_end. They check that parameter changes made inside or between
 * sub-blocks and blocks reach every voice, together with each voice's own modulation offset.
 */
#include "EngineTestSynth.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ormo
{
namespace
{
// Reference formula for an exponential envelope coefficient: exp(-ln((1 + ratio) / ratio) /
// length). For example ratio 0.3 and length 24000 samples give ln(4.333) = 1.466, divided by 24000
// and negated, so exp(-6.11e-5) ≈ 0.999939. A length of zero or below gives 0 instead of dividing
// by it.
double coefficient (double length, double ratio)
{
    // The tests expect the engine to return 0 here as well, so the envelope's base terms reduce to
    // their targets (see ZeroOrNegativeLengthsGiveCoefficientZero).
    return length > 0.0 ? std::exp (-std::log ((1.0 + ratio) / ratio) / length) : 0.0;
}

struct MainADSRTest : ::testing::Test
{
    // Prepares at 48 kHz, so every expected sample count below is seconds times 48000, then adds a
    // main envelope to the model and keeps it as the concrete ModSrcMainADSR type.
    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 512);
        source = std::dynamic_pointer_cast<ModSrcMainADSR> (model.add_main_envelope());
        // A failed cast would leave source null and crash every test, so the fixture stops here
        // first.
        ASSERT_NE (source, nullptr);
    }

    /** Sets a parameter to a value in its own units. */
    void set (const std::shared_ptr<PluginParam>& p, float value) { p->float_value->set_value_01_wo_um (p->float_value->convert_to_01 (value)); }

    // Reads the value back in the parameter's own units after the range conversion, so
    // expectations use the stored value rather than the float that was passed to set().
    float value_of (const std::shared_ptr<PluginParam>& p) const { return p->float_value->get_ranged_value(); }

    test::HostedProcessor<test::SynthModel> processor;
    test::SynthModel& model = *processor.model;
    std::shared_ptr<ModSrcMainADSR> source;
    // Voice 3 is used so the tests do not depend on voice 0; values and offsets are indexed by its
    // voice_id.
    Voice& voice = *model.voices[3];
};

TEST_F (MainADSRTest, TheFactoryFindsItsSevenParametersAndSizesItsValues)
{
    EXPECT_EQ (source->get_type(), "MAIN_ADSR");
    EXPECT_FALSE (source->is_bipolar());
    const std::pair<std::shared_ptr<PluginParam>, const char*> params[] {
        { source->param_a, "A" },           { source->param_d, "D" },   { source->param_s, "S" },
        { source->param_r, "R" },           { source->param_ratio_a, "ratio_a" }, { source->param_ratio_dr, "ratio_dr" },
        { source->param_amt, "adsr_amt" },
    };
    for (const auto& [param, id] : params)
    {
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->description.id, id);
        // Every parameter carries 15 per-voice offsets, the same count as the source's values
        // array checked below.
        EXPECT_EQ (param->modulated_value.voice_offsets.size(), 15);
    }
    EXPECT_EQ (source->param_amt->description.host_name, "MAIN ADSR AMT");
    EXPECT_EQ (main_adsr_amt_row.host_name, "AMT");
    ASSERT_EQ (source->values.size(), 15);
    for (const auto& v : source->values)
        EXPECT_EQ (v.get(), 0.0f);

    // The registry's default tree must list the parameters in param_ids() order, one child each.
    const auto tree = model.mod_src_registry->get_info ("MAIN_ADSR").default_tree;
    ASSERT_EQ (tree.getNumChildren(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (tree.getChild (i)[ID::PARAM_TYPE_ID].toString(), ModSrcMainADSR::param_ids()[i]);
}

TEST_F (MainADSRTest, TheEnvelopeTakesItsLengthsSustainAndRatiosFromTheParameters)
{
    set (source->param_a, 0.5f);
    set (source->param_d, 2.0f);
    set (source->param_s, 0.25f);
    set (source->param_r, 4.0f);
    set (source->param_ratio_a, 0.3f);
    set (source->param_ratio_dr, 0.01f);
    // Sub-block start is where the envelope takes the parameter values; nothing is copied before
    // this call.
    source->on_render_subblock_start (&voice, 64);

    const auto& env = voice.envelope;
    // Expectations are built from the stored parameter values, not from the literals above, so
    // range conversion cannot make them fail.
    const double ra = (double) value_of (source->param_ratio_a), rdr = (double) value_of (source->param_ratio_dr);
    const double attack = (double) value_of (source->param_a) * 48000.0;
    const double decay = (double) value_of (source->param_d) * 48000.0;
    const double release = (double) value_of (source->param_r) * 48000.0;
    EXPECT_EQ (env.ratio_a, ra);
    EXPECT_EQ (env.ratio_dr, rdr);
    EXPECT_EQ (env.sustain, (double) value_of (source->param_s));
    EXPECT_EQ (env.attack_samples, attack);
    EXPECT_DOUBLE_EQ (env.attack_coef, coefficient (attack, ra));
    // Attack aims above 1 by ratio_a, so base = (1 + ra) * (1 - coef); with ra 0.3 the target is
    // 1.3.
    EXPECT_DOUBLE_EQ (env.attack_base, (1.0 + ra) * (1.0 - env.attack_coef));
    EXPECT_EQ (env.decay_samples, decay);
    EXPECT_DOUBLE_EQ (env.decay_coef, coefficient (decay, rdr));
    // Decay aims below sustain by ratio_dr, here 0.25 - 0.01 = 0.24 scaled by (1 - coef).
    EXPECT_DOUBLE_EQ (env.decay_base, (env.sustain - rdr) * (1.0 - env.decay_coef));
    EXPECT_EQ (env.release_samples, release);
    EXPECT_DOUBLE_EQ (env.release_coef, coefficient (release, rdr));
    // Release aims at -ratio_dr; (coef - 1) * rdr equals (0 - rdr) * (1 - coef).
    EXPECT_DOUBLE_EQ (env.release_base, (env.release_coef - 1.0) * rdr);
    // Setting parameters never moves the current level.
    EXPECT_EQ (env.level, 0.0);
}

TEST_F (MainADSRTest, ZeroOrNegativeLengthsGiveCoefficientZero)
{
    set (source->param_a, 0.0f);
    // A negative sample rate makes every length at or below zero without changing any parameter.
    voice.sample_rate = -1.0; // a voice that has not been prepared
    source->on_render_subblock_start (&voice, 64);

    const auto& env = voice.envelope;
    EXPECT_EQ (env.attack_samples, 0.0);
    EXPECT_EQ (env.attack_coef, 0.0);
    // With coef 0, base reduces to the full target, 1 + ratio_a.
    EXPECT_DOUBLE_EQ (env.attack_base, 1.0 + env.ratio_a);
    EXPECT_LT (env.decay_samples, 0.0);
    EXPECT_EQ (env.decay_coef, 0.0);
    EXPECT_DOUBLE_EQ (env.decay_base, env.sustain - env.ratio_dr);
    EXPECT_EQ (env.release_coef, 0.0);
    EXPECT_DOUBLE_EQ (env.release_base, -env.ratio_dr);
}

TEST_F (MainADSRTest, FastReleaseUsesTwoMillisecondsWhateverTheReleaseParameter)
{
    set (source->param_r, 7.0f);
    voice.fast_release = true;
    source->on_render_subblock_start (&voice, 64);
    // Fast release replaces the release parameter with 0.002 s, here 96 samples at 48 kHz.
    EXPECT_EQ (voice.envelope.release_samples, (double) 0.002f * 48000.0);

    voice.fast_release = false;
    source->on_render_subblock_start (&voice, 64);
    // Clearing the flag brings back the parameter's 7 s on the next sub-block start.
    EXPECT_EQ (voice.envelope.release_samples, (double) value_of (source->param_r) * 48000.0);
}

TEST_F (MainADSRTest, NoteEventsMoveTheStageAndANewNoteKeepsTheCoefficients)
{
    source->on_render_subblock_start (&voice, 64);
    // Copy of the envelope so the note-on below can be compared against it.
    const auto before = voice.envelope;

    source->on_note_stopped (&voice);
    // A stop before any note has started leaves the stage idle.
    EXPECT_EQ (voice.envelope.stage, AnalogADSR::idle);

    voice.fast_release = true;
    voice.envelope.level = 0.5;
    // Note-on restarts from level 0 in attack and clears fast_release, but recomputes no
    // coefficients.
    source->on_note_started (&voice);
    EXPECT_EQ (voice.envelope.stage, AnalogADSR::attack);
    EXPECT_EQ (voice.envelope.level, 0.0);
    EXPECT_FALSE (voice.fast_release);
    EXPECT_EQ (voice.envelope.attack_coef, before.attack_coef);
    EXPECT_EQ (voice.envelope.release_base, before.release_base);

    voice.retriggered = true;
    // Stopping a retriggered voice goes to release and resets the retriggered flag.
    source->on_note_stopped (&voice);
    EXPECT_EQ (voice.envelope.stage, AnalogADSR::release);
    EXPECT_FALSE (voice.retriggered);

    voice.fast_release = true;
    source->on_note_cleared (&voice);
    // Clearing a note goes straight to idle and also resets fast_release.
    EXPECT_EQ (voice.envelope.stage, AnalogADSR::idle);
    EXPECT_FALSE (voice.fast_release);
}

TEST_F (MainADSRTest, ARetriggeredVoiceKeepsItsAttackAndModulationMovesTheParameters)
{
    source->on_render_subblock_start (&voice, 64);
    const double attack = voice.envelope.attack_samples;

    set (source->param_a, 3.0f);
    voice.retriggered = true;
    // While retriggered, the new attack parameter is not applied; attack_samples stays at the
    // earlier value.
    source->on_render_subblock_start (&voice, 64);
    EXPECT_EQ (voice.envelope.attack_samples, attack);

    // A per-voice offset on the position of R changes this voice's release only.
    voice.retriggered = false;
    // The offset is added to the normalised position, so the expected release is
    // convert_from_01(position + 0.1), not a 0.1 s change.
    const float position = source->param_r->float_value->get_value_01();
    source->param_r->modulated_value.voice_offsets.getReference (voice.voice_id).set (0.1f);
    source->on_render_subblock_start (&voice, 64);
    EXPECT_EQ (voice.envelope.attack_samples, (double) value_of (source->param_a) * 48000.0);
    EXPECT_EQ (voice.envelope.release_samples, (double) source->param_r->float_value->convert_from_01 (position + 0.1f) * 48000.0);

    auto& other = *model.voices[4];
    source->on_render_subblock_start (&other, 64);
    // Voice 4 has no offset of its own and still gets the plain release value.
    EXPECT_EQ (other.envelope.release_samples, (double) value_of (source->param_r) * 48000.0);
}

TEST_F (MainADSRTest, TheAggregateIsTheLargestValueOfTheSoundingVoices)
{
    // Before any note sounds, the aggregate is 0.
    EXPECT_EQ (source->get_agg_value(), 0.0f);

    test::run_block (processor, 64, [] {
        juce::MidiBuffer midi;
        for (int note : { 60, 62, 64 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        return midi;
    }());
    // Three note-ons give three sounding voices; the test relies on them landing in slots 1 and 2
    // among others.
    ASSERT_EQ (model.synth->active_notes.load(), 3);
    // The level never rises in this system, so the published values are 0; set them here.
    source->values.getReference (1).set (0.7f);
    source->values.getReference (2).set (0.4f);
    // Slot 9 holds the largest value but has no note, so the aggregate skips it and takes 0.7 from
    // the sounding voices.
    source->values.getReference (9).set (0.9f); // a silent voice does not count
    EXPECT_FLOAT_EQ (source->get_agg_value(), 0.7f);
    EXPECT_FLOAT_EQ (source->get_value (model.voices[2]), 0.4f);

    auto& mono = model.synth->mono_mode;
    mono.enabled = true;
    mono.current_voice = 9;
    // In mono mode the value of the current voice is used, both as the aggregate and for any voice
    // asked.
    EXPECT_FLOAT_EQ (source->get_agg_value(), 0.9f);
    EXPECT_FLOAT_EQ (source->get_value (model.voices[2]), 0.9f);
    mono.current_voice = 40;
    // A current voice outside the 15 slots gives 0 rather than an out-of-range read.
    EXPECT_EQ (source->get_agg_value(), 0.0f);
    mono.enabled = false;
}

TEST_F (MainADSRTest, PublishesLevelTimesAmountForTheVoice)
{
    set (source->param_amt, 0.5f);
    voice.envelope.level = 0.8;
    // Sub-block end publishes level times amount: 0.8 * 0.5 = 0.4.
    source->on_render_subblock_end (&voice, 64);
    EXPECT_FLOAT_EQ (source->values[voice.voice_id].get(), 0.4f);
    voice.envelope.level = 0.0;
    // Sub-block start publishes too, so a level of 0 shows at once.
    source->on_render_subblock_start (&voice, 64);
    EXPECT_EQ (source->values[voice.voice_id].get(), 0.0f);
}

TEST_F (MainADSRTest, ANoteStartingBetweenSubBlocksTakesTheParametersAsTheyAreThen)
{
    // The voice's envelope is set inside a sub-block, as the synthesiser does.
    source->on_synth_render_subblock_start (64);
    source->on_render_subblock_start (&voice, 64);
    source->on_synth_render_subblock_end (64);
    ASSERT_EQ (voice.envelope.decay_samples, (double) value_of (source->param_d) * 48000.0);

    // Changed after that sub-block, before a note starts (its pre-roll runs between sub-blocks).
    for (float decay : { 2.5f, 0.25f })
    {
        // Changes made outside any synth sub-block must still reach a note that starts now and
        // runs its pre-roll.
        set (source->param_d, decay);
        set (source->param_amt, decay / 4.0f);
        source->on_note_started (&voice);
        voice.envelope.level = 1.0;
        source->on_render_subblock_start (&voice, Voice::pre_roll_samples);
        EXPECT_EQ (voice.envelope.decay_samples, (double) value_of (source->param_d) * 48000.0) << decay;
        // Amount decay / 4 with level 1, e.g. 2.5 gives 0.625, published at start and kept at end
        // of the pre-roll.
        EXPECT_FLOAT_EQ (source->values[voice.voice_id].get(), decay / 4.0f);
        source->on_render_subblock_end (&voice, Voice::pre_roll_samples);
        EXPECT_FLOAT_EQ (source->values[voice.voice_id].get(), decay / 4.0f);
    }

    // Unchanged since the last sub-block: the same envelope.
    source->on_synth_render_subblock_start (64);
    source->on_render_subblock_start (&voice, 64);
    source->on_synth_render_subblock_end (64);
    const auto before = voice.envelope;
    source->on_note_started (&voice);
    source->on_render_subblock_start (&voice, Voice::pre_roll_samples);
    // With nothing changed, a pre-roll start keeps the decay length and coefficient that the last
    // sub-block set.
    EXPECT_EQ (voice.envelope.decay_samples, before.decay_samples);
    EXPECT_EQ (voice.envelope.decay_coef, before.decay_coef);
}

TEST_F (MainADSRTest, InsideSubBlocksTheAmountFollowsItsParameterAndAVoicesOwnOffset)
{
    Voice& other = *model.voices[4];
    voice.envelope.level = 0.5;
    other.envelope.level = 0.5;

    // Within a synth sub-block each voice publishes 0.5 times the current amount; the amount
    // changes between rounds.
    for (float amount : { 0.5f, 0.25f, 1.0f })
    {
        set (source->param_amt, amount);
        source->on_synth_render_subblock_start (16);
        for (auto* v : { &voice, &other })
        {
            source->on_render_subblock_start (v, 16);
            EXPECT_FLOAT_EQ (source->values[v->voice_id].get(), 0.5f * amount);
            source->on_render_subblock_end (v, 16);
            EXPECT_FLOAT_EQ (source->values[v->voice_id].get(), 0.5f * amount);
        }
        source->on_synth_render_subblock_end (16);
    }

    // Modulated, each voice's amount has its own offset.
    source->param_amt->modulated_value.offset_computer.set_next (test::make_computer ({}));
    source->param_amt->modulated_value.voice_offsets.getReference (voice.voice_id).set (-0.5f);
    set (source->param_amt, 0.75f);
    const float position = source->param_amt->float_value->get_value_01();
    source->on_synth_render_subblock_start (16);
    // Only end calls are made here, so the values published at end must already include the
    // per-voice offset.
    for (auto* v : { &voice, &other })
        source->on_render_subblock_end (v, 16);
    source->on_synth_render_subblock_end (16);
    // Voice 3's position is shifted by -0.5 before conversion; voice 4 has no offset and gets 0.5
    // * 0.75 = 0.375.
    EXPECT_FLOAT_EQ (source->values[voice.voice_id].get(), 0.5f * source->param_amt->float_value->convert_from_01 (position - 0.5f));
    EXPECT_FLOAT_EQ (source->values[other.voice_id].get(), 0.5f * 0.75f);
}

/** A source whose value differs from voice to voice. */
struct AdsrPerVoiceSource : IModSrc
{
    AdsrPerVoiceSource() : IModSrc ("per voice", test::unused_synth()) {}
    // Returns 0.05 times (voice_id + 1), e.g. 0.05 for voice 0 and 0.2 for voice 3, so every voice
    // gets a different offset.
    float get_value (Voice* v) noexcept override { return 0.05f * (float) (v->voice_id + 1); }
    juce::String get_type() override { return "TEST"; }
};

TEST_F (MainADSRTest, AChangeBetweenBlocksReachesEveryNoteOfTheNextBlockAtItsStart)
{
    // Notes on the block's first sample (before any of its sub-blocks) and later in it
    // (after sub-blocks of the same block): each finds the new decay when it starts. The
    // same voices play again each time (their envelopes were set before; the released
    // notes never end by themselves here, nothing moves their envelopes).
    int key = 40;
    // The last round goes back to 2.5, so a change back to an earlier value must also be applied.
    for (float decay : { 1.0f, 2.5f, 0.25f, 2.5f })
    {
        // Frees every voice so the four notes of this round can take voices again.
        for (auto* v : model.voices)
            v->_clear_crt_note();
        set (source->param_d, decay);
        juce::MidiBuffer notes;
        // Two notes at sample 0, before any sub-block, and two later ones at 17 and 40, after
        // sub-blocks of the same block; each ends one sample later, and a new key is used every
        // time.
        for (int position : { 0, 0, 17, 40 })
        {
            notes.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), position);
            notes.addEvent (juce::MidiMessage::noteOff (1, key), position + 1);
            ++key;
        }
        for (auto* v : model.voices)
            v->decay_at_note_on = -1.0;
        test::run_block (processor, 64, notes);

        int started = 0;
        for (auto* v : model.voices)
        {
            if (v->decay_at_note_on < 0.0)
                continue;
            ++started;
            EXPECT_EQ (v->decay_at_note_on, (double) value_of (source->param_d) * 48000.0) << decay << ", voice " << v->voice_id;
        }
        // Exactly four voices must have recorded a decay, one per note-on.
        EXPECT_EQ (started, 4) << decay;
    }
}

TEST_F (MainADSRTest, WhileTheSynthesiserRendersEveryVoiceFollowsTheParametersAndItsOwnOffset)
{
    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
    test::run_block (processor, 64, notes);

    std::vector<Voice*> sounding;
    for (auto* v : model.voices)
        if (v->isActive())
            sounding.push_back (v);
    ASSERT_EQ (sounding.size(), 2u);

    const auto expected_decay = [this] (const Voice& v) {
        const auto& value = *source->param_d->float_value;
        // Expected decay for a voice: its normalised position plus that voice's offset, converted
        // and multiplied by 48000.
        const auto position = value.get_value_01() + source->param_d->modulated_value.get_voice_offset (v.voice_id);
        return (double) value.convert_from_01 (position) * 48000.0;
    };

    // Changes between blocks reach every sounding voice in the next block, also a change
    // back to a value the voices had before.
    for (float decay : { 3.0f, 0.5f, 3.0f })
    {
        set (source->param_d, decay);
        test::run_block (processor, 64);
        for (auto* v : sounding)
            EXPECT_EQ (v->envelope.decay_samples, (double) value_of (source->param_d) * 48000.0) << decay;
    }

    // Modulated, each voice takes its own offset (refreshed at most 512 samples later).
    source->param_d->modulated_value.offset_computer.set_next (test::make_computer ({ { std::make_shared<AdsrPerVoiceSource>(), 1.0f } }));
    // A 600-sample block passes the 512-sample mark, so the per-voice offsets are recomputed
    // inside it.
    test::run_block (processor, 600);
    for (auto* v : sounding)
    {
        EXPECT_GT (source->param_d->modulated_value.get_voice_offset (v->voice_id), 0.0f);
        EXPECT_EQ (v->envelope.decay_samples, expected_decay (*v)) << v->voice_id;
    }
    // Different offsets for the two voices must give different decay lengths.
    EXPECT_NE (sounding[0]->envelope.decay_samples, sounding[1]->envelope.decay_samples);
}
} // namespace
} // namespace ormo
