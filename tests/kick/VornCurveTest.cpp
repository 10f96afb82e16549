/*
 * Tests VornCurve: each curve the KickParts fixture builds starts with no points and publishes an
 * empty sorted array. Each edit to a point's time or value republishes a new sorted array, raises
 * points_version and fires _on_points_changed, and undo and redo republish the matching arrays.
 * Published arrays are never changed in place, loaded numbers that are not finite read as zero,
 * sanitize() accepts a tree by its type alone, and a load replaces every curve's points in one
 * change. The fixture's add_point(), sorted(), host_block(), load() and f.undo_manager drive the
 * edits.
 */
#include "kick/KickPartsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ormo::test
{
namespace
{
    using Points = std::vector<std::pair<float, float>>;

    struct CurveTest : KickParts
    {
        // The tests below treat curves[0] as the gain curve, the one whose sanitize() accepts
        // Gain_Curve trees.
        VornCurve& gain() { return *curves[0]; }
    };
} // namespace

TEST_F (CurveTest, ANewCurvePublishesAnEmptyArray)
{
    for (size_t i = 0; i < curves.size(); ++i)
    {
        const auto& curve = *curves[i];
        EXPECT_EQ (curve.value_tree.getType().toString(), VornCurve::kinds[i].type);
        EXPECT_EQ (curve.display_name, VornCurve::kinds[i].display_name);
        // index_of_kind() finds a kind by its parameter id or by its tree type alike.
        EXPECT_EQ (VornCurve::index_of_kind (VornCurve::kinds[i].param_id), (int) i);
        EXPECT_EQ (VornCurve::index_of_kind (VornCurve::kinds[i].type), (int) i);
        EXPECT_TRUE (curve.value_tree.hasProperty (ID::OBJECT_ID));
        EXPECT_EQ (curve.get_num_points(), 0);
        EXPECT_EQ (curve.points_version, 0);

        const auto points = curve.sorted_points.get_next();
        ASSERT_NE (points, nullptr);
        // With no points the iterator yields the value it was given, 0.3, at every time, including
        // long after any curve would end.
        VornCurve::TimeIterator iterator (points, 0.3f, true);
        for (float t : { 0.0f, 1.0f, 2000.0f })
            EXPECT_FLOAT_EQ (iterator.value_at (t), 0.3f);
    }
    // A name that matches no kind gives -1.
    EXPECT_EQ (VornCurve::index_of_kind ("Vorn"), -1);
}

TEST_F (CurveTest, EditsRepublishThePointsSortedAndUndoRepublishesTheFormerOnes)
{
    SignalCounter counter (gain()._on_points_changed);
    const auto p3 = add_point (gain(), 0.3, 0.3);
    add_point (gain(), 0.1, 0.1);
    add_point (gain(), 0.2, 0.2);

    EXPECT_EQ (sorted (gain()), (Points { { 0.1f, 0.1f }, { 0.2f, 0.2f }, { 0.3f, 0.3f } }));
    // Indices past the end or below zero give a zero point instead of failing.
    EXPECT_EQ (gain().get_nth_point_sorted (3).t, 0.0f);
    EXPECT_EQ (gain().get_nth_point_sorted (-1).v, 0.0f);
    // One signal and one version step per added point: three adds, 3.
    EXPECT_EQ (counter.count, 3);
    EXPECT_EQ (gain().points_version, 3);

    // A move to a new time and value: two changes, each republished.
    f.undo_manager->start_new_transaction ("move point");
    auto p = p3;
    p.setProperty (VornCurve::VORN_CURVE_TIME_ID, 0.05, f.undo_manager.get());
    p.setProperty (VornCurve::VORN_CURVE_VALUE_ID, 0.9, f.undo_manager.get());
    EXPECT_EQ (sorted (gain()), (Points { { 0.05f, 0.9f }, { 0.1f, 0.1f }, { 0.2f, 0.2f } }));
    // A time set and a value set are two changes, each republished, so the count goes from 3 to 5.
    EXPECT_EQ (counter.count, 5);
    EXPECT_EQ (gain().points_version, 5);

    // Properties that are not the time or the value publish nothing.
    p.setProperty ("selected", true, nullptr);
    EXPECT_EQ (counter.count, 5);

    f.undo_manager->start_new_transaction ("remove point");
    gain().value_tree.removeChild (p, f.undo_manager.get());
    EXPECT_EQ (sorted (gain()), (Points { { 0.1f, 0.1f }, { 0.2f, 0.2f } }));

    // The audio thread's reader adopts the newest array.
    EXPECT_EQ (gain().sorted_points.get_current(), gain().sorted_points.get_next());

    // Undo steps, newest first: the removal, then the move (both its sets in one transaction),
    // then each add in reverse order, 0.2, 0.1 and 0.3, ending empty.
    const Points history[] = {
        { { 0.05f, 0.9f }, { 0.1f, 0.1f }, { 0.2f, 0.2f } },
        { { 0.1f, 0.1f }, { 0.2f, 0.2f }, { 0.3f, 0.3f } },
        { { 0.1f, 0.1f }, { 0.3f, 0.3f } },
        { { 0.3f, 0.3f } },
        {},
    };
    for (const auto& expected : history)
    {
        ASSERT_TRUE (f.undo_manager->undo());
        EXPECT_EQ (sorted (gain()), expected);
    }

    // Redo re-adds only the first point, 0.3.
    ASSERT_TRUE (f.undo_manager->redo());
    EXPECT_EQ (sorted (gain()), (Points { { 0.3f, 0.3f } }));
}

TEST_F (CurveTest, PublishedArraysNeverChange)
{
    add_point (gain(), 0.5, 0.2);
    // A pointer to the one-point array; the next add must publish a new array and leave this one
    // as it was.
    const auto before = gain().sorted_points.get_next();
    add_point (gain(), 0.25, 0.7);

    ASSERT_EQ (before->size(), 1);
    EXPECT_EQ ((*before)[0].t, 0.5f);
    EXPECT_NE (gain().sorted_points.get_next(), before);
    EXPECT_EQ (gain().get_num_points(), 2);
}

TEST_F (CurveTest, NumbersThatAreNotFiniteReadAsZeroFromLoadedStates)
{
    // As a patch file holds them: texts in the XML that read as NaN or infinity.
    const auto block = host_block ([] (juce::ValueTree& parts) {
        auto curve = parts.getChildWithName ("Pitch_Curve");
        // Time and value pairs as text: NaN and either infinity, in time or value, become 0.
        const char* values[][2] = { { "nan", "0.5" }, { "0.4", "inf" }, { "-inf", "-nan" }, { "0.2", "0.25" } };
        for (const auto& tv : values)
        {
            juce::ValueTree point (VornCurve::VORN_CURVE_POINT_ID);
            point.setProperty (VornCurve::VORN_CURVE_TIME_ID, tv[0], nullptr);
            point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, tv[1], nullptr);
            curve.appendChild (point, nullptr);
        }
    });
    ASSERT_TRUE (load (block));

    auto& pitch = *curves[2];
    // Sorted by time, the two points at time 0 come first, ahead of (0.2, 0.25) and (0.4, 0).
    EXPECT_EQ (sorted (pitch), (Points { { 0.0f, 0.5f }, { 0.0f, 0.0f }, { 0.2f, 0.25f }, { 0.4f, 0.0f } }));

    VornCurve::TimeIterator iterator (pitch.sorted_points.get_next(), 0.0f, false);
    // Sampled every 0.01 up to 3, past the last point, every value the iterator gives must be
    // finite.
    for (float t = 0.0f; t < 3.0f; t += 0.01f)
        ASSERT_TRUE (std::isfinite (iterator.value_at (t))) << t;
}

