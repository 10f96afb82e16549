/*
 * Exercises ParamRegistry over a StateFixture with four voices. The registry holds one entry per
 * host-parameter row, plus one entry per DYN_PARAM tree with an object id that is added under the
 * attached modulation-strip tree, and it drops that entry again when the tree leaves. Lookups go
 * by registry key, by source tree plus type id, or by best match, and batches hold back publishing
 * the map until their outer end. The audio-thread calls are driven directly here: per-voice and
 * aggregate offset updates from modulation computers, and per-voice and synth sample countdowns.
 */
#include "state/HostParameter.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"
#include "state/ValueTreeParameter.h"
#include "support/StateFixture.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

#include <set>

using namespace ormo;

namespace
{
// reg_host's row counts as a host row and reg_rate's does not, as the key check in the first test
// shows; reg_rate spans 0..8 with a plain default of 2.
const ParamDescription reg_host_row ("reg_host", "Host", "Reg Host", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription reg_rate_row ("reg_rate", "Rate", "Rate", -1, false, false, true, false, false, 0.0f, 8.0f, 0.5f, 2.0f, "");

/** A part that only owns a tree, like the modulation strip. */
struct StripPart : TheState::Part
{
    // The tree gets a unique object id and the same type as the part.
    StripPart() : TheState::Part (ID::MOD_SRC_TREE), tree (VTHelpers::make_unique_value_tree (ID::MOD_SRC_TREE)) {}
    juce::ValueTree get_value_tree() const override { return tree; }
    // Accepts every loaded tree unchanged.
    bool sanitize (juce::ValueTree) override { return true; }
    juce::ValueTree tree;
};

struct RegistryTest : ::testing::Test
{
    static constexpr int num_voices = 4;
    // The registry sizes each parameter's voice-offset array to num_voices, as the tests check.
    test::StateFixture f { 1, test::StateFixture::WithRegistry { num_voices } };
    StripPart strip;
    ParamRegistry& registry = *f.param_registry;

    // Only after this attach do changes to strip.tree reach the registry.
    void SetUp() override { f.state->attach_part (&strip); }

    /** A source tree: two parameters of a row, one of no known row, one nested
        with a value of its own, and one without object_id. */
    static juce::ValueTree make_source()
    {
        // Of the five DYN_PARAM trees built here only four carry an object id, so four
        // registrations are expected; the two reg_rate entries get distinct ids.
        auto source = VTHelpers::make_unique_value_tree ("TEST_SRC");
        PluginParam::add_param (source, "reg_rate");
        PluginParam::add_param (source, "reg_rate");
        PluginParam::add_param (source, "no_such_row");
        juce::ValueTree group ("GROUP");
        PluginParam::add_param (group, "reg_rate");
        // The nested parameter carries its own value 6, which registration must keep instead of
        // writing the row's default.
        group.getChild (0).setProperty (ID::VALUE, 6.0, nullptr);
        source.appendChild (group, nullptr);
        // Built by hand without OBJECT_ID, so the registry skips it.
        juce::ValueTree anonymous (ID::DYN_PARAM);
        anonymous.setProperty (ID::PARAM_TYPE_ID, "reg_rate", nullptr);
        source.appendChild (anonymous, nullptr);
        return source;
    }

    static juce::StringArray dyn_param_ids (const juce::ValueTree& source)
    {
        juce::StringArray ids;
        // The walk also enters nested groups in tree order, so ids[0] and ids[1] are the two
        // top-level reg_rate entries, ids[2] is the unknown row and ids[3] is the nested one.
        VTHelpers::apply_to_all_childs_recursively (source, [&] (juce::ValueTree& t) {
            if (t.hasType (ID::DYN_PARAM) && t.hasProperty (ID::OBJECT_ID))
                ids.add (VTHelpers::get_object_id_as_string (t));
        });
        return ids;
    }
};
} // namespace

TEST_F (RegistryTest, HoldsExactlyTheHostParametersByRowId)
{
    std::set<juce::String> host_rows;
    // The expected keys are every row of the global table flagged is_host_param, not only the two
    // defined in this file.
    for (juce::HashMap<juce::String, ParamDescription>::Iterator it (ParamDescription::get_all_param_descriptions()); it.next();)
        if (it.getValue().is_host_param)
            host_rows.insert (it.getKey());

    const auto map = registry.get_params();
    std::set<juce::String> keys;
    for (const auto& [key, param] : *map)
    {
        keys.insert (key);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->description.id, key);
        // Each host entry wraps a HostParameter that points at the fixture's own host parameter of
        // the same id.
        auto* host = dynamic_cast<HostParameter*> (param->float_value.get());
        ASSERT_NE (host, nullptr) << key;
        EXPECT_EQ (host->host_param, f.param (key));
        EXPECT_EQ (param->modulated_value.voice_offsets.size(), num_voices);
    }
    EXPECT_EQ (keys, host_rows);
    // reg_rate is not a host row, so it appears only when a source tree brings it.
    EXPECT_TRUE (keys.count ("reg_host") == 1 && keys.count ("reg_rate") == 0);
}

