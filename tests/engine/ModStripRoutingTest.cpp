/*
 * Tests for the mod source strip and the modulation routing working together on one state. The
 * fixture wires strip signals the way the model does, so inserting or removing a strip child adds
 * or removes a live source in the provider. Routing entries become per-destination offset
 * computers whose pairs hold the live source and the depth. The tests check selection after insert
 * and remove, which signals fire, how both sanitize steps repair or drop loaded trees within fixed
 * limits, and how loading rebuilds sources and routes and replaces malformed or taken ids.
 */
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "foundation/ReleasePool.h"
#include "state/HostParameter.h"
#include "state/ID.h"
#include "state/ValueTreeParameter.h"
#include "support/LogReader.h"
#include "support/StateFixture.h"
#include "support/TestModSrc.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <vector>

using namespace ormo;

namespace
{
// Two destinations and two source parameters; later tests find rt_dest_a as a host parameter.
const ParamDescription route_dest_a ("rt_dest_a", "Dest A", "Dest A", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription route_dest_b ("rt_dest_b", "Dest B", "Dest B", -1, false, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
const ParamDescription route_p1 ("rt_p1", "P1", "P1", -1, false, false, false, false, false, 0.0f, 1.0f, 0.25f, 0.5f, "");
const ParamDescription route_p2 ("rt_p2", "P2", "P2", -1, false, false, false, false, false, 0.0f, 1.0f, 0.75f, 0.5f, "");

/** A registered source type with two parameters and a fixed value of 0.8. */
struct RouteSource : test::TestModSrc
{
    // Every RouteSource gives 0.8, so each expected offset is 0.8 times the route's depth.
    RouteSource (juce::String id, const Synth& owner) : TestModSrc (std::move (id), 0.8f, owner) {}
    static juce::Identifier tree_type() { return "ROUTE_SRC"; }
    static juce::StringArray param_ids() { return { "rt_p1", "rt_p2" }; }
    // The tree argument is ignored; only the id passed by the registry matters.
    static IModSrc* factory (juce::ValueTree, juce::String id, const Synth& owner) { return new RouteSource (id, owner); }
};

struct StripAndRouting : ::testing::Test
{
    juce::SharedResourcePointer<ReleasePool> pool;
    test::StateFixture f;
    // Parameters are registered with the shared undo manager, so loads and edits can be undone.
    std::shared_ptr<ParamRegistry> params = std::make_shared<ParamRegistry> (1, f.undo_manager.get(), 4);
    std::shared_ptr<ModSrcRegistry> sources = std::make_shared<ModSrcRegistry> (1);
    std::shared_ptr<ModSrcProvider> provider = std::make_shared<ModSrcProvider> (1);
    std::shared_ptr<ModulationRegistry> routing;
    std::unique_ptr<ModulationUpdater> updater;
    std::unique_ptr<ModStripState> strip;
    Receiver wiring;
    juce::StringArray strip_events;

    // The source type is registered before the strip and routing are built, and host parameters
    // before the parameter registry listens to the state.
    void SetUp() override
    {
        params->register_host_parameters (f.apvts, f.state_lock);
        sources->add<RouteSource>();
        routing = std::make_shared<ModulationRegistry> (f.state_lock, f.undo_manager.get(), params, provider);
        updater = std::make_unique<ModulationUpdater> (1, params, routing);
        strip = std::make_unique<ModStripState> (f.state_lock, f.undo_manager.get(), sources, routing);

        f.state->add_listener (params.get());
        f.state->attach_part (strip.get());
        f.state->attach_part (routing.get());

        // What the model does: live sources follow the strip's children.
        strip->_on_fx_inserted.connect (&wiring, [this] (juce::ValueTree& child, int index) {
            strip_events.add ("inserted " + juce::String (index));
            provider->add_mod_src (sources->create_new_mod_src (child, test::unused_synth()));
        });
        strip->_on_fx_removed.connect (&wiring, [this] (juce::ValueTree& child, int index) {
            strip_events.add ("removed " + juce::String (index));
            provider->remove_mod_src (VTHelpers::get_object_id_as_string (child));
        });
        strip->_on_order_changed.connect (&wiring, [this] (int a, int b) { strip_events.add ("moved " + juce::String (a) + " " + juce::String (b)); });
        strip->_selected_mod_src_uuid._on_change.connect (&wiring, [this] (juce::String) { strip_events.add ("selected"); });
    }

    // A default tree copied from the registry with fresh uuids on it and on all children, so two
    // calls never share ids.
    juce::ValueTree new_source()
    {
        auto source = sources->get_info ("ROUTE_SRC").default_tree.createCopy();
        return VTHelpers::assign_fresh_uuid_recursively (source);
    }

    juce::ValueTree add_source()
    {
        auto source = new_source();
        strip->tree.appendChild (source, nullptr);
        return source;
    }

    // A routing entry for one source and destination; with no depth given it carries no VALUE,
    // which lets the tests check the default.
    static juce::ValueTree make_entry (const juce::String& src, const juce::String& dest, juce::var depth = {})
    {
        auto entry = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
        entry.setProperty (ID::MOD_SRC_OBJECT_ID, src, nullptr);
        entry.setProperty (ID::MOD_DEST_OBJECT_ID, dest, nullptr);
        entry.setProperty (ID::PARAM_TYPE_ID, "mod_depth", nullptr);
        if (! depth.isVoid())
            entry.setProperty (ID::VALUE, depth, nullptr);
        return entry;
    }

    juce::ValueTree route (const juce::ValueTree& source, const juce::String& dest, float depth)
    {
        auto entry = make_entry (VTHelpers::get_object_id_as_string (source), dest, depth);
        routing->tree.appendChild (entry, nullptr);
        return entry;
    }

    // Recomputes the aggregate offset before reading it, because agg_offset is not updated by
    // routing changes on their own.
    float agg_offset_of (const juce::String& id)
    {
        auto param = params->get_param (id);
        param->modulated_value.AT_update_aggregate_offsets();
        return param->modulated_value.agg_offset.get();
    }

    // Number of source and depth pairs in the destination's newest offset computer.
    int pairs_of (const juce::String& id)
    {
        return params->get_param (id)->modulated_value.offset_computer.get_next()->get_num_pairs();
    }
};
} // namespace

TEST_F (StripAndRouting, NewestChildIsSelectedAfterItsSignal)
{
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), ModStripState::NO_SRC);
    auto a = add_source();
    // The insert signal comes before the selection signal, and the new child becomes selected.
    EXPECT_EQ (strip_events, juce::StringArray ({ "inserted 0", "selected" }));
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), VTHelpers::get_object_id_as_string (a));
    EXPECT_EQ (provider->mod_srcs.get_next()->size(), 1);
}

