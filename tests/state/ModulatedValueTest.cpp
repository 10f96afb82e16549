/*
 * Tests ModulatedValue and ModValueOffsetComputer. A ModulatedValue keeps one offset per voice
 * plus an aggregate and an anticipated offset. It swaps in a new computer through
 * offset_computer's set_next and get_next, and the AT_update calls recompute the stored offsets
 * from whichever computer is current. The cases check zero starting state, sums of depth times
 * source value with empty slots skipped, that a new computer counts only from the next
 * recomputation, that voices outside the array are ignored, and the flag saying whether any
 * counted source reads offsets.
 */
#include "foundation/ReleasePool.h"
#include "state/ModulatedValue.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

using namespace ormo;

namespace
{
// Makes a test source whose per-voice, aggregate and anticipated readings are fixed.
std::shared_ptr<test::TestModSrc> source (float value, float agg, float anticipated)
{
    auto s = std::make_shared<test::TestModSrc> ("s", value);
    s->agg_value = agg;
    s->anticipated_value = anticipated;
    return s;
}

struct ModulatedValueTest : ::testing::Test
{
    // Published computers must sit in a pool, as they do while a processor lives.
    juce::SharedResourcePointer<ReleasePool> pool;
};
} // namespace

TEST_F (ModulatedValueTest, StartsAtZeroWithAnEmptyComputer)
{
    // Three voices get three zero offsets; counts of zero or less give no voices at all.
    ModulatedValue value (3);
    EXPECT_EQ (value.voice_offsets.size(), 3);
    for (const auto& offset : value.voice_offsets)
        EXPECT_EQ (offset.get(), 0.0f);
    EXPECT_EQ (value.agg_offset.get(), 0.0f);
    EXPECT_EQ (value.anticipated_offset.get(), 0.0f);

    // Before any set_next there is already an empty computer, which reads zero everywhere.
    auto computer = value.offset_computer.get_next();
    ASSERT_NE (computer, nullptr);
    EXPECT_EQ (computer->get_num_pairs(), 0);
    EXPECT_EQ (computer->get_value (test::fake_voice (0)), 0.0f);
    EXPECT_EQ (computer->get_agg_value(), 0.0f);
    EXPECT_EQ (computer->get_anticipated_value(), 0.0f);

    EXPECT_EQ (ModulatedValue (0).voice_offsets.size(), 0);
    EXPECT_EQ (ModulatedValue (-2).voice_offsets.size(), 0);
}