TEST_F (CurveTest, SanitizeJudgesTheTypeOnly)
{
    juce::ValueTree odd_points ("Gain_Curve");
    odd_points.appendChild (juce::ValueTree ("something_else"), nullptr);

    struct Case
    {
        juce::ValueTree tree;
        bool accepted;
    };
    // A tree of the curve's own type is accepted whatever its children are; another curve's type
    // or an invalid tree is refused.
    const Case cases[] = {
        { juce::ValueTree ("Gain_Curve"), true },
        { odd_points, true },
        { juce::ValueTree ("Pitch_Curve"), false },
        { juce::ValueTree(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gain().sanitize (c.tree), c.accepted) << c.tree.getType().toString();
}

TEST_F (CurveTest, ALoadReplacesThePointsAndAMissingPartLeavesNone)
{
    add_point (gain(), 0.1, 0.5);
    add_point (curves[3].operator*(), 0.2, 0.6);

    // Another state with two gain points and without the cutoff curve at all.
    const auto block = host_block ([] (juce::ValueTree& parts) {
        auto gain_part = parts.getChildWithName ("Gain_Curve");
        gain_part.removeAllChildren (nullptr);
        // Points are added in time order 0.7 then 0.4 to show that the load sorts them.
        for (double t : { 0.7, 0.4 })
        {
            juce::ValueTree point (VornCurve::VORN_CURVE_POINT_ID);
            point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, nullptr);
            point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, 1.0, nullptr);
            gain_part.appendChild (point, nullptr);
        }
        parts.removeChild (parts.getChildWithName ("Cutoff_Curve"), nullptr);
    });

    SignalCounter counter (gain()._on_points_changed);
    ASSERT_TRUE (load (block));

    EXPECT_EQ (sorted (gain()), (Points { { 0.4f, 1.0f }, { 0.7f, 1.0f } }));
    // The loaded points come out sorted, 0.4 before 0.7.
    EXPECT_EQ (counter.count, 1); // once per load, however many points it removed and added
    // The cutoff curve, absent from the loaded state, loses the point it had instead of keeping
    // it.
    EXPECT_EQ (curves[3]->get_num_points(), 0);

    // One undo reverts the whole load, bringing back both curves' former points.
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_EQ (sorted (gain()), (Points { { 0.1f, 0.5f } }));
    EXPECT_EQ (sorted (*curves[3]), (Points { { 0.2f, 0.6f } }));
}
} // namespace ormo::test