TEST_F (StripAndRouting, RemovalMovesTheSelectionToTheLastChild)
{
    auto a = add_source();
    auto b = add_source();
    auto c = add_source();
    strip->_selected_mod_src_uuid.set (VTHelpers::get_object_id_as_string (a));
    strip_events.clear();

    // Removing the selected child selects the last remaining one, c, not a neighbour of a.
    strip->tree.removeChild (a, nullptr); // selected: the last remaining child is selected
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), VTHelpers::get_object_id_as_string (c));
    strip->tree.removeChild (c, nullptr); // selected again: b
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), VTHelpers::get_object_id_as_string (b));
    auto d = add_source();
    strip_events.clear();
    strip->tree.removeChild (b, nullptr); // not selected: the selection stays
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), VTHelpers::get_object_id_as_string (d));
    // Removing an unselected child sends only the removal, with no selection event.
    EXPECT_EQ (strip_events, juce::StringArray ({ "removed 0" }));
    strip->tree.removeChild (d, nullptr);
    // An empty strip falls back to NO_SRC and leaves the provider without sources.
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), ModStripState::NO_SRC);
    EXPECT_EQ (provider->mod_srcs.get_next()->size(), 0);
}

TEST_F (StripAndRouting, ChangesBelowASourceAndMovesEmitOnlyWhatTheyShould)
{
    auto a = add_source();
    auto b = add_source();
    strip_events.clear();
    PluginParam::add_param (a, "rt_p1");
    a.removeChild (0, nullptr);
    // Adding or removing a parameter below a source fires none of the strip signals.
    EXPECT_TRUE (strip_events.isEmpty());
    strip->tree.moveChild (0, 1, nullptr);
    EXPECT_EQ (strip_events, juce::StringArray ({ "moved 0 1" }));
    // A move keeps the selection on the same uuid.
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), VTHelpers::get_object_id_as_string (b));
}

