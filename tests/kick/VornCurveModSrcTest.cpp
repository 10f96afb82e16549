/*
 * Checks that a kick model's modulation strip holds the main envelope first and then one curve
 * source per curve, each routed at depth 1 to its curve's parameter. This must hold for a new
 * instance, after loading patches with parts taken out, through undo and redo, and while playing.
 * The CurveSources fixture builds the expected strip text from curve_ids_in_map_order(). It finds
 * a curve's source id through the strip child whose curve target names that curve, and finds the
 * live source object among the provider's newest published list by that id. Most tests call load()
 * with a host block changed by a lambda, then compare strip_entries(), routing() and
 * live_sources_match_strip().
 */
#include "kick/KickModelFixture.h"
#include "kick/VornCurveModSrc.h"

namespace ormo::test
{
namespace
{
struct CurveSources : KickModel
{
    /** The strip a complete kick state holds: the main envelope first, then one curve
        source per curve in the curve map's order. */
    static juce::StringArray complete_strip()
    {
        // The main envelope entry has nothing after the colon, while each curve entry carries its
        // curve's id there.
        juce::StringArray entries { "MAIN_ADSR:" };
        for (const auto& id : curve_ids_in_map_order())
            entries.add ("VORN_CURVE:" + id);
        return entries;
    }

    /** Checks that the routing holds one depth-1 entry from each curve's strip source to
        its parameter, the first `count` entries in the curve map's order. */
    void expect_curve_routes (int first_index = 0)
    {
        // One entry is checked per curve, from first_index on; entries before first_index are not
        // looked at.
        const auto ids = curve_ids_in_map_order();
        for (int i = 0; i < ids.size(); ++i)
        {
            const auto entry = routing().getChild (first_index + i);
            SCOPED_TRACE (ids[i]);
            ASSERT_TRUE (entry.hasType (ID::MODULATION_TYPE_ID));
            EXPECT_EQ (entry.getProperty (ID::MOD_SRC_OBJECT_ID).toString(), source_uuid (ids[i]));
            EXPECT_EQ (entry.getProperty (ID::MOD_DEST_OBJECT_ID).toString(), ids[i]);
            EXPECT_EQ (entry.getProperty (ID::PARAM_TYPE_ID).toString(), "mod_depth");
            // The depth must be stored as a double, not only compare equal to 1, so an int or
            // string value fails here.
            EXPECT_TRUE (entry.getProperty (ID::VALUE).isDouble());
            EXPECT_EQ ((double) entry.getProperty (ID::VALUE), 1.0);
            // The property order is checked too, so a route with an extra, missing or reordered
            // property fails even when its values match.
            const juce::Identifier order[] = { ID::OBJECT_ID, ID::MOD_SRC_OBJECT_ID, ID::MOD_DEST_OBJECT_ID, ID::PARAM_TYPE_ID, ID::VALUE };
            ASSERT_EQ (entry.getNumProperties(), 5);
            for (int p = 0; p < 5; ++p)
                EXPECT_EQ (entry.getPropertyName (p), order[p]);
        }
    }

    // Returns the object id of the first strip child whose curve target equals param_id, or an
    // empty string when no child targets it. The main envelope carries no such target in a
    // complete strip.
    juce::String source_uuid (const juce::String& param_id) const
    {
        for (const auto& child : strip())
            if (child.getProperty (ID::VORN_CURVE_TARGET_ID).toString() == param_id)
                return VTHelpers::get_object_id_as_string (child);
        return {};
    }

    // Reads the provider's newest published list, not the one the audio thread holds, and matches
    // each source's uuid against the strip's id for that curve; null when none matches.
    std::shared_ptr<IModSrc> live_source (const juce::String& param_id) const
    {
        for (const auto& s : *model.mod_src_provider->mod_srcs.get_next())
            if (s->uuid == source_uuid (param_id))
                return s;
        return {};
    }