TEST_F (ModulatedValueTest, ComputerSumsDepthTimesSourceValueAndSkipsEmptySlots)
{
    struct Pair
    {
        float depth;
        bool has_source;
        float value, agg, anticipated;
    };
    struct Case
    {
        std::vector<Pair> pairs;
        float value, agg, anticipated;
    };
    // Case one: 0.5×1 − 1×0.25 = 0.25, aggregate 0.5×0.2 − 0.1 = 0, anticipated 0.5×0.4 = 0.2.
    // Case two skips the empty slot: 0.3 − 0.1 = 0.2, aggregate 0.3 + 0.5 = 0.8, anticipated 0.3.
    // Case three has only an empty slot, so it sums to zero.
    const Case cases[] = {
        { { { 0.5f, true, 1.0f, 0.2f, 0.4f }, { -1.0f, true, 0.25f, 0.1f, 0.0f } }, 0.25f, 0.0f, 0.2f },
        { { { 1.0f, true, 0.3f, 0.3f, 0.3f }, { 1.0f, false, 9.0f, 9.0f, 9.0f }, { 0.5f, true, -0.2f, 1.0f, 0.0f } }, 0.2f, 0.8f, 0.3f },
        { { { 1.0f, false, 1.0f, 1.0f, 1.0f } }, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        ModValueOffsetComputer computer;
        std::vector<std::shared_ptr<test::TestModSrc>> sources;
        for (const auto& p : c.pairs)
        {
            auto s = p.has_source ? source (p.value, p.agg, p.anticipated) : nullptr;
            sources.push_back (s);
            computer.sources.add (s);
            computer.depths.add (test::make_depth (p.depth));
        }
        EXPECT_FLOAT_EQ (computer.get_value (test::fake_voice (1)), c.value);
        EXPECT_FLOAT_EQ (computer.get_agg_value(), c.agg);
        EXPECT_FLOAT_EQ (computer.get_anticipated_value(), c.anticipated);
        // Each present source must have been asked for the voice that was passed in.
        for (const auto& s : sources)
            if (s != nullptr)
            {
                EXPECT_EQ (s->last_voice, test::fake_voice (1));
            }
    }

    // With a depth but no source the computer counts zero pairs, so get_value returns 0 without
    // touching even a null voice.
    ModValueOffsetComputer uneven; // a depth without its source
    uneven.depths.add (test::make_depth (1.0f));
    EXPECT_EQ (uneven.get_num_pairs(), 0);
    EXPECT_EQ (uneven.get_value (nullptr), 0.0f);
}

TEST_F (ModulatedValueTest, ANewComputerCountsFromTheNextRecomputation)
{
    ModulatedValue value (2);
    auto s = source (0.5f, 0.25f, 0.125f);
    // Publishing a computer alone changes nothing stored; the offsets move only when the AT_update
    // calls run.
    value.offset_computer.set_next (test::make_computer ({ { s, 1.0f } }));
    EXPECT_EQ (value.get_voice_offset (1), 0.0f);
    EXPECT_EQ (value.agg_offset.get(), 0.0f);

    value.AT_update_voice_offset (test::fake_voice (1), 1);
    value.AT_update_aggregate_offsets();
    EXPECT_FLOAT_EQ (value.get_voice_offset (1), 0.5f);
    // Voice 1 stores 0.5, while voice 0 keeps its old zero.
    EXPECT_EQ (value.get_voice_offset (0), 0.0f) << "only the updated voice";
    EXPECT_FLOAT_EQ (value.agg_offset.get(), 0.25f);
    EXPECT_FLOAT_EQ (value.anticipated_offset.get(), 0.125f);

    value.offset_computer.set_next (std::make_shared<ModValueOffsetComputer>());
    // Right after an empty computer is published, the old 0.5 is still held, and it drops to zero
    // only on recomputation.
    EXPECT_FLOAT_EQ (value.get_voice_offset (1), 0.5f);
    value.AT_update_voice_offset (test::fake_voice (1), 1);
    value.AT_update_aggregate_offsets();
    EXPECT_EQ (value.get_voice_offset (1), 0.0f);
    EXPECT_EQ (value.agg_offset.get(), 0.0f);
    EXPECT_EQ (value.anticipated_offset.get(), 0.0f);
}

TEST_F (ModulatedValueTest, VoicesOutsideTheArrayReadZeroAndStoreNothing)
{
    ModulatedValue value (2);
    auto s = source (0.7f, 0.0f, 0.0f);
    value.offset_computer.set_next (test::make_computer ({ { s, 1.0f } }));

    // With two voices, indices -1, 2 and 15 lie outside; the source is never read, and the voices
    // inside keep zero.
    for (int outside : { -1, 2, 15 })
    {
        value.AT_update_voice_offset (test::fake_voice (0), outside);
        EXPECT_EQ (value.get_voice_offset (outside), 0.0f);
    }
    EXPECT_EQ (s->value_reads, 0);
    EXPECT_EQ (value.voice_offsets.size(), 2);
    EXPECT_EQ (value.get_voice_offset (0), 0.0f);
    EXPECT_EQ (value.get_voice_offset (1), 0.0f);
}

namespace
{
/** A test source that says whether its value reads offsets. */
struct FlaggedSource : test::TestModSrc
{
    FlaggedSource (float v, bool reads_) : test::TestModSrc ("flagged", v), reads (reads_) {}
    // Returns the flag given at construction, so each case can choose which sources report reading
    // offsets.
    bool value_reads_offsets() const noexcept override { return reads; }
    const bool reads;
};
} // namespace

TEST_F (ModulatedValueTest, APublishedComputerGivesItsWholeWalksSumInPairOrderAndTheFlagOfTheSourcesThatCount)
{
    struct Pair
    {
        bool has_depth;
        float depth;
        bool has_source;
        float value;
        bool reads;
    };
    struct Case
    {
        std::vector<Pair> pairs;
        float offset; // in pair order; another order gives another float
        bool reads_offsets;
    };
    // Case one in pair order: 1e8 + 1 rounds back to 1e8 in float, then −1e8 gives 0, where
    // another order would give 1. Case three is 0.25 − 0.125 = 0.125, and its second source sets
    // the flag. Case four has no depth, so it gives zero and no flag.
    const Case cases[] = {
        { { { true, 1.0f, true, 1.0e8f, false }, { true, 1.0f, true, 1.0f, false }, { true, -1.0f, true, 1.0e8f, false } }, 0.0f, false },
        // A reading source without a depth, and a depth without a source, add nothing and read nothing.
        { { { false, 0.0f, true, 5.0f, true }, { true, 1.0f, true, 0.5f, false }, { true, 0.5f, false, 0.0f, true } }, 0.5f, false },
        { { { true, 0.5f, true, 0.5f, false }, { true, -1.0f, true, 0.125f, true } }, 0.125f, true },
        { { { false, 0.0f, true, 1.0f, true } }, 0.0f, false },
    };

    for (const auto& c : cases)
    {
        ModulatedValue value (2);
        auto computer = std::make_shared<ModValueOffsetComputer>();
        std::vector<std::shared_ptr<FlaggedSource>> sources;
        for (const auto& p : c.pairs)
        {
            auto s = p.has_source ? std::make_shared<FlaggedSource> (p.value, p.reads) : nullptr;
            sources.push_back (s);
            computer->sources.add (s);
            computer->depths.add (p.has_depth ? test::make_depth (p.depth) : nullptr);
        }
        value.offset_computer.set_next (computer);

        // The update returns the flag, which must match what the published computer reports.
        const bool reads = value.AT_update_voice_offset (test::fake_voice (1), 1);
        EXPECT_EQ (value.get_voice_offset (1), c.offset);
        // Exact equality shows the stored offset is bit for bit the computer's own sum for that
        // voice.
        EXPECT_EQ (value.get_voice_offset (1), computer->get_value (test::fake_voice (1)));
        EXPECT_EQ (reads, c.reads_offsets);
        EXPECT_EQ (reads, computer->reads_offsets());
        // Sources without a depth are not checked, since the cases expect them not to be read.
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i] != nullptr && c.pairs[i].has_depth)
            {
                EXPECT_EQ (sources[i]->last_voice, test::fake_voice (1));
            }
    }
}
