/*
 * Tests Playhead, which copies the host's transport position into its own fields each time
 * update_from_host is called. A fake host play head returns whatever optional position a test puts
 * in it, and the fixture attaches it to a test processor that the Playhead is built from. The
 * tests cover the values before any update, a full copy while following the host, defaults for
 * fields the host leaves out, a block with no position, the editor's tempo while sync_to_host is
 * off, and a transport_started flag that lasts one block.
 */
#include "engine/Playhead.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace ormo
{
namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

/** A host transport that hands out whatever position the test sets. */
struct FakeHostPlayHead : juce::AudioPlayHead
{
    // Returns the optional as stored, so resetting it stands for a host block that has no
    // position.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

// Every field is set to a value that differs from the defaults checked below (133 bpm, 7/8, 25
// fps, loop 4 to 8), so a copied field can be told from one left alone.
PositionInfo playing_position (bool playing, double bpm = 133.0)
{
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
    info.setTimeInSamples (48000);
    info.setTimeInSeconds (1.0);
    info.setPpqPosition (2.5);
    info.setPpqPositionOfLastBarStart (1.75);
    info.setFrameRate (juce::AudioPlayHead::fps25);
    info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 4.0, 8.0 });
    info.setIsLooping (true);
    info.setIsPlaying (playing);
    return info;
}

class PlayheadTest : public ::testing::Test
{
protected:
    // Attaches the fake host to the processor, which is where update_from_host reads the position
    // in the tests below.
    void SetUp() override { processor.setPlayHead (&host); }

    test::TestProcessor processor;
    FakeHostPlayHead host;
    // Built from processor, which must already exist; members are initialised in declaration
    // order, so this one has to stay below it.
    Playhead playhead { processor };
};

TEST_F (PlayheadTest, StartsAt120BpmFollowingTheHostWithoutPosition)
{
    EXPECT_EQ (playhead.bpm.load(), 120.0);
    EXPECT_TRUE (playhead.sync_to_host.load());
    EXPECT_FALSE (playhead.has_position.load());
    EXPECT_EQ (playhead.time_sig_numerator, 4);
    EXPECT_EQ (playhead.time_sig_denominator, 4);
    EXPECT_EQ (playhead.frame_rate.getType(), juce::AudioPlayHead::fps23976);
}

TEST_F (PlayheadTest, CopiesAFullPositionAndTheTransportWhileFollowing)
{
    host.position = playing_position (true);
    playhead.update_from_host();

    EXPECT_TRUE (playhead.has_position.load());
    EXPECT_EQ (playhead.host_bpm, 133.0);
    EXPECT_EQ (playhead.time_sig_numerator, 7);
    EXPECT_EQ (playhead.time_sig_denominator, 8);
    EXPECT_EQ (playhead.time_in_samples, 48000);
    EXPECT_EQ (playhead.frame_rate.getType(), juce::AudioPlayHead::fps25);
    EXPECT_EQ (playhead.ppq_loop_start, 4.0);
    EXPECT_EQ (playhead.ppq_loop_end, 8.0);
    EXPECT_TRUE (playhead.is_looping);

    // These transport copies follow the host only because sync_to_host is on; the test with sync
    // off shows bpm and playing left alone.
    EXPECT_EQ (playhead.bpm.load(), 133.0);
    EXPECT_TRUE (playhead.playing.load());
    EXPECT_EQ (playhead.ppq.load(), 2.5);
    EXPECT_EQ (playhead.sample_position.load(), 48000.0);
    EXPECT_EQ (playhead.last_bar_ppq.load(), 1.75);
}

TEST_F (PlayheadTest, FieldsTheHostLeavesOutTakeTheDefaults)
{
    host.position = playing_position (true);
    playhead.update_from_host();

    // An empty PositionInfo has every optional field unset, and each copied field must drop to its
    // default rather than keep the 133 bpm and 7/8 of the block before, while has_position stays
    // true.
    host.position = PositionInfo {};
    playhead.update_from_host();

    EXPECT_TRUE (playhead.has_position.load());
    EXPECT_EQ (playhead.host_bpm, 120.0);
    EXPECT_EQ (playhead.bpm.load(), 120.0);
    EXPECT_EQ (playhead.time_sig_numerator, 4);
    EXPECT_EQ (playhead.time_sig_denominator, 4);
    EXPECT_EQ (playhead.time_in_samples, 0);
    EXPECT_EQ (playhead.ppq_loop_start, 0.0);
    EXPECT_EQ (playhead.ppq_loop_end, 0.0);
    EXPECT_EQ (playhead.frame_rate.getType(), juce::AudioPlayHead::fps23976);
    EXPECT_FALSE (playhead.is_looping);
}

TEST_F (PlayheadTest, WithoutPositionOnlyTheFlagChanges)
{
    host.position = playing_position (true);
    playhead.update_from_host();

    // Runs once with the fake host returning nothing and once with no play head attached; both
    // must clear has_position and keep every value from the previous block.
    for (auto* source : { (juce::AudioPlayHead*) &host, (juce::AudioPlayHead*) nullptr })
    {
        host.position.reset();
        processor.setPlayHead (source);
        playhead.update_from_host();

        EXPECT_FALSE (playhead.has_position.load());
        EXPECT_EQ (playhead.host_bpm, 133.0);
        EXPECT_EQ (playhead.bpm.load(), 133.0);
        EXPECT_EQ (playhead.time_sig_numerator, 7);
        EXPECT_TRUE (playhead.is_playing);
        // was_playing also keeps the previous block's state, which the transport-start test relies
        // on across blocks with no position.
        EXPECT_TRUE (playhead.was_playing.load());
    }
}

TEST_F (PlayheadTest, TheEditorsTempoHoldsWhileNotFollowingAndTheHostsReturnsAfter)
{
    // With sync off, host_bpm still records the host's 140, but bpm keeps the editor's 90 and
    // playing stays false.
    playhead.sync_to_host = false;
    playhead.bpm = 90.0;

    host.position = playing_position (true, 140.0);
    playhead.update_from_host();
    EXPECT_EQ (playhead.host_bpm, 140.0);
    EXPECT_EQ (playhead.bpm.load(), 90.0);
    EXPECT_FALSE (playhead.playing.load());

    playhead.sync_to_host = true;
    // Turning sync back on changes nothing until the next update_from_host.
    EXPECT_EQ (playhead.bpm.load(), 90.0);
    playhead.update_from_host();
    EXPECT_EQ (playhead.bpm.load(), 140.0);
    EXPECT_TRUE (playhead.playing.load());
}

TEST_F (PlayheadTest, TransportStartLastsExactlyOneBlock)
{
    // Blocks without a position leave the transport flags as they are.
    const std::vector<std::pair<juce::Optional<bool>, bool>> blocks {
        { false, false }, { true, true }, { true, false }, { true, false },
        { false, false }, { {}, false }, { true, true }, { {}, true }, { true, false },
    };
    // A false-to-true step is true for that block only; the entry with no value after the seventh
    // keeps transport_started true because the flags stay as they are, and the true block after it
    // gives false because playing was already true.
    int block = 0;
    for (const auto& [playing, started] : blocks)
    {
        if (playing.hasValue())
            host.position = playing_position (*playing);
        else
            host.position.reset();
        playhead.update_from_host();
        EXPECT_EQ (playhead.transport_started.load(), started) << "block " << block++;
    }
}
} // namespace
} // namespace ormo