    /** Takes the curve sources and routes out of a stored state, keeping the main envelope. */
    static void strip_curve_sources (juce::ValueTree& parts)
    {
        auto strip = parts.getChildWithName (ID::MOD_SRC_TREE);
        // Walks backwards so each removal only shifts children that have already been visited.
        for (int i = strip.getNumChildren(); --i >= 0;)
            if (strip.getChild (i).hasType (ID::VORN_CURVE_TYPE_ID))
                strip.removeChild (i, nullptr);
        // Every route is removed, not only those from curve sources, so the loaded state has an
        // empty routing tree.
        parts.getChildWithName (ID::MODULATIONS_TREE).removeAllChildren (nullptr);
    }
};

TEST_F (CurveSources, ANewInstanceHasTheMainEnvelopeAndOneRoutedSourcePerCurve)
{
    EXPECT_EQ (strip_entries(), complete_strip());
    juce::StringArray ids;
    for (const auto& child : strip())
        ids.addIfNotAlreadyThere (VTHelpers::get_object_id_as_string (child));
    // Seven distinct ids: the main envelope plus six curve sources, so no two sources share an id.
    EXPECT_EQ (ids.size(), 7) << "every source has its own id";

    // Only the six curves are routed; the main envelope has no entry in the routing tree.
    ASSERT_EQ (routing().getNumChildren(), 6);
    expect_curve_routes();
    EXPECT_TRUE (live_sources_match_strip());
    // Adding the sources while the instance is built does not count as an unsaved change.
    EXPECT_FALSE (model.the_state->has_unsaved_changes());
}

TEST_F (CurveSources, ALoadedPatchWithoutCurveSourcesAndRoutesGetsThemInOrder)
{
    // Kept from before the load, so the test can show that the recreated source does not reuse the
    // former id.
    const auto old_uuid = source_uuid ("crv_gain");
    load (host_block (strip_curve_sources));

    EXPECT_EQ (strip_entries(), complete_strip());
    EXPECT_NE (source_uuid ("crv_gain"), old_uuid) << "new sources get fresh ids";
    ASSERT_EQ (routing().getNumChildren(), 6);
    expect_curve_routes();
    EXPECT_TRUE (live_sources_match_strip());
}

TEST_F (CurveSources, ALoadedRouteGetsDepthOneAndAMissingSourceIsAppendedWithItsRoute)
{
    // Removes only the crv_reso source and every route from it, then sets each remaining route's
    // depth to 0.3.
    load (host_block ([] (juce::ValueTree& parts) {
        auto strip = parts.getChildWithName (ID::MOD_SRC_TREE);
        auto routes = parts.getChildWithName (ID::MODULATIONS_TREE);
        for (int i = strip.getNumChildren(); --i >= 0;)
        {
            if (strip.getChild (i).getProperty (ID::VORN_CURVE_TARGET_ID).toString() != "crv_reso")
                continue;
            const auto uuid = VTHelpers::get_object_id_as_string (strip.getChild (i));
            strip.removeChild (i, nullptr);
            for (int r = routes.getNumChildren(); --r >= 0;)
                if (routes.getChild (r).getProperty (ID::MOD_SRC_OBJECT_ID).toString() == uuid)
                    routes.removeChild (r, nullptr);
        }
        for (auto route : routes)
            route.setProperty (ID::VALUE, 0.3, nullptr);
    }));

    // The recreated crv_reso source goes to the end of the strip instead of back to its map
    // position, so the expected list moves its entry last.
    auto expected = complete_strip();
    expected.removeString ("VORN_CURVE:crv_reso");
    expected.add ("VORN_CURVE:crv_reso");
    EXPECT_EQ (strip_entries(), expected);

    ASSERT_EQ (routing().getNumChildren(), 6);
    for (const auto& route : routing())
    {
        const auto dest = route.getProperty (ID::MOD_DEST_OBJECT_ID).toString();
        EXPECT_EQ (route.getProperty (ID::MOD_SRC_OBJECT_ID).toString(), source_uuid (dest)) << dest;
        // Routes loaded at depth 0.3 come back at depth 1.0, and each still comes from the strip's
        // source for its destination.
        EXPECT_EQ ((double) route.getProperty (ID::VALUE), 1.0) << dest;
    }
    // The route for the recreated source is appended after the five loaded ones, at index 5.
    EXPECT_EQ (routing().getChild (5).getProperty (ID::MOD_DEST_OBJECT_ID).toString(), "crv_reso");
    EXPECT_TRUE (live_sources_match_strip());
}

TEST_F (CurveSources, ALoadedStateWithoutAStripOrRoutingGetsBothAndOneUndoLeavesNoDuplicates)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::ValueTree&)> change;
    };
    const Case cases[] = {
        { "no main envelope", [] (juce::ValueTree& parts) {
             auto strip = parts.getChildWithName (ID::MOD_SRC_TREE);
             // Only the main envelope is taken out; the curve sources and routes stay.
             strip.removeChild (strip.getChildWithName (ID::MAIN_ADSR_TYPE_ID), nullptr);
         } },
        { "no strip", [] (juce::ValueTree& parts) { parts.removeChild (parts.getChildWithName (ID::MOD_SRC_TREE), nullptr); } },
        { "no strip and no routing", [] (juce::ValueTree& parts) {
             parts.removeChild (parts.getChildWithName (ID::MOD_SRC_TREE), nullptr);
             parts.removeChild (parts.getChildWithName (ID::MODULATIONS_TREE), nullptr);
         } },
    };
    prepare (44100.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken before the load, so after undo the strip must match what it was before this load,
        // not the cut-down loaded version.
        const auto before = strip_entries();
        // Clearing the history makes the one undo below revert this case's load and nothing older.
        model.undo_manager->clearUndoHistory();
        load (host_block (c.change));

        EXPECT_EQ (strip_entries(), complete_strip());
        EXPECT_TRUE (live_sources_match_strip());

        // The whole kick plays, far beyond one sub-block, and the note then ends.
        publish_kick (std::vector<float> (1000, 1.0f));
        int played = 0;
        for (const float x : play (1200, note_on (0)))
            played += x != 0.0f ? 1 : 0;
        // A 1000-sample kick of ones, played over 1200 samples, must give 999 non-zero samples,
        // and no voice may still sound afterwards.
        EXPECT_EQ (played, 999);
        EXPECT_EQ (num_sounding_voices(), 0);

        int routed = 0;
        for (const auto& route : routing())
            routed += route.getProperty (ID::MOD_SRC_OBJECT_ID).toString() == source_uuid (route.getProperty (ID::MOD_DEST_OBJECT_ID).toString()) ? 1 : 0;
        EXPECT_EQ (routed, 6) << "each curve routed from its new source";

        ASSERT_TRUE (model.undo_manager->undo());
        // Undo must restore the earlier strip exactly; sources added by the load must not be added
        // a second time.
        EXPECT_EQ (strip_entries(), before) << "undo brings the former strip back, without a second copy";
        EXPECT_TRUE (live_sources_match_strip());
        ASSERT_TRUE (model.undo_manager->redo());
        EXPECT_EQ (strip_entries(), complete_strip());
        EXPECT_TRUE (live_sources_match_strip());
    }
}

