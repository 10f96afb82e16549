/*
 * Tests the pass that walks a kit's components and binds each syncable widget to a parameter found
 * in a registry. RecordingSyncable stands in for a widget and records the registry key and undo
 * manager it is handed, and TestParams builds a registry from DYN_PARAM trees registered as the
 * state does. The cases cover how a "$" in a widget's id becomes the state's modulation source
 * index, padded or plain, and how an id may name a state's own dynamic parameter by its type. They
 * also check that widgets without an id or with an unknown one stay unbound, and that each pass
 * fires the kit's synced signal once, even for an empty kit. The last test reads buttons from a
 * layout description and binds them through the same pass.
 */
#include "kick/KickModelFixture.h"
#include "state/ID.h"
#include "ui/LayoutTestSupport.h"
#include "ui/SyncableButton.h"
#include "ui/UixHelper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ormo
{
namespace
{
/** A widget that records the parameters it is bound to (by registry key). */
struct RecordingSyncable : juce::Component, Layoutable, Syncable
{
    // The id goes into _sync_to, which the pass reads; the default empty id leaves the widget out
    // of binding, as the unnamed widget below shows.
    explicit RecordingSyncable (juce::String id = {}) : Layoutable (nullptr, *this, {}), Syncable (this) { _sync_to = id; }

    // Records instead of binding: the key is taken from the parameter's float value, so the test
    // sees which registered parameter was handed over.
    void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) override
    {
        bound.add (param->float_value->registry_key);
        undo_managers.push_back (undo_manager);
    }

    // One entry per call, so a second pass shows up as a repeated key.
    juce::StringArray bound;
    std::vector<OrmoUndoManager*> undo_managers;
};

/** A registry of dynamic parameters registered under the given keys. */
struct TestParams
{
    // Each key becomes a parameter of type "no_type", which no widget id in these tests names, so
    // only the key itself can match.
    explicit TestParams (const juce::StringArray& keys)
    {
        for (const auto& key : keys)
            add (key, "no_type");
    }

    /** A DYN_PARAM tree with this object_id and type_id, registered as the state does. */
    juce::ValueTree add (const juce::String& key, const juce::String& type_id)
    {
        juce::ValueTree tree (ID::DYN_PARAM);
        tree.setProperty (ID::OBJECT_ID, key, nullptr);
        tree.setProperty (ID::PARAM_TYPE_ID, type_id, nullptr);
        holder.appendChild (tree, nullptr);
        // Registration goes through the registry's child-added handler with the holder as parent;
        // the returned tree is the one the registered parameter answers for.
        registry.state_change_child_added (holder, tree);
        return tree;
    }

    // Declared before the registry, which takes its address: members are built in declaration
    // order.
    OrmoUndoManager undo_manager { -1, 10 };
    ParamRegistry registry { -1, &undo_manager, 1 };
    juce::ValueTree holder { "HOLDER" };
};

// A state carrying the modulation source index that the pass puts in place of "$".
juce::ValueTree state_with_index (int index)
{
    juce::ValueTree state ("STATE");
    state.setProperty (ID::MOD_SRC_INDEX, index, nullptr);
    return state;
}
} // namespace

// When both the padded and the plain form are registered, the padded one wins. An invalid tree or
// one without the index counts as index 0, and -1 pads to "0-1". An empty expected key means
// nothing is bound, as with index 4 against "m_03_x".
TEST (BindingPass, DollarStandsForTheModulationSourceIndex)
{
    const struct
    {
        juce::StringArray params;
        juce::ValueTree state;
        const char* bound;
    } cases[] = {
        { { "m_03_x", "m_3_x" }, state_with_index (3), "m_03_x" },
        { { "m_3_x" }, state_with_index (3), "m_3_x" },
        { { "m_12_x" }, state_with_index (12), "m_12_x" },
        { { "m_00_x", "m_0_x" }, juce::ValueTree(), "m_00_x" },
        { { "m_0_x" }, juce::ValueTree ("NO_INDEX"), "m_0_x" },
        { { "m_0-1_x", "m_-1_x" }, state_with_index (-1), "m_0-1_x" },
        { { "m_-1_x" }, state_with_index (-1), "m_-1_x" },
        { { "m_03_x" }, state_with_index (4), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params.joinIntoString (",") + " " + juce::String (c.bound));
        // A fresh registry, kit and widget per case, so no binding carries over.
        TestParams test_params (c.params);
        UiKit kit ("k");
        RecordingSyncable widget ("m_$_x");
        kit.add_initial_component ("w", &widget, false);

        UixHelper::sync_to_state (kit, c.state, test_params.registry);

        // An empty expected string stands for no binding at all, so it is compared with an empty
        // array.
        EXPECT_EQ (widget.bound, c.bound[0] != 0 ? juce::StringArray (c.bound) : juce::StringArray());
        // Every recorded binding must carry the registry's undo manager.
        for (auto* undo_manager : widget.undo_managers)
            EXPECT_EQ (undo_manager, &test_params.undo_manager);
    }
}

