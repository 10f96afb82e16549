/*
 * Tests the kick model and processor as a whole. An automatic trigger starts a note once per beat
 * and releases it 1000 samples later, and never fires when the tempo or sample rate gives no
 * usable beat. Mute and solo decide which layers play and render, controller and pressure values
 * are remembered per channel, the peak meter follows the left channel, and a start-up patch loads
 * with an empty undo history. Rendering allocates nothing, and the editor's patch folder is never
 * stored. The AutoTrigger fixture plays an impulse kick and reports where non-zero samples fall,
 * which marks where notes start.
 */
#include "foundation/TheVST.h"
#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <limits>
#include <thread>

namespace ormo::test
{
namespace
{
/** A kick that is one impulse followed by silence: each note start shows as one
    non-zero output sample. */
std::vector<float> impulse_kick (int length = 2000)
{
    // Everything after the first sample is silent, so overlapping notes cannot add extra non-zero
    // samples beyond each note's first.
    std::vector<float> kick ((size_t) length, 0.0f);
    kick[0] = 1.0f;
    return kick;
}

struct AutoTrigger : KickModel
{
    /** Plays `total` samples in host blocks of `block`; returns the positions of note starts. */
    std::vector<int> note_starts (int total, int block = 512)
    {
        std::vector<int> starts;
        for (int done = 0; done < total; done += block)
        {
            // The last host block is shortened so exactly `total` samples are played.
            const auto out = play (juce::jmin (block, total - done));
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i] != 0.0f)
                    starts.push_back (done + (int) i);
        }
        return starts;
    }

    /** The voice playing the automatic note, or null. */
    Voice* sounding_voice() const
    {
        for (auto* v : synth.voices)
            if (v->note_state.load() != Voice::note_free)
                return v;
        return nullptr;
    }
};

TEST_F (AutoTrigger, NotesComeOncePerBeatOfTheTempoInUse)
{
    struct Case
    {
        double rate;
        double bpm;
        int beat;
    };
    // Worked numbers: 44100 * 60 / 120 = 22050 samples per beat, and 48000 * 60 / 130 = 22153.8,
    // which the expectation rounds down to 22153.
    for (const auto c : { Case { 44100.0, 120.0, 22050 }, Case { 48000.0, 130.0, 22153 } })
    {
        prepare (c.rate);
        publish_kick (impulse_kick(), c.rate);
        processor->playhead->bpm = c.bpm;
        // One block with the switch off first, so positions below count from the moment the switch
        // turns on and the first start must be at 0.
        model.auto_play_on = false;
        play (256);
        model.auto_play_on = true;

        // Three beats plus 100 samples hold starts at 0, 1, 2 and 3 beats, so four in all.
        const auto starts = note_starts (3 * c.beat + 100);
        ASSERT_EQ (starts.size(), 4u) << c.rate << " Hz, " << c.bpm << " bpm";
        for (size_t i = 0; i < starts.size(); ++i)
            EXPECT_EQ (starts[i], (int) i * c.beat) << "the first note at the first sample after switching on";
    }
}

TEST_F (AutoTrigger, EachNoteOffArrivesExactly1000SamplesLaterAlsoAfterSwitchingOff)
{
    prepare (44100.0);
    publish_kick (impulse_kick (30000));
    processor->playhead->bpm = 120.0;
    model.auto_play_on = true;

    // Host blocks that do not line up with the sub-blocks: the note-off falls inside a later one.
    play (300);
    play (700);
    ASSERT_NE (sounding_voice(), nullptr);
    EXPECT_EQ (sounding_voice()->note_state.load(), Voice::note_sounding) << "after 1000 samples the key is still down";
    play (1);
    ASSERT_NE (sounding_voice(), nullptr) << "a note-off does not end the kick";
    EXPECT_EQ (sounding_voice()->note_state.load(), Voice::note_released);

    // Worked count: 1001 samples have been played. 21048 more make 22049, so the next single
    // sample is index 22049, still silent, and the one after it, index 22050, is the second note's
    // start.
    play (22050 - 1002);
    EXPECT_EQ (play (1)[0], 0.0f) << "the second note has not started yet";
    EXPECT_NE (play (1)[0], 0.0f) << "the second note starts one beat after the first";
    model.auto_play_on = false;
    // With the switch now off, 799 plus 200 samples bring the second note to exactly 1000 samples,
    // and its note-off follows on the next sample.
    play (999 - 200);
    play (200);
    EXPECT_EQ (sounding_voice()->note_state.load(), Voice::note_sounding);
    play (1);
    EXPECT_EQ (sounding_voice()->note_state.load(), Voice::note_released) << "a pending note-off still arrives";
    // A whole second with the switch off holds no note start.
    EXPECT_TRUE (note_starts (44100).empty()) << "no note while the switch is off";
}

