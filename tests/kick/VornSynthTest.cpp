/*
 * Tests how the kick synth decides to re-render its one-shot kick and publishes it. Parameter,
 * curve-point and layer changes set `needs_update`. A tick on the message loop turns any number of
 * pending changes into one render. The host's prepare step renders at its rate before returning,
 * and a render on another thread publishes its kick at once but raises `published_render_count`
 * only on the message thread. `published_render_count` is compared against `renderer.render_count`
 * to show that every render was published. The `KickModel` fixture supplies the model, synth,
 * processor and message-loop helpers.
 */
#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"

#include <cmath>
#include <thread>

namespace ormo::test
{
namespace
{
/** The length of a kick from empty layers at a rate: 100 samples of play-out at 44.1 kHz,
    plus 5 s, plus one sample, plus one second. */
int empty_kick_length (double rate)
{
    // The play-out of the empty kick is 100 samples at 44.1 kHz, converted to seconds here so it
    // scales with the rate.
    const double longest = 100.0 / 44100.0;
    // At 48 kHz: 100/44100 s is about 108.84 samples, 240108.84 + 1 truncates to 240109, and
    // adding 48000 gives 288109. The min caps the tail at 10 s.
    return (int) (std::trunc (std::min (longest + 5.0, 10.0) * rate + 1.0) + std::trunc (rate));
}

struct SynthTest : KickModel
{
    /** Runs the message loop until the next render has been published. */
    bool wait_for_render()
    {
        // Snapshot first, so that only a render published after this call ends the wait; the loop
        // gives up at its limit and returns false.
        const int before = synth.published_render_count;
        return run_message_loop_until ([&] { return synth.published_render_count != before; }, 20000);
    }

    /** Moves a parameter to another position. */
    void change (const juce::String& id)
    {
        auto* param = model.apvts->getParameter (id);
        param->beginChangeGesture();
        // Flipping across 0.5 guarantees the value really moves from wherever it stood, so
        // listeners see a change; the gesture brackets it as a host edit would.
        param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.1f : 0.9f);
        param->endChangeGesture();
    }
};

TEST_F (SynthTest, ANewInstancePublishesASilentKickOfHundredSamples)
{
    const auto kick = synth.get_newest_kick();
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (kick->samples.size(), 100);
    for (const float x : kick->samples)
        EXPECT_EQ (x, 0.0f);
    // The kick is published as the instance is built, before any prepare step supplies a rate.
    EXPECT_LE (kick->sample_rate, 0.0) << "rendered before the rate was known";
    // Equal counts mean no render is left unpublished.
    EXPECT_EQ (synth.published_render_count, synth.renderer.render_count);
    EXPECT_GE (synth.published_render_count, 1);
}

TEST_F (SynthTest, EveryRenderedParameterCurveAndLayerAsksForARenderButOutputGainAndVelocityDoNot)
{
    const juce::StringArray rendered { "fade_1_center", "fade_1_length", "fade_2_center", "fade_2_length", "fade_out_center",
                                       "fade_out_length", "crv_gain", "crv_sat", "crv_pitch", "crv_cutoff", "crv_reso",
                                       "crv_dirt", "punch_protect_on", "clip_on", "wave_1_gain", "wave_2_gain", "wave_3_gain",
                                       "wave_1_phase", "wave_2_phase", "wave_3_phase", "wave_1_offset", "wave_2_offset",
                                       "wave_3_offset", "wave_1_pitch", "wave_2_pitch", "wave_3_pitch", "wave_1_mute",
                                       "wave_2_mute", "wave_3_mute", "wave_1_solo", "wave_2_solo", "wave_3_solo" };
    // Guards against an id silently dropping out of the list.
    ASSERT_EQ (rendered.size(), 32);
    for (const auto& id : rendered)
    {
        // Cleared before each change so that the flag reflects that one parameter alone.
        synth.needs_update = false;
        change (id);
        EXPECT_TRUE (synth.needs_update.load()) << id;
    }
    // These four must leave the rendered kick as it is; the two on the left act only at playback.
    for (const auto& id : { "master_gain", "velocity_on", "wd_zoom", "wd_skew" })
    {
        synth.needs_update = false;
        change (id);
        EXPECT_FALSE (synth.needs_update.load()) << id;
    }

    synth.needs_update = false;
    // Curve points are not parameters, yet editing them must also ask for a render.
    add_point (*model.pitch_curve, 0.25, 0.5);
    EXPECT_TRUE (synth.needs_update.load()) << "curve point";

    synth.needs_update = false;
    // A 300-sample file of non-zero values, so that loading it is a real change of layer.
    const auto wav = write_wav ("synth_layer.wav", 44100.0, 300, { [] (int i) { return (float) (i % 7) / 8.0f; } });
    model.wave_states[1]->_set_new_wave (wav.getFullPathName(), model.undo_manager, false);
    EXPECT_TRUE (synth.needs_update.load()) << "layer sample";
}

TEST_F (SynthTest, TenChangesWithinOneTickGiveOneRenderAndOutputGainGivesNone)
{
    // The prepare step renders at once, giving a baseline count with no render pending.
    processor->prepareToPlay (44100.0, 512);
    ASSERT_EQ (synth.get_newest_kick()->sample_rate, 44100.0);
    const int after_first = synth.published_render_count;

    for (const auto& id : { "crv_gain", "crv_sat", "crv_pitch", "crv_cutoff", "crv_reso", "crv_dirt", "wave_1_gain",
                            "wave_2_gain", "wave_3_gain", "fade_out_length" })
        change (id);
    ASSERT_TRUE (wait_for_render());
    // Waiting four more intervals lets any second, unwanted render show up in the counts.
    run_message_loop_for (4 * VornSynth::render_interval_ms);
    EXPECT_EQ (synth.published_render_count, after_first + 1);
    EXPECT_EQ (synth.renderer.render_count, after_first + 1);

    // Neither of these changes may start a render, even after several ticks.
    change ("master_gain");
    change ("velocity_on");
    run_message_loop_for (4 * VornSynth::render_interval_ms);
    EXPECT_EQ (synth.published_render_count, after_first + 1);
}

TEST_F (SynthTest, TheHostsPrepareStepRendersAtItsRateBeforeItReturnsAndTheTickRendersOtherRateChanges)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        processor->prepareToPlay (rate, 512);
        const auto kick = synth.get_newest_kick();
        EXPECT_EQ (kick->sample_rate, rate);
        EXPECT_EQ (kick->samples.size(), empty_kick_length (rate));
        // The render done inside the prepare step leaves nothing pending for the tick.
        EXPECT_FALSE (synth.needs_update.load());
        EXPECT_FALSE (synth.get_pitch_hz_text().isEmpty()) << "a render at a known rate estimates the pitch";
    }
    EXPECT_EQ (synth.published_render_count, synth.renderer.render_count);

    // A rate change that does not come through the host's prepare step waits for the tick,
    // and a sounding note keeps the kick it took: the kick keeps the rate it was rendered at.
    const auto before = synth.get_newest_kick();
    // Called on the synth directly, a rate change only marks the kick out of date; the published
    // kick keeps 48 kHz until the tick.
    synth.prepare_to_play (96000.0);
    EXPECT_TRUE (synth.needs_update.load());
    EXPECT_EQ (synth.get_newest_kick()->sample_rate, 48000.0);
    ASSERT_TRUE (wait_for_render());
    EXPECT_EQ (synth.get_newest_kick()->sample_rate, 96000.0);
    EXPECT_EQ (synth.get_newest_kick()->samples.size(), empty_kick_length (96000.0));
    // The shared kick a note already holds is not rewritten by the new render.
    EXPECT_EQ (before->sample_rate, 48000.0);
}

