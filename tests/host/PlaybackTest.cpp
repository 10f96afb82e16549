// Notes played through the loaded plug-in: the start-up kick of a fresh install, the
// length of a note against the length of its render at several rates, host block
// sizes and the framework's bypass.

#include "HostedPlugin.h"
#include "StateBlock.h"

#include "support/KickSound.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace ormo::test
{
namespace
{
class Playback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.loaded()) << plugin.error;
        plugin.prepare (44100.0);
    }

    static bool sounds (const juce::AudioBuffer<float>& out) { return last_non_zero (out, 0) >= 0; }

    HostedPlugin plugin { HostedPlugin::built_bundle() };
};

/** The first sample index from `from` on at which the two outputs differ on either
    channel; -1 when they are the same there. */
int first_difference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from = 0)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
        return 0;
    for (int i = from; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}
} // namespace

TEST_F (Playback, FirstNoteOfAFreshInstallSoundsLikeAFinishedKickAtEveryHostRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // A fresh instance per rate: its first sounding note can only come from a render
        // at this rate, as nothing was rendered before the rate was known.
        HostedPlugin fresh (HostedPlugin::built_bundle());
        ASSERT_TRUE (fresh.loaded()) << fresh.error;
        fresh.prepare (rate);
        const auto note = fresh.play_note_until ((int) (2.0 * rate), sounds);
        ASSERT_TRUE (sounds (note));
        EXPECT_TRUE (channels_identical (note));

        const auto kick = KickSound::measure (note.getReadPointer (0), note.getNumSamples(), rate);
        EXPECT_GE (kick.peak_db, -6.0) << kick.describe();
        EXPECT_LE (kick.peak_db, -1.0) << kick.describe();
        EXPECT_GT (kick.deepest_dip_db, -30.0) << kick.describe();
        EXPECT_GT (kick.end_hz, 0.0) << kick.describe();
        EXPECT_GE (kick.start_hz, 1.25 * kick.end_hz) << "a clear downward sweep: " << kick.describe();
        // A kick, not a click: it outlasts the note-off at 1000 samples by far.
        EXPECT_GT (kick.sounding_seconds, 0.3) << kick.describe();
        EXPECT_NE (kick.note, "?") << kick.describe();
    }
}

TEST (PlaybackAtOnce, TheFirstNoteAfterPrepareOrAStateSoundsAsEveryLaterOne)
{
    // A host that renders right after it prepared or handed over a state (an offline
    // bounce, a project opened and rendered faster than real time) gives the plug-in no
    // time for its render tick.
    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    const double rate = 48000.0;
    const int length = (int) (0.5 * rate);

    // A later note fades the one before it out within its first 50 samples; from
    // then on it is the kick alone.
    constexpr int after_choke = 64;
    auto play_three_at_once = [&] (const char* after) {
        SCOPED_TRACE (after);
        const auto first = plugin.play_note (length);
        EXPECT_GE (last_non_zero (first, 0), 0) << "the first note sounds";
        for (int i = 0; i < 2; ++i)
        {
            const auto later = plugin.play_note (length);
            EXPECT_EQ (first_difference (first, later, after_choke), -1) << "a later note differs from the first";
        }
        run_message_loop_for (3 * HostedPlugin::render_tick_ms);
        EXPECT_EQ (first_difference (first, plugin.play_note (length), after_choke), -1) << "the note after the render tick differs";
        return first;
    };

    plugin.prepare (rate, 4096, true);
    const auto prepared = play_three_at_once ("prepare");

    bool edited = false;
    ASSERT_TRUE (plugin.edit_state ([&] (juce::XmlElement& state) { edited = set_stored_parameter (state, "wave_2_gain", -18.0); }));
    ASSERT_TRUE (edited);
    const auto loaded = play_three_at_once ("a state");
    EXPECT_NE (first_difference (prepared, loaded, after_choke), -1) << "the state's own kick plays";

    plugin.prepare (96000.0, 512, true);
    play_three_at_once ("a new rate");
}

TEST_F (Playback, NoteLastsAsLongAsItsRenderAtEveryRateTheHostChooses)
{
    ASSERT_TRUE (plugin.edit_state (give_audible_end));

    for (double rate : { 44100.0, 96000.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        plugin.prepare (rate);

        // The last sample of the render is not played.
        const int played = longest_kick_samples (rate) - 1;
        const int tolerance = (int) (rate / 1000.0); // the tail passes zero now and then
        const auto note = plugin.play_note_until (played + (int) (0.5 * rate), [&] (const auto& out) {
            const int last = last_non_zero (out, 0);
            return last <= played - 1 && last >= played - 1 - tolerance;
        });

        const int last = last_non_zero (note, 0);
        EXPECT_LE (last, played - 1);
        EXPECT_GE (last, played - 1 - tolerance);
        EXPECT_TRUE (channels_identical (note));
    }
}

TEST_F (Playback, EveryHostBlockSizeGivesTheSameKick)
{
    const int length = (int) (0.7 * plugin.rate);
    const auto reference = plugin.play_note_until (length, sounds);
    ASSERT_TRUE (sounds (reference));

    for (int block_size : { 1, 7, 64, 1000, 4096 })
    {
        SCOPED_TRACE (block_size);
        const auto note = plugin.play_note (length, block_size);
        int first_difference = -1;
        for (int ch = 0; ch < 2 && first_difference < 0; ++ch)
            for (int i = 0; i < length; ++i)
                if (note.getSample (ch, i) != reference.getSample (ch, i))
                {
                    first_difference = i;
                    break;
                }
        EXPECT_EQ (first_difference, -1);
    }
}

TEST_F (Playback, FrameworksBypassSilencesTheKick)
{
    auto* bypass = plugin.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    const int length = (int) (0.5 * plugin.rate);
    ASSERT_TRUE (sounds (plugin.play_note_until (length, sounds)));

    bypass->setValue (1.0f);
    const auto bypassed = plugin.play_note (length);
    EXPECT_EQ (bypassed.getMagnitude (0, 0, length), 0.0f);
    EXPECT_EQ (bypassed.getMagnitude (1, 0, length), 0.0f);

    bypass->setValue (0.0f);
    EXPECT_TRUE (sounds (plugin.play_note (length)));
}
} // namespace ormo::test