TEST_F (StripAndRouting, StripSanitizeRepairsParametersAndDropsUnknownTypes)
{
    juce::ValueTree other ("MODS");
    // A tree of another type is not sanitised and gives false.
    EXPECT_FALSE (strip->sanitize (other));

    juce::ValueTree loaded (ID::MOD_SRC_TREE);
    auto missing = new_source(); // loses rt_p2
    missing.removeChild (1, nullptr);
    auto doubled = new_source(); // a second rt_p1, after the first
    PluginParam::add_param (doubled, "rt_p1");
    doubled.getChild (2).setProperty (ID::VALUE, 0.6f, nullptr);
    auto foreign = new_source(); // a parameter the type does not have, and a NaN value
    PluginParam::add_param (foreign, "no_such_param");
    foreign.getChild (0).setProperty (ID::VALUE, std::numeric_limits<double>::quiet_NaN(), nullptr);
    loaded.appendChild (missing, nullptr);
    loaded.appendChild (juce::ValueTree ("ALIEN_SRC"), nullptr);
    loaded.appendChild (doubled, nullptr);
    loaded.appendChild (foreign, nullptr);

    const int logged = test::count_in_log ("ERROR: Removed unknown mod source: ALIEN_SRC");
    EXPECT_TRUE (strip->sanitize (loaded));
    EXPECT_EQ (test::count_in_log ("ERROR: Removed unknown mod source: ALIEN_SRC"), logged + 1);
    ASSERT_EQ (loaded.getNumChildren(), 3);

    const auto type_ids = [] (const juce::ValueTree& t) { return VTHelpers::get_values (t, ID::DYN_PARAM, ID::PARAM_TYPE_ID); };
    EXPECT_EQ (type_ids (loaded.getChild (0)), juce::StringArray ({ "rt_p1", "rt_p2" }));
    // The earlier rt_p1 duplicate is dropped, so the order becomes rt_p2 then the later rt_p1.
    EXPECT_EQ (type_ids (loaded.getChild (1)), juce::StringArray ({ "rt_p2", "rt_p1" }));
    // The later duplicate is kept with its value of 0.6.
    EXPECT_FLOAT_EQ ((float) loaded.getChild (1).getChild (1)[ID::VALUE], 0.6f); // the later duplicate stays
    EXPECT_EQ (type_ids (loaded.getChild (2)), juce::StringArray ({ "rt_p1", "rt_p2" }));
    // The unknown parameter is removed, and the NaN value is removed rather than kept.
    EXPECT_FALSE (loaded.getChild (2).getChild (0).hasProperty (ID::VALUE));
}

TEST_F (StripAndRouting, OffsetComputersFollowTheEntries)
{
    auto a = add_source();
    auto b = add_source();

    auto first = route (a, "rt_dest_a", 1.0f);
    EXPECT_EQ (pairs_of ("rt_dest_a"), 1);
    // Depth 1 times the fixed 0.8.
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_a"), 0.8f);

    route (b, "rt_dest_b", -0.5f);
    // -0.5 * 0.8 = -0.4.
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_b"), -0.4f);

    // Same source and destination again: the record is replaced, one pair with the new depth.
    auto second = route (a, "rt_dest_a", 0.5f);
    EXPECT_EQ (pairs_of ("rt_dest_a"), 1);
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_a"), 0.4f);

    // Two sources to one destination: the sum of both products.
    route (b, "rt_dest_a", 0.25f);
    EXPECT_EQ (pairs_of ("rt_dest_a"), 2);
    // 0.5 * 0.8 + 0.25 * 0.8 = 0.4 + 0.2.
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_a"), 0.4f + 0.2f);

    // Removing either entry of the replaced key removes the record.
    routing->tree.removeChild (first, nullptr);
    // Removing the older entry of the replaced key drops the record, leaving only b's 0.2, while
    // the newer entry stays in the tree.
    EXPECT_EQ (pairs_of ("rt_dest_a"), 1);
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_a"), 0.2f);
    EXPECT_TRUE (second.getParent().isValid());
}

TEST_F (StripAndRouting, EntryWithoutValueGetsZeroWithoutUndoAndEmptySourceSlot)
{
    // Marks the state as unsaved in advance, so that marking it again cannot add an undo step.
    f.state->set_has_unsaved_changes (true); // so the flag itself adds no undo step
    f.undo_manager->clearUndoHistory();
    auto entry = make_entry ("not-live-yet", "rt_dest_b");
    routing->tree.appendChild (entry, nullptr);
    EXPECT_TRUE (entry.hasProperty (ID::VALUE));
    EXPECT_DOUBLE_EQ ((double) entry[ID::VALUE], 0.0);
    // The default depth of 0 is written without an undoable step.
    EXPECT_FALSE (f.undo_manager->canUndo());
    auto computer = params->get_param ("rt_dest_b")->modulated_value.offset_computer.get_next();
    ASSERT_EQ (computer->get_num_pairs(), 1);
    // No live source has this uuid, so the pair holds a null source and adds nothing.
    EXPECT_EQ (computer->sources[0], nullptr);
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_b"), 0.0f);
}