TEST_F (RegistryTest, FollowsTheDynamicParametersOfAddedAndRemovedSources)
{
    const auto hosts = registry.get_params()->size();
    auto source = make_source();
    const auto ids = dyn_param_ids (source);
    ASSERT_EQ (ids.size(), 4);

    // The add goes through the undo manager, so the undo at the end can bring the source back.
    f.undo_manager->start_new_transaction ("add source");
    strip.tree.appendChild (source, f.undo_manager.get());

    EXPECT_EQ (registry.get_params()->size(), hosts + 4);
    for (const auto& id : ids)
    {
        auto param = registry.get_param (id);
        ASSERT_NE (param, nullptr) << id;
        auto* value = dynamic_cast<ValueTreeParameter*> (param->float_value.get());
        ASSERT_NE (value, nullptr);
        // Every registered tree ends with a VALUE property, taken from the row's default where the
        // tree had none.
        EXPECT_TRUE (value->tree.hasProperty (ID::VALUE));
        EXPECT_EQ (param->modulated_value.voice_offsets.size(), num_voices);
    }
    const auto rate = registry.get_param (ids[0]);
    EXPECT_EQ (rate->description.id, "reg_rate");
    EXPECT_NEAR (rate->float_value->get_ranged_value(), 2.0f, 1e-5f) << "the row's default";
    // no_such_row has no row in the table, so its entry carries the INVALID type id.
    EXPECT_EQ (registry.get_param (ids[2])->description.id, ParamDescription::INVALID_TYPE_ID);
    EXPECT_FLOAT_EQ (registry.get_param (ids[3])->float_value->get_ranged_value(), 6.0f) << "its own value stays";

    // The same ids arriving again register nothing new, and the copy never answers
    // with the original's parameter.
    strip.tree.appendChild (source.createCopy(), nullptr);
    // createCopy keeps the object ids, so every id is already taken and the map does not grow.
    EXPECT_EQ (registry.get_params()->size(), hosts + 4);
    EXPECT_EQ (registry.get_param (ids[0]), rate);
    EXPECT_EQ (registry.get_param (source, "reg_rate"), rate);
    // A lookup by tree and type id only finds entries whose tree is the registered one, never the
    // copy.
    EXPECT_EQ (registry.get_param (strip.tree.getChild (1), "reg_rate"), nullptr);
    // The copy's trees were never registered, so removing it unregisters nothing.
    strip.tree.removeChild (1, nullptr);
    EXPECT_EQ (registry.get_param (ids[0]), rate) << "a duplicate's removal takes nothing along";

    f.undo_manager->start_new_transaction ("remove source");
    // Removing the source unregisters all four of its entries.
    strip.tree.removeChild (source, f.undo_manager.get());
    EXPECT_EQ (registry.get_params()->size(), hosts);
    for (const auto& id : ids)
        EXPECT_EQ (registry.get_param (id), nullptr);

    // A holder keeps its parameter working on the detached tree.
    rate->float_value->set_value_01_wo_um (1.0f);
    // Normalised 1.0 maps to reg_rate's max 8, even though the tree is no longer attached.
    EXPECT_FLOAT_EQ (rate->float_value->get_ranged_value(), 8.0f);

    // Undo re-attaches the source tree, and the registry registers its four parameters again.
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_EQ (registry.get_params()->size(), hosts + 4);
    EXPECT_NE (registry.get_param (ids[0]), nullptr);
}