TEST_F (CurveSources, TheMainEnvelopeReturnsAsFirstSourceAndTheSelectionStays)
{
    const auto selected = source_uuid ("crv_pitch");
    // Selects a curve source before the main envelope disappears, to check that restoring the
    // envelope leaves this selection alone.
    model.mod_strip_state->_selected_mod_src_uuid.set (selected);
    auto live = strip();
    // Removes the main envelope straight from the live strip, outside any load, so only
    // init_sanitizers() can bring it back.
    live.removeChild (live.getChildWithName (ID::MAIN_ADSR_TYPE_ID), nullptr);
    ASSERT_FALSE (VornMainEnvelopeSanitizer::has_main_envelope (live));

    model.mod_strip_state->init_sanitizers();
    // The envelope comes back as the first entry, ahead of the curve sources, not appended at the
    // end.
    EXPECT_EQ (strip_entries(), complete_strip());
    EXPECT_EQ (model.mod_strip_state->_selected_mod_src_uuid.get(), selected);
    EXPECT_TRUE (live_sources_match_strip());
}

TEST_F (CurveSources, ACurveSourceFollowsItsCurveFromTheLatestNoteStart)
{
    prepare (44100.0);
    publish_kick (std::vector<float> (100000, 0.0f));
    // A single gain point at time 0.5 with value 0.7.
    add_point (*model.gain_curve, 0.5, 0.7);
    // Two segments: a new note must start again in the first.
    add_point (*model.pitch_curve, 0.0, 0.1);
    add_point (*model.pitch_curve, 0.5, 0.25);
    add_point (*model.pitch_curve, 2.0, 1.0);
    const auto gain_source = live_source ("crv_gain");
    const auto pitch_source = live_source ("crv_pitch");
    // crv_sat has no points, so its source shows what an empty curve yields.
    const auto empty_source = live_source ("crv_sat");
    ASSERT_NE (gain_source, nullptr);
    ASSERT_NE (pitch_source, nullptr);

    EXPECT_EQ (gain_source->get_type(), "CURVE");
    EXPECT_FALSE (gain_source->is_bipolar());

    // No note has been played yet, so every source reads 0 even though the curves have points.
    play (256);
    EXPECT_EQ (gain_source->get_agg_value(), 0.0f) << "nothing before the first note, even with points";

    play (256, note_on (0));
    EXPECT_FLOAT_EQ (gain_source->get_agg_value(), 0.7f) << "a single point holds its value from time 0";
    // voices[3] is not the voice playing the note, yet its value matches the aggregate one.
    EXPECT_FLOAT_EQ (gain_source->get_value (synth.voices[3]), 0.7f) << "the same for every voice";
    EXPECT_EQ (empty_source->get_agg_value(), 0.0f) << "a curve without points offers 0";
    // The value at the start of a sub-block is the curve's at its end.
    EXPECT_NEAR (pitch_source->get_agg_value(), 0.1f + 0.3f * (256.0f / 44100.0f), 1e-6f);

    for (int i = 0; i < 171; ++i)
        play (256);
    // After 172 blocks in total, t = 172*256/44100, about 0.998 s. That lies in the segment from
    // (0.5, 0.25) to (2.0, 1.0), whose value 0.25 + 0.5*(t - 0.5) simplifies to t/2.
    EXPECT_NEAR (pitch_source->get_agg_value(), (172.0f * 256.0f / 44100.0f) / 2.0f, 1e-5f);

    play (256, note_on (0, 62));
    EXPECT_NEAR (pitch_source->get_agg_value(), 0.1f + 0.3f * (256.0f / 44100.0f), 1e-6f) << "a new note restarts the curve";

    // Points changed since the last note are followed from the next one.
    add_point (*model.pitch_curve, 0.001, 1.0);
    play (256, note_on (0, 64));
    EXPECT_GT (pitch_source->get_agg_value(), 0.99f);
}
} // namespace
} // namespace ormo::test