TEST_F (StripAndRouting, RoutingSanitizeDropsUnknownDestinationsAndNonFiniteDepths)
{
    EXPECT_FALSE (routing->sanitize (juce::ValueTree (ID::MOD_SRC_TREE)));
    juce::ValueTree loaded (ID::MODULATIONS_TREE);
    loaded.appendChild (make_entry ("s", "no_such_param", 1.0), nullptr);
    loaded.appendChild (make_entry ("s", "", 1.0), nullptr);
    // The infinite depth is removed from the entry, but the entry stays because its destination is
    // known.
    loaded.appendChild (make_entry ("s", "rt_dest_a", std::numeric_limits<double>::infinity()), nullptr);
    EXPECT_TRUE (routing->sanitize (loaded));
    // Unknown and empty destinations are dropped, and one entry is left.
    ASSERT_EQ (loaded.getNumChildren(), 1);
    EXPECT_EQ (loaded.getChild (0)[ID::MOD_DEST_OBJECT_ID].toString(), "rt_dest_a");
    EXPECT_FALSE (loaded.getChild (0).hasProperty (ID::VALUE));
}

TEST_F (StripAndRouting, LoadedStateRebuildsSourcesAndRoutes)
{
    auto a = add_source();
    route (a, "rt_dest_a", 1.0f);
    // The encoded state holds one source and one route, taken before both parts are emptied.
    auto block = TheState::encode_state (f.apvts.copyState(), true);
    const auto a_id = VTHelpers::get_object_id_as_string (a);

    // Empty both, then load: the source is live again and its route's computer holds it.
    routing->tree.removeAllChildren (nullptr);
    strip->tree.removeAllChildren (nullptr);
    EXPECT_EQ (pairs_of ("rt_dest_a"), 0);

    // Loading recreates the strip child through the insert signal and routes to the new live
    // source.
    ASSERT_TRUE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));
    ASSERT_EQ (strip->tree.getNumChildren(), 1);
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), a_id);
    auto computer = params->get_param ("rt_dest_a")->modulated_value.offset_computer.get_next();
    ASSERT_EQ (computer->get_num_pairs(), 1);
    ASSERT_NE (computer->sources[0], nullptr);
    EXPECT_EQ (computer->sources[0]->uuid, a_id);
    EXPECT_FLOAT_EQ (agg_offset_of ("rt_dest_a"), 0.8f);

    // One undo empties the routing again and the computer follows.
    ASSERT_TRUE (f.undo_manager->undo());
    EXPECT_EQ (pairs_of ("rt_dest_a"), 0);
    EXPECT_EQ (strip->_selected_mod_src_uuid.get(), ModStripState::NO_SRC);
}

TEST_F (StripAndRouting, StripSanitizeKeepsABoundedNumberOfSourcesOfBoundedSize)
{
    // Four sources of a type at most, each holding at most 4 x 2 + 4 = 12 trees; unknown
    // sources beyond the sixteenth are summed up in one line.
    juce::ValueTree loaded (ID::MOD_SRC_TREE);
    auto oversized = new_source();
    // Two default parameters plus 11 more give 13 trees, above the limit of 12.
    for (int i = 0; i < 11; ++i)
        PluginParam::add_param (oversized, "rt_p1");
    loaded.appendChild (oversized, nullptr);
    juce::StringArray kept_ids;
    // Ten more route sources, of which only the first four fit, each followed by two unknown
    // sources: twenty unknowns in all.
    for (int i = 0; i < 10; ++i)
    {
        auto source = new_source();
        if (i < 4)
            kept_ids.add (VTHelpers::get_object_id_as_string (source));
        loaded.appendChild (source, nullptr);
        loaded.appendChild (juce::ValueTree ("ALIEN_SRC"), nullptr);
        loaded.appendChild (juce::ValueTree ("ALIEN_SRC"), nullptr);
    }

    const juce::StringArray lines { "ERROR: Removed unknown mod source: ALIEN_SRC", "ERROR: Removed 4 more unknown mod sources",
                                    "ERROR: Removed 6 mod sources of type ROUTE_SRC beyond the 4 a strip holds",
                                    "ERROR: Removed 1 mod sources of type ROUTE_SRC holding more than 12 trees" };
    std::vector<int> logged;
    for (const auto& line : lines)
        logged.push_back (test::count_in_log (line));

    EXPECT_TRUE (strip->sanitize (loaded));
    juce::StringArray ids;
    for (const auto& source : loaded)
        ids.add (VTHelpers::get_object_id_as_string (source));
    EXPECT_EQ (ids, kept_ids);
    // Only the first max_logged_removals unknowns are logged one by one; the other four are
    // counted in one summary line.
    EXPECT_EQ (test::count_in_log (lines[0]), logged[0] + ModStripState::max_logged_removals);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ (test::count_in_log (lines[i]), logged[(size_t) i] + 1) << lines[i];
}