TEST (BindingPass, IdsNameRegistryKeysOrTheStatesDynamicParameters)
{
    TestParams test_params ({ "m_3_x" });
    auto state = state_with_index (3);
    // The registered tree itself moves into the state: a copy of it would not answer for
    // the registered parameter, which belongs to the original.
    auto own = test_params.add ("some-object-id", "m_03_x");
    // The tree moves from the holder into the state rather than being copied.
    test_params.holder.removeChild (own, nullptr);
    state.appendChild (own, nullptr);
    UiKit kit ("k");
    RecordingSyncable widget ("m_$_x");
    kit.add_initial_component ("w", &widget, false);

    // The padded form exists as the type of one of the state's parameters.
    UixHelper::sync_to_state (kit, state, test_params.registry);
    // The type id "m_03_x" matches the padded form of the id, and the widget is bound by the
    // tree's object id, not by that type.
    EXPECT_EQ (widget.bound, juce::StringArray ("some-object-id"));
}

TEST (BindingPass, VisitsEverySyncableWithAnIdAndAnnouncesTheEnd)
{
    TestParams test_params ({ "gain", "pan" });
    UiKit kit ("k");
    // The cases are an id with a parameter, no id, and an id with no parameter; the label is not
    // Syncable and the null slot holds no component, so the pass must skip both.
    RecordingSyncable gain ("gain"), pan ("pan"), unnamed, missing ("no_such_param");
    test::TestLabel not_syncable;
    kit.add_initial_component ("gain_knob", &gain, false);
    kit.add_initial_component ("pan_knob", &pan, false);
    kit.add_initial_component ("unnamed", &unnamed, false);
    kit.add_initial_component ("missing", &missing, false);
    kit.add_initial_component ("label", &not_syncable, false);
    kit.add_initial_component ("empty_slot", nullptr, false);
    int synced = 0;
    Receiver r;
    kit._on_synced.connect (&r, [&] { ++synced; });

    UixHelper::sync_to_state (kit, {}, test_params.registry);
    EXPECT_EQ (gain.bound, juce::StringArray ("gain"));
    EXPECT_EQ (pan.bound, juce::StringArray ("pan"));
    EXPECT_TRUE (unnamed.bound.isEmpty());
    EXPECT_TRUE (missing.bound.isEmpty());
    EXPECT_EQ (synced, 1);

    // A second pass binds again, so the recorded keys accumulate.
    UixHelper::sync_to_state (kit, {}, test_params.registry);
    EXPECT_EQ (gain.bound, (juce::StringArray { "gain", "gain" }));
    EXPECT_EQ (synced, 2);

    // Even a kit with nothing to bind announces the end of its pass.
    UiKit empty ("empty");
    empty._on_synced.connect (&r, [&] { ++synced; });
    UixHelper::sync_to_state (empty, {}, test_params.registry);
    EXPECT_EQ (synced, 3);
}

namespace
{
// A toggle built as the real button widgets are, so that the layout reader can create it from the
// "TestToggle" keyword.
struct TestToggle : juce::ToggleButton, Layoutable, SyncableButton
{
    TestToggle() : Layoutable (nullptr, *this, {}), SyncableButton (this, this) {}
};

struct DescribedButtons : test::KickModel
{
    DescribedButtons()
    {
        // The root layout is added under the name that the description's first line uses.
        kit.add_initial_component ("test_ui", &root, false);
        reader.add_keyword ("TestToggle", [] { return new TestToggle(); });
    }

    V_Layout root { nullptr };
    UiKit kit { "test_ui" };
    LayoutReader reader { nullptr, &root, -1 };
};
} // namespace

TEST_F (DescribedButtons, DescriptionNamesTheParameterAndThePassBindsIt)
{
    const juce::String description ("NL=test_ui\n"
                                    "    TestToggle=clip sync_to=\"clip_on\"\n"
                                    "    TestToggle=loose sync_to=\"not_a_parameter\"\n");
    juce::MemoryInputStream stream (description.toRawUTF8(), description.getNumBytesAsUTF8(), false);
    // The description is preprocessed before its widgets are added to the kit.
    reader._preprocess (stream);
    reader.add (kit);

    auto* clip = dynamic_cast<TestToggle*> (kit._get_as_component ("clip"));
    auto* loose = dynamic_cast<TestToggle*> (kit._get_as_component ("loose"));
    ASSERT_NE (clip, nullptr);
    ASSERT_NE (loose, nullptr);
    EXPECT_EQ (clip->_sync_to, "clip_on");

    auto param = model.param_registry->get_param ("clip_on");
    // Set on before the pass, so the binding itself must show the toggle on.
    param->float_value->set_value_01_wo_um (1.0f);
    UixHelper::sync_to_state (kit, {}, *model.param_registry);
    EXPECT_EQ (clip->_param, param);
    EXPECT_TRUE (clip->getToggleState());
    // An id with no parameter leaves the button unbound and off.
    EXPECT_EQ (loose->_param, nullptr);
    EXPECT_FALSE (loose->getToggleState());

    param->float_value->set_value_01_wo_um (0.0f);
    // After binding, later value changes move the toggle.
    EXPECT_FALSE (clip->getToggleState());
}
} // namespace ormo