TEST_F (RegistryTest, ATreeWithAHostParametersIdNeitherAnswersForItNorUnregistersIt)
{
    // A DYN_PARAM whose object id equals a host key.
    juce::ValueTree impostor (ID::DYN_PARAM);
    impostor.setProperty (ID::OBJECT_ID, "reg_host", nullptr);
    impostor.setProperty (ID::PARAM_TYPE_ID, "reg_rate", nullptr);
    const auto host = registry.get_param ("reg_host");

    strip.tree.appendChild (impostor, nullptr);
    // The host entry keeps its key; the impostor does not replace it.
    EXPECT_EQ (registry.get_param ("reg_host"), host);
    EXPECT_EQ (registry.get_param (strip.tree, "reg_rate"), nullptr) << "a source asking for its rate never gets the host parameter";
    strip.tree.removeChild (impostor, nullptr);
    // The impostor never took the key, so its removal leaves the host entry in place.
    EXPECT_EQ (registry.get_param ("reg_host"), host);
}

TEST_F (RegistryTest, ABatchPublishesOneMapWhichLookupsSeeBeforeIt)
{
    // Kept to tell whether anything was published during the batch.
    const auto published = registry.params.get_next();
    auto first = make_source();
    auto second = make_source();

    registry.begin_batch();
    registry.begin_batch(); // nested: only the outer end publishes
    strip.tree.appendChild (first, nullptr);
    strip.tree.appendChild (second, nullptr);
    // first is added and removed within the batch, so it must leave no trace in the published map.
    strip.tree.removeChild (first, nullptr);
    const auto id = dyn_param_ids (second)[0];
    // Inside the batch, get_param already answers from the pending changes.
    ASSERT_NE (registry.get_param (id), nullptr) << "the message thread sees the batch";
    EXPECT_EQ (registry.get_param (dyn_param_ids (first)[0]), nullptr);
    // This inner end only lowers the depth to one, so nothing is published yet.
    registry.end_batch();
    EXPECT_EQ (registry.params.get_next(), published) << "nothing published before the batch ends";
    EXPECT_EQ (registry.params.get_current(), published);

    // The outer end publishes one map, and get_current then matches it.
    registry.end_batch();
    EXPECT_NE (registry.params.get_next(), published);
    EXPECT_EQ (registry.params.get_current(), registry.params.get_next());
    EXPECT_EQ (registry.params.get_next()->count (id), 1u);

    registry.end_batch(); // an end without a begin changes nothing
    strip.tree.removeChild (second, nullptr);
    EXPECT_EQ (registry.get_param (id), nullptr) << "outside a batch every change publishes at once";
}

TEST_F (RegistryTest, LookupsByKeyByTypeIdAndBestMatch)
{
    auto source = VTHelpers::make_unique_value_tree ("TEST_SRC");
    juce::ValueTree by_id (ID::DYN_PARAM); // named by "id", which lookups ignore
    by_id.setProperty (ID::OBJECT_ID, VTHelpers::make_object_id(), nullptr);
    by_id.setProperty (ID::PARAM_ID, "A", nullptr);
    source.appendChild (by_id, nullptr);
    // This child has the type id "A", and its object id is the key expected below.
    PluginParam::add_param (source, "A");
    PluginParam::add_param (source, "reg_host");
    strip.tree.appendChild (source, nullptr);

    const auto a = registry.get_param (source, "A");
    ASSERT_NE (a, nullptr);
    // The key is the object id of child 1, the add_param entry, not of the by_id tree.
    EXPECT_EQ (a->float_value->registry_key, VTHelpers::get_object_id_as_string (source.getChild (1)));
    EXPECT_EQ (registry.find_best_match (source, "A"), a);

    // For a host id, find_best_match prefers the host entry over the source's own reg_host
    // parameter, which get_param (source, ...) returns instead.
    const auto host = registry.find_best_match (source, "reg_host");
    ASSERT_NE (host, nullptr);
    EXPECT_NE (dynamic_cast<HostParameter*> (host->float_value.get()), nullptr) << "a host parameter id wins";
    EXPECT_NE (registry.get_param (source, "reg_host"), host);

    // Misses and an invalid tree must return nullptr without publishing a new map, so the map
    // pointer stays the same.
    const auto before = registry.get_params();
    EXPECT_EQ (registry.get_param ("nothing"), nullptr);
    EXPECT_EQ (registry.find_best_match (source, "nothing"), nullptr);
    EXPECT_EQ (registry.get_param (juce::ValueTree(), "A"), nullptr);
    EXPECT_EQ (registry.get_params(), before);
}