TEST_F (StripAndRouting, MalformedOrTakenIdsAreReplacedAndReferencesFollowOnlyWhenUnambiguous)
{
    auto info = sources->get_info ("ROUTE_SRC");
    // Raises the per-strip limit so all five sources below survive sanitize.
    info.max_in_strip = 8;
    sources->add_info ("ROUTE_SRC", info);

    const auto well_formed = VTHelpers::make_object_id();
    auto make = [this] (const juce::String& id) {
        auto source = new_source();
        source.setProperty (ID::OBJECT_ID, id, nullptr);
        return source;
    };
    auto first = make (well_formed);   // keeps its id
    auto second = make (well_formed);  // taken: a fresh one, references stay with the first
    auto lonely = make ("src-lonely"); // malformed and alone: references follow
    auto twin_a = make ("src-twin");   // malformed twice: references stay where they are
    auto twin_b = make ("src-twin");
    // A source parameter that carries a host parameter's key must get a fresh id without taking
    // over the host parameter.
    first.getChild (0).setProperty (ID::OBJECT_ID, "rt_dest_a", nullptr); // a host parameter's key
    first.getChild (1).setProperty (ID::OBJECT_ID, "param-lonely", nullptr);
    // Takes an id already used in another source, so one of the two must be replaced.
    second.getChild (0).setProperty (ID::OBJECT_ID, VTHelpers::get_object_id_as_string (lonely.getChild (0)), nullptr);

    juce::ValueTree strip_part (ID::MOD_SRC_TREE);
    for (auto* source : { &first, &second, &lonely, &twin_a, &twin_b })
        strip_part.appendChild (*source, nullptr);

    juce::ValueTree routing_part (ID::MODULATIONS_TREE);
    routing_part.appendChild (make_entry (well_formed, "rt_dest_a", 0.1), nullptr);
    routing_part.appendChild (make_entry ("src-lonely", "rt_dest_a", 0.2), nullptr);
    routing_part.appendChild (make_entry ("src-twin", "rt_dest_b", 0.3), nullptr);
    routing_part.appendChild (make_entry (well_formed, "param-lonely", 0.4), nullptr);
    routing_part.appendChild (make_entry (well_formed, "rt_dest_b", 0.5), nullptr);
    // The second entry gets a malformed id and the third copies the first's id, so routing ids
    // must be repaired too.
    routing_part.getChild (1).setProperty (ID::OBJECT_ID, "entry", nullptr);
    routing_part.getChild (2).setProperty (ID::OBJECT_ID, routing_part.getChild (0)[ID::OBJECT_ID], nullptr);

    auto state = f.apvts.copyState();
    auto parts = state.getChildWithName (ID::PARTS);
    // Swaps in the hand-built strip and routing parts so the load goes through the normal state
    // path.
    parts.removeChild (parts.getChildWithName (ID::MOD_SRC_TREE), nullptr);
    parts.removeChild (parts.getChildWithName (ID::MODULATIONS_TREE), nullptr);
    parts.appendChild (strip_part, nullptr);
    parts.appendChild (routing_part, nullptr);
    const auto block = TheState::encode_state (state, true);
    const auto host_name = params->get_param ("rt_dest_a")->description.host_name;
    ASSERT_TRUE (f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {}));

    // Every id of the live strip and routing is one of its own.
    std::set<juce::String> seen;
    // Walks the whole strip below its root: each id must be well formed and used only once, with
    // routing ids checked in the same set.
    VTHelpers::apply_to_all_childs_recursively (strip->tree, [&] (juce::ValueTree& t) {
        if (t == strip->tree)
            return;
        const auto id = VTHelpers::get_object_id_as_string (t);
        EXPECT_TRUE (VTHelpers::is_object_id (id)) << id;
        EXPECT_TRUE (seen.insert (id).second) << id;
    });
    for (const auto& entry : routing->tree)
        EXPECT_TRUE (VTHelpers::is_object_id (VTHelpers::get_object_id_as_string (entry)) && seen.insert (VTHelpers::get_object_id_as_string (entry)).second);
    ASSERT_EQ (strip->tree.getNumChildren(), 5);
    const auto live_id = [this] (int i) { return VTHelpers::get_object_id_as_string (strip->tree.getChild (i)); };
    // The first holder of the well-formed id keeps it.
    EXPECT_EQ (live_id (0), well_formed);

    // Each source answers with its own parameters; the host parameter stays as it was.
    for (const auto& source : strip->tree)
    {
        for (const auto* type_id : { "rt_p1", "rt_p2" })
        {
            const auto param = params->get_param (source, type_id);
            ASSERT_NE (param, nullptr) << type_id;
            auto* value = dynamic_cast<ValueTreeParameter*> (param->float_value.get());
            ASSERT_NE (value, nullptr);
            // Each source's parameters are backed by that source's own tree.
            EXPECT_EQ (value->tree.getParent(), source);
        }
    }
    // The host parameter keeps its name and type after the clash.
    EXPECT_EQ (params->get_param ("rt_dest_a")->description.host_name, host_name);
    EXPECT_NE (dynamic_cast<HostParameter*> (params->get_param ("rt_dest_a")->float_value.get()), nullptr);

    // The references, by depth: which source and which parameter each entry now means.
    std::map<double, std::pair<juce::String, juce::String>> routes;
    for (const auto& entry : routing->tree)
        routes[(double) entry[ID::VALUE]] = { entry[ID::MOD_SRC_OBJECT_ID].toString(), entry[ID::MOD_DEST_OBJECT_ID].toString() };
    const auto lonely_param = VTHelpers::get_object_id_as_string (strip->tree.getChild (0).getChild (1));
    EXPECT_EQ (routes[0.1], std::make_pair (well_formed, juce::String ("rt_dest_a")));
    // The lonely malformed source got a new id, and its route followed to it.
    EXPECT_EQ (routes[0.2], std::make_pair (live_id (2), juce::String ("rt_dest_a")));
    // Two sources shared the malformed id, so the route cannot tell which one it meant and keeps
    // the old text.
    EXPECT_EQ (routes[0.3], std::make_pair (juce::String ("src-twin"), juce::String ("rt_dest_b")));
    // The route follows the renamed parameter of the first source.
    EXPECT_EQ (routes[0.4], std::make_pair (well_formed, lonely_param));
    EXPECT_EQ (routes.size(), 5u);
    // rt_dest_a holds the 0.1 and 0.2 routes.
    EXPECT_EQ (pairs_of ("rt_dest_a"), 2);
    ASSERT_NE (params->get_param (lonely_param), nullptr);
    EXPECT_EQ (params->get_param (lonely_param)->modulated_value.offset_computer.get_next()->get_num_pairs(), 1);
}