TEST_F (SynthTest, ARenderOnAHostThreadPublishesAtOnceAndItsCountOnTheMessageThread)
{
    synth.prepare_to_play (44100.0);
    const int before = synth.published_render_count;
    // The render runs and publishes on a foreign thread, which ends before the checks below.
    std::thread host ([&] { synth.update_now(); });
    host.join();
    EXPECT_EQ (synth.get_newest_kick()->sample_rate, 44100.0) << "published before update_now returned";
    // The count is raised through the message loop, so it stays unchanged until that loop runs.
    EXPECT_EQ (synth.published_render_count, before) << "the count belongs to the message thread";
    ASSERT_TRUE (run_message_loop_until ([&] { return synth.published_render_count != before; }, 2000));
    EXPECT_EQ (synth.published_render_count, synth.renderer.render_count);
}

TEST_F (SynthTest, TheSecondCrossFadeLiesAfterTheFirstByTheGapInRenderAndDisplayAlike)
{
    struct Case
    {
        float fade_1;
        float fade_2;
    };
    // The 2.0 case may lie outside the parameter's range, so the expected values are read back
    // after setting rather than taken from the case.
    for (const auto c : { Case { 0.0f, 0.0f }, Case { 0.5f, 0.25f }, Case { 2.0f, 0.0f } })
    {
        set_ranged ("fade_1_center", c.fade_1);
        set_ranged ("fade_2_center", c.fade_2);
        const float f1 = ranged ("fade_1_center");
        const float f2 = ranged ("fade_2_center");
        const float absolute = synth.fade_converter->get_fade_2_absolute_center();
        // The second centre is relative to the first, with 0.0001 added so that it lies strictly
        // after even with a zero gap; 0.5 and 0.25 give 0.7501.
        EXPECT_EQ (absolute, (f1 + f2) + 0.0001f);
        EXPECT_GT (absolute, f1);

        // Forcing an update shows that the renderer receives the same absolute centre as the
        // display.
        synth.needs_update = true;
        synth.check_and_update_if_needed();
        EXPECT_EQ (synth.renderer.fade_2_center, absolute);
    }
    set_ranged ("fade_1_center", 0.0f);
    set_ranged ("fade_2_center", 0.0f);
    EXPECT_EQ (synth.fade_converter->get_fade_2_absolute_center(), 0.0001f);
}

TEST_F (SynthTest, ARenderDueWhileAnotherRunsWaitsForTheNextTick)
{
    synth.needs_update = true;
    // Marking the renderer busy stands for a render already under way.
    synth.renderer.busy = true;
    const int before = synth.published_render_count;
    synth.check_and_update_if_needed();
    EXPECT_EQ (synth.published_render_count, before);
    // The skipped render stays pending instead of being lost.
    EXPECT_TRUE (synth.needs_update.load());

    synth.renderer.busy = false;
    // Once the renderer is free, a later tick must pick up the pending render on its own.
    ASSERT_TRUE (wait_for_render());
    EXPECT_FALSE (synth.needs_update.load());
}
} // namespace
} // namespace ormo::test
