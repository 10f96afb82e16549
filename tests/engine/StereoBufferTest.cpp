/*
 * Checks StereoBuffer in two modes. An owning buffer allocates two separate, zeroed channels of
 * the given length. A view points at a framework AudioBuffer's two channels from a start offset
 * for a given length, owns nothing, and writes straight into the viewed buffer. clear (n) zeroes
 * the first n samples of both channels, and never more than the length.
 */
#include "engine/StereoBuffer.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
TEST (StereoBufferTest, AnOwningBufferHoldsZerosOnTwoSeparateChannels)
{
    StereoBuffer buffer (256);
    ASSERT_EQ (buffer.length, 256);
    ASSERT_NE (buffer.left, buffer.right);
    EXPECT_TRUE (buffer.owns_samples());
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (buffer.left[i], 0.0f);
        ASSERT_EQ (buffer.right[i], 0.0f);
    }
    buffer.left[255] = 1.0f;
    buffer.right[0] = -1.0f;
    EXPECT_EQ (buffer.left[255], 1.0f);
}

TEST (StereoBufferTest, AViewWritesStraightIntoTheViewedBufferAndLeavesItAlive)
{
    juce::AudioBuffer<float> host (2, 600);
    host.clear();
    {
        // The view starts at sample 256 and is 88 long, so view index 87 is host sample 343.
        // Samples 255 and 344 stay 0, which shows the writes stayed within the view.
        StereoBuffer view (host, 256, 88);
        EXPECT_EQ (view.length, 88);
        EXPECT_FALSE (view.owns_samples());
        view.left[0] = 0.25f;
        view.right[87] = -0.5f;
    }
    EXPECT_EQ (host.getSample (0, 256), 0.25f);
    EXPECT_EQ (host.getSample (1, 343), -0.5f);
    EXPECT_EQ (host.getSample (0, 255), 0.0f);
    EXPECT_EQ (host.getSample (1, 344), 0.0f);
    host.setSample (0, 599, 1.0f); // still owned and usable by the framework buffer
}

TEST (StereoBufferTest, ClearZeroesOnlyTheFirstSamples)
{
    StereoBuffer buffer (8);
    for (int i = 0; i < 8; ++i)
        buffer.left[i] = buffer.right[i] = 1.0f;
    // clear (5) zeroes indices 0 to 4 on both channels and leaves 5 to 7 at 1.
    buffer.clear (5);
    EXPECT_EQ (buffer.left[4], 0.0f);
    EXPECT_EQ (buffer.right[4], 0.0f);
    EXPECT_EQ (buffer.left[5], 1.0f);
    EXPECT_EQ (buffer.right[7], 1.0f);
    buffer.clear (100); // limited to the length
    EXPECT_EQ (buffer.right[7], 0.0f);
}
} // namespace
} // namespace ormo