TEST_F (AutoTrigger, ATempoOrRateWithoutAUsableBeatLengthNeverTriggers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        // Worked numbers: at 44100 Hz, a tempo of 1e-6 bpm gives a beat of about 2.6e12 samples,
        // past the int range, and 1e7 bpm gives about 0.26 samples.
        double rate; // -1: not known yet (as before the first preparation)
        double bpm;
    };
    const Case cases[] = {
        { "rate not known", -1.0, 120.0 },   { "tempo 0", 44100.0, 0.0 },
        { "negative tempo", 44100.0, -120.0 }, { "tempo not a number", 44100.0, nan },
        { "infinite tempo", 44100.0, inf },  { "beat beyond the int range", 44100.0, 1.0e-6 },
        { "beat below one sample", 44100.0, 1.0e7 },
    };
    for (const auto& c : cases)
    {
        // A fresh processor per case, so no earlier case's timing carries over.
        processor = std::make_unique<KickProcessor>();
        auto& m = *processor->model;
        processor->prepareToPlay (44100.0, 512);
        // Set after prepareToPlay(), so the case's rate replaces the prepared one.
        m.host_sample_rate = c.rate;
        // The hand-built impulse kick is published directly with needs_update cleared, so any note
        // started within these blocks would be counted.
        m.synth->needs_update = false;
        auto kick = std::make_shared<RenderedKick>();
        kick->samples.add (1.0f);
        kick->samples.insertMultiple (1, 0.0f, 2000);
        m.synth->rendered_kick.set_next (kick);
        processor->playhead->bpm = c.bpm;
        m.auto_play_on = true;

        int notes = 0;
        for (int block = 0; block < 20; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            processor->processBlock (buffer, midi);
            // Counts both queued MIDI events and busy voices, so a note is caught whether or not
            // it has reached a voice yet.
            notes += m.pending_midi.getNumEvents();
            for (auto* v : m.synth->voices)
                notes += v->note_state.load() != Voice::note_free ? 1 : 0;
        }
        EXPECT_EQ (notes, 0) << c.name;
        EXPECT_EQ (VornModel::beat_length_samples (c.rate, c.bpm), 0) << c.name;
    }
    EXPECT_EQ (VornModel::beat_length_samples (48000.0, 130.0), 22153);
}

TEST_F (KickModel, MuteAndSoloDecideWhichLayersSoundInTheRenderToo)
{
    struct Case
    {
        bool mute[3];
        bool solo[3];
        bool playing[3];
    };
    // Cases show that when any layer is soloed, exactly the soloed layers play, muted or not; with
    // no solo, exactly the unmuted layers play.
    const Case cases[] = {
        { { false, false, false }, { false, false, false }, { true, true, true } },
        { { false, true, false }, { false, false, false }, { true, false, true } },
        { { true, true, true }, { false, false, false }, { false, false, false } },
        { { false, false, false }, { true, false, false }, { true, false, false } },
        { { true, false, false }, { true, false, false }, { true, false, false } },
        { { false, false, false }, { true, false, true }, { true, false, true } },
        { { true, true, false }, { false, true, false }, { false, true, false } },
        { { false, false, true }, { true, true, true }, { true, true, true } },
    };
    for (const auto& c : cases)
    {
        for (int i = 0; i < 3; ++i)
        {
            set_ranged ("wave_" + juce::String (i + 1) + "_mute", c.mute[i] ? 1.0f : 0.0f);
            set_ranged ("wave_" + juce::String (i + 1) + "_solo", c.solo[i] ? 1.0f : 0.0f);
        }
        // Forcing an update makes the renderer's layer_on follow the new mute and solo values
        // before they are compared.
        synth.needs_update = true;
        synth.check_and_update_if_needed();
        for (int i = 0; i < 3; ++i)
        {
            const auto row = "mute " + juce::String ((int) c.mute[0]) + juce::String ((int) c.mute[1]) + juce::String ((int) c.mute[2])
                             + ", solo " + juce::String ((int) c.solo[0]) + juce::String ((int) c.solo[1]) + juce::String ((int) c.solo[2])
                             + ", layer " + juce::String (i);
            EXPECT_EQ (model.is_part_playing (i), c.playing[i]) << row;
            EXPECT_EQ (synth.renderer.layer_on[i], c.playing[i]) << row;
        }
    }
    // Layer indices outside 0 to 2 count as not playing.
    EXPECT_FALSE (model.is_part_playing (3));
    EXPECT_FALSE (model.is_part_playing (-1));
}