TEST_F (StripAndRouting, RoutingSanitizeKeepsABoundedNumberOfPlainEntries)
{
    // A low limit so that a few entries are enough to exceed it.
    routing->max_loaded_entries = 3;
    juce::ValueTree loaded (ID::MODULATIONS_TREE);
    auto holding = make_entry ("s", "rt_dest_a", 0.0);
    // An entry with a child tree of its own is dropped whatever its destination.
    holding.appendChild (juce::ValueTree (ID::DYN_PARAM), nullptr);
    loaded.appendChild (holding, nullptr);
    for (int i = 0; i < 5; ++i)
        loaded.appendChild (make_entry ("s", "rt_dest_b", (double) i), nullptr);

    const juce::StringArray lines { "ERROR: Removed 1 modulations holding trees of their own",
                                    "ERROR: Removed 2 modulations beyond the 3 a routing holds" };
    const int logged_0 = test::count_in_log (lines[0]);
    const int logged_1 = test::count_in_log (lines[1]);
    EXPECT_TRUE (routing->sanitize (loaded));
    ASSERT_EQ (loaded.getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ ((double) loaded.getChild (i)[ID::VALUE], (double) i);
    EXPECT_EQ (test::count_in_log (lines[0]), logged_0 + 1);
    EXPECT_EQ (test::count_in_log (lines[1]), logged_1 + 1);
}