TEST_F (RegistryTest, PerVoiceUpdateWritesEachParameterInsideTheVoiceArrays)
{
    // Built with 0.5, the value the offsets below follow from; the test reads its last_voice and
    // value_reads.
    auto source = std::make_shared<test::TestModSrc> ("src", 0.5f);
    auto modulated = registry.get_param ("reg_host");
    // Depth -0.5 on the value 0.5 gives an offset of -0.25.
    modulated->modulated_value.offset_computer.set_next (test::make_computer ({ { source, -0.5f } }));
    // plain is whichever entry comes first in the map, and the assert makes sure it is not the
    // modulated one.
    auto plain = registry.get_params()->begin()->second;
    ASSERT_NE (plain, modulated);

    // A stale offset: left by a modulation that is then taken away.
    plain->modulated_value.offset_computer.set_next (test::make_computer ({ { source, 1.8f } }));
    // 0.5 times 1.8 puts 0.9 into voice 2's slot.
    registry.AT_force_update_all_modulated_params (test::fake_voice (2), 2);
    ASSERT_FLOAT_EQ (plain->modulated_value.get_voice_offset (2), 0.9f);
    // An empty computer must zero the slot on the next update instead of leaving 0.9 behind.
    plain->modulated_value.offset_computer.set_next (std::make_shared<ModValueOffsetComputer>());

    registry.AT_force_update_all_modulated_params (test::fake_voice (2), 2);
    EXPECT_FLOAT_EQ (modulated->modulated_value.get_voice_offset (2), -0.25f);
    EXPECT_EQ (source->last_voice, test::fake_voice (2));
    // Voice 1 was never updated, so its slot stays 0.
    EXPECT_FLOAT_EQ (modulated->modulated_value.get_voice_offset (1), 0.0f);
    EXPECT_FLOAT_EQ (plain->modulated_value.get_voice_offset (2), 0.0f) << "no modulation gives 0";

    const int reads = source->value_reads;
    // The indexes num_voices and -1 fall outside the four-slot arrays, so the source must not be
    // read for them.
    registry.AT_force_update_all_modulated_params (test::fake_voice (5), num_voices);
    registry.AT_force_update_all_modulated_params (test::fake_voice (5), -1);
    EXPECT_EQ (source->value_reads, reads) << "a voice outside the arrays is not evaluated";

    registry.AT_update_all_aggregate_offsets();
    // With only voice 2 carrying -0.25, the aggregate is that same -0.25.
    EXPECT_FLOAT_EQ (modulated->modulated_value.agg_offset.get(), -0.25f);

    // A parameter first modulated after the walks began is walked from then on.
    std::shared_ptr<PluginParam> late;
    for (const auto& entry : *registry.get_params())
        if (entry.second != plain && entry.second != modulated)
            late = entry.second;
    ASSERT_NE (late, nullptr);
    // 0.5 times 0.5 gives 0.25, picked up although this computer was set after the earlier walks.
    late->modulated_value.offset_computer.set_next (test::make_computer ({ { source, 0.5f } }));
    registry.AT_force_update_all_modulated_params (test::fake_voice (3), 3);
    registry.AT_update_all_aggregate_offsets();
    EXPECT_FLOAT_EQ (late->modulated_value.get_voice_offset (3), 0.25f);
    EXPECT_FLOAT_EQ (late->modulated_value.agg_offset.get(), 0.25f);
}

TEST_F (RegistryTest, CountdownsFireAtOnceThenEvery512Samples)
{
    struct Step
    {
        int samples;
        bool due;
    };
    // Trace: 10 fires at once; 256 and 255 add up to 511 and do not fire; the next 1 reaches 512
    // and fires; 600 fires; the count then restarts at 512 instead of carrying the 88 over, so 511
    // does not fire.
    const Step steps[] = { { 10, true }, { 256, false }, { 255, false }, { 1, true }, { 600, true }, { 511, false } };

    // Each voice keeps its own countdown, and every one starts out due.
    for (int voice = 0; voice < num_voices; ++voice)
        for (const auto& s : steps)
            EXPECT_EQ (registry.AT_count_down_voice (voice, s.samples), s.due) << voice << " " << s.samples;
    // The synth countdown follows the same sequence independently of the voices.
    for (const auto& s : steps)
        EXPECT_EQ (registry.AT_count_down_synth (s.samples), s.due) << s.samples;

    // Voice indexes outside the arrays never report due.
    EXPECT_FALSE (registry.AT_count_down_voice (num_voices, 1000));
    EXPECT_FALSE (registry.AT_count_down_voice (-1, 1000));
}