TEST_F (KickModel, ControllerAndPressureValuesAreRememberedPerChannel)
{
    prepare (44100.0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (3, 74, 33), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 70, 44), 1);
    midi.addEvent (juce::MidiMessage::aftertouchChange (5, 60, 55), 2);
    midi.addEvent (juce::MidiMessage::channelPressureChange (16, 66), 3);
    // Controller 7 is given to check that only some controllers are stored.
    midi.addEvent (juce::MidiMessage::controllerEvent (4, 7, 99), 4);
    play (64, midi);

    // Controller 74 is kept as the channel's timbre; controller 70, key aftertouch and channel
    // pressure are all kept as the channel's pressure.
    EXPECT_EQ (synth.last_timbre[3], 33);
    EXPECT_EQ (synth.last_pressure[2], 44);
    EXPECT_EQ (synth.last_pressure[5], 55);
    // Channels are used by their numbers 1 to 16, so index 16 is valid.
    EXPECT_EQ (synth.last_pressure[16], 66);
    EXPECT_EQ (synth.last_pressure[4], 0) << "other controllers are not remembered";
    // A channel that never got controller 74 reads 64.
    EXPECT_EQ (synth.last_timbre[4], 64);
}

TEST_F (KickModel, ThePeakMeterFollowsTheLeftChannelAfterEachBlock)
{
    prepare (44100.0);
    EXPECT_EQ (model.peak_meter->hold_length, 4409);
    set_ranged ("master_gain", 1.0f);
    const float gain = ranged ("master_gain");
    publish_kick (std::vector<float> (3000, 2.0f));

    const auto out = play (256, note_on (0));
    // The rendered kick is a constant 2.0, so the last sample of the block is 2.0 times the master
    // gain.
    EXPECT_FLOAT_EQ (out[255], 2.0f * gain);
    // A sample equal to the level lets it decay by one step; the next one lifts it again.
    EXPECT_NEAR (model.peak_meter->level.load(), out[255], out[255] * (1.0f - model.peak_meter->decay) * 1.01f);
    EXPECT_TRUE (model.peak_meter->clipped.load());
}

/** An instance built while a start-up patch lies in the factory folder. */
struct StartUpPatch : ::testing::Test
{
    // The file SetUp writes and every new processor in these tests must load at start-up; TearDown
    // deletes it.
    const juce::File patch = TheVST::get_inital_patch_file();

    void SetUp() override
    {
        KickProcessor maker;
        auto& m = *maker.model;
        // Changes a parameter and adds a cutoff point, so a loaded start-up patch can be told
        // apart from default settings.
        auto* gain = m.apvts->getParameter ("crv_gain");
        gain->setValueNotifyingHost (0.77f);
        auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
        point.setProperty (VornCurve::VORN_CURVE_TIME_ID, 0.125, nullptr);
        point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, 0.5, nullptr);
        m.cutoff_curve->value_tree.appendChild (point, nullptr);
        ASSERT_TRUE (patch.getParentDirectory().createDirectory());
        ASSERT_TRUE (m.the_state->save_state_as_file (patch, false, true));
    }

    void TearDown() override { patch.deleteFile(); }

    void expect_start_up_patch (KickProcessor& p)
    {
        auto& m = *p.model;
        EXPECT_NEAR (m.apvts->getParameter ("crv_gain")->getValue(), 0.77f, 1e-5f);
        EXPECT_EQ (m.cutoff_curve->get_num_points(), 1);
        EXPECT_EQ (m.the_state->current_patch_file, patch.getFullPathName());
        EXPECT_FALSE (m.undo_manager->canUndo()) << "undo never empties the start-up patch";
        // Seven entries means loading added the curve sources only once on top of those the patch
        // already holds.
        EXPECT_EQ (m.mod_strip_state->get_value_tree().getNumChildren(), 7) << "the main envelope and six curve sources, once";
        EXPECT_EQ (m.mod_src_provider->mod_srcs.get_next()->size(), 7);
        EXPECT_TRUE (m.user_patch_dir.isDirectory());
    }
};

TEST_F (StartUpPatch, IsLoadedWithAnEmptyUndoHistoryOnTheMessageThread)
{
    KickProcessor p;
    expect_start_up_patch (p);
}

TEST_F (StartUpPatch, IsLoadedOnTheMessageThreadWhenTheInstanceIsBuiltOnAHostThread)
{
    std::unique_ptr<KickProcessor> p;
    std::atomic<bool> built { false };
    // Builds the processor on another thread while this thread runs the message loop, so the patch
    // load that belongs on the message thread can run while the build waits.
    std::thread host ([&] {
        p = std::make_unique<KickProcessor>();
        built = true;
    });
    const bool finished = run_message_loop_until ([&] { return built.load(); }, 20000);
    host.join();
    ASSERT_TRUE (finished);
    expect_start_up_patch (*p);
    // Destroyed here before the fixture's TearDown deletes the patch file.
    p.reset();
}

/** The host blocks of one round: a host note inside the automatic note's 1000 samples,
    host notes between the automatic ones, a chord of 16 keys held over several blocks,
    controllers, and blocks longer than a sub-block. */
std::vector<juce::MidiBuffer> one_round()
{
    // 44 host blocks; at 501 samples each, one round is 22044 samples.
    std::vector<juce::MidiBuffer> blocks (44);
    // Block 1 starts at sample 501, so offset 17 falls inside the first automatic note's 1000
    // samples.
    blocks[1].addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 70), 17);
    blocks[3].addEvent (juce::MidiMessage::noteOff (1, 62), 40);
    for (int key = 0; key < 16; ++key)
    {
        // Sixteen keys start at offsets 0 to 45 and are released three blocks later at offsets 400
        // down to 325.
        blocks[30].addEvent (juce::MidiMessage::noteOn (1, 40 + key, (juce::uint8) (60 + key)), key * 3);
        blocks[33].addEvent (juce::MidiMessage::noteOff (1, 40 + key), 400 - key * 5);
    }
    blocks[10].addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 17);
    blocks[11].addEvent (juce::MidiMessage::controllerEvent (1, 74, 20), 5);
    blocks[12].addEvent (juce::MidiMessage::noteOff (1, 64), 300);
    blocks[20].addEvent (juce::MidiMessage::channelPressureChange (2, 40), 0);
    return blocks;
}

TEST_F (KickModel, RenderingAllocatesNothingWithTheAutomaticTriggerAndHostNotes)
{
    const auto wav = write_wav ("allocation_body.wav", 44100.0, 2000, { [] (int i) { return std::sin ((float) i * 0.05f); } });
    // A loaded body wave makes the render use sampled data, and the wait below lets that render
    // finish before counting.
    model.wave_states[1]->_set_new_wave (wav.getFullPathName(), model.undo_manager, false);
    processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (run_message_loop_until ([&] { return synth.get_newest_kick()->sample_rate == 44100.0 && synth.needs_update.load() == false; }, 20000));
    processor->playhead->bpm = 120.0; // a note every 22050 samples, one round of 44 blocks apart
    model.auto_play_on = true;
    set_ranged ("velocity_on", 1.0f);

    // 501 samples per block, longer than a sub-block and not a multiple of 256.
    juce::AudioBuffer<float> buffer (2, 501);
    const auto round = one_round();
    float loudest = 0.0f;
    auto run_round = [&] (int& allocations) {
        for (const auto& events : round)
        {
            auto midi = events; // copied before counting: the host owns its buffer
            AllocationCounter counter;
            processor->processBlock (buffer, midi);
            counter.stop();
            // Both allocations and frees are counted, so a free of memory taken earlier counts
            // too.
            allocations += counter.get_allocations() + counter.get_deallocations();
            loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
        }
    };

    int warm_up = 0;
    // The first round is not counted, so memory taken on first use of any path is left out.
    run_round (warm_up);

    int allocations = 0;
    for (int i = 0; i < 6; ++i)
        run_round (allocations);
    EXPECT_EQ (allocations, 0);
    EXPECT_GT (loudest, 0.0f) << "the rendered kick sounded";
}
} // namespace
} // namespace ormo::test

namespace ormo::test
{
namespace
{
TEST_F (KickModel, TheEditorsPatchFolderStartsEmptyAndNeverTravelsWithTheState)
{
    // A new model has no patch folder set.
    EXPECT_EQ (model.last_patch_dir, juce::File());

    const auto folder = make_temp_folder ("chosen_patch_folder");
    model.last_patch_dir = folder;
    juce::MemoryBlock block;
    // Takes the host state after the folder is set, to check that the folder does not reach it.
    processor->getStateInformation (block);
    const auto patch = folder.getChildFile ("Saved" + TheVST::_preset_suffix);
    ASSERT_TRUE (model.the_state->save_state_as_file (patch, true, true));

    juce::MemoryBlock saved;
    ASSERT_TRUE (patch.loadFileAsData (saved));
    // The marker holds "_", which neither hex ids nor base64 sample data can contain.
    for (const auto* stored : { &block, &saved })
        EXPECT_EQ (std::string (static_cast<const char*> (stored->getData()), stored->getSize()).find ("chosen_patch_folder"), std::string::npos)
            << "the folder is never stored";

    // Loading a state or a patch leaves it as the editor set it.
    load (block);
    // Both a host state load and a patch file load must keep the folder set above.
    ASSERT_TRUE (model.the_state->set_plugin_state_from_file (patch, true, true, {}));
    EXPECT_EQ (model.last_patch_dir, folder);
}
} // namespace
} // namespace ormo::test
