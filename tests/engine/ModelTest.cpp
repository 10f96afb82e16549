/*
 * Builds the plugin model inside a test host and checks how it wires itself. The tests cover which
 * parameter rows become host parameters, how the host's value tree is laid out, and which shared
 * objects the state and modulation parts point at. They also cover where value texts come from,
 * how loading a host state treats the remembered patch file, and that host changes stop reaching
 * registry values once the model is torn down. Each test makes its own HostedProcessor, so nothing
 * carries over between tests.
 */
#include "EngineTestProcessor.h"

#include "engine/ModSrcProvider.h"
#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "foundation/Receiver.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using test::HostedProcessor;

// Two rows added to the program's own: hub_host must be registered as a host parameter and
// hub_plain must not be, and hub_host's range must admit 1.5 for the conversion test.
const ParamDescription hub_host_row ("hub_host", "Hub", "Hub Host", 2, false, true, true, false, false, 0.0f, 4.0f, 0.25f, 1.0f, "");
const ParamDescription hub_plain_row ("hub_plain", "Plain", "Hub Plain", -1, true, false, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");

TEST (ModelTest, RegistersOneParameterPerHostRowAndNoOther)
{
    // The third argument, 7, is what every registered parameter's voice_offsets size is compared
    // against below.
    HostedProcessor<> processor (256, 500, 7, true);
    const auto& model = *processor.model;
    const auto params = model.param_registry->get_params();

    int host_rows = 0;
    // Walks every known row rather than the registry, so each host row must be registered under
    // its own id with a host-side parameter, each other row must be absent, and the size check
    // afterwards rules out registry entries with no row.
    for (juce::HashMap<juce::String, ParamDescription>::Iterator it (ParamDescription::get_all_param_descriptions()); it.next();)
    {
        const auto found = params->find (it.getKey());
        if (! it.getValue().is_host_param)
        {
            EXPECT_EQ (found, params->end()) << it.getKey();
            continue;
        }
        ++host_rows;
        ASSERT_NE (found, params->end()) << it.getKey();
        const auto& param = *found->second;
        EXPECT_EQ (param.description.id, it.getKey());
        EXPECT_EQ (param.modulated_value.voice_offsets.size(), 7);
        EXPECT_NE (model.apvts->getParameter (it.getKey()), nullptr);
    }
    EXPECT_EQ ((int) params->size(), host_rows);
    EXPECT_NE (params->find ("hub_host"), params->end());
    EXPECT_EQ (params->find ("hub_plain"), params->end());
}

TEST (ModelTest, BuildsTheHostTreeWithTheStateAsItsLastChild)
{
    HostedProcessor<> processor;
    const auto& model = *processor.model;

    EXPECT_EQ (model.apvts->state.getType().toString(), "Kettrima_Plugin");
    EXPECT_EQ (model.apvts->undoManager, nullptr) << "its flush must record nothing; edits record themselves";
    EXPECT_EQ (model.the_state->undo_manager, processor.undo_manager.get());
    // ValueTree comparison is by identity, so the state's parts tree must be the very child the
    // host tree holds last, not a copy.
    const auto last = model.apvts->state.getChild (model.apvts->state.getNumChildren() - 1);
    EXPECT_EQ (last, model.the_state->get_parts_tree());
    EXPECT_EQ (last.getNumChildren(), 0);
    EXPECT_FALSE (model.the_state->has_unsaved_changes());
    // Compared by address: the state shares the processor's open-editor list instead of holding
    // its own.
    EXPECT_EQ (&model.the_state->open_editors, &processor.open_editors);
    EXPECT_EQ (model.the_state->user_messages, processor.user_messages);
    EXPECT_EQ (model.the_state->state_lock, model.state_lock);
    EXPECT_EQ (model.state_lock->get_num_holders(), 0);

    EXPECT_EQ (model.max_sub_block_size, 256);
    EXPECT_EQ (model.num_voices, 15);
    ASSERT_EQ (model.output_buffer.length, 256);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (model.output_buffer.left[i], 0.0f);
        ASSERT_EQ (model.output_buffer.right[i], 0.0f);
    }
    EXPECT_TRUE (model.mod_src_registry->infos.size() == 0);
    EXPECT_EQ (model.mod_src_provider->mod_srcs.get_next()->size(), 0);
    EXPECT_TRUE (model.use_xml_to_store_data_in_host());

    // The modulation parts exist but are not attached: the derived model attaches them.
    ASSERT_NE (model.mod_strip_state, nullptr);
    ASSERT_NE (model.modulation_registry, nullptr);
    ASSERT_NE (model.modulation_updater, nullptr);
    // The strip, registry and updater share the model's registries and provider, and neither
    // mod_strip nor MODS is a state part yet.
    EXPECT_EQ (model.mod_strip_state->_selected_mod_src_uuid.get(), "NOSRC");
    EXPECT_EQ (model.mod_strip_state->modulation_registry, model.modulation_registry);
    EXPECT_EQ (model.mod_strip_state->mod_src_registry, model.mod_src_registry);
    EXPECT_EQ (model.modulation_registry->mod_src_provider, model.mod_src_provider);
    EXPECT_EQ (model.modulation_updater->param_registry, model.param_registry);
    EXPECT_EQ (model.the_state->get_part ("mod_strip"), nullptr);
    EXPECT_EQ (model.the_state->get_part ("MODS"), nullptr);
}

TEST (ModelTest, ValueTextsComeFromTheConversionsOnly)
{
    HostedProcessor<> processor;
    auto& model = *processor.model;
    // With no entry the text is empty, and the misspelt key below shows a lookup must match the
    // whole id.
    EXPECT_TRUE (model.get_specific_conversion ("hub_host", 1.0f).isEmpty());

    model.conversions["hub_host"] = [] (float v) { return juce::String (v * 10.0f) + " steps"; };
    EXPECT_EQ (model.get_specific_conversion ("hub_host", 1.5f), "15 steps");
    EXPECT_TRUE (model.get_specific_conversion ("hub_hos", 1.5f).isEmpty());
    auto* host = model.apvts->getParameter ("hub_host");
    // The host parameter's own text goes through the same entry, so a conversion added after
    // construction still reaches it: 1.5 × 10 gives "15 steps".
    EXPECT_EQ (host->getText (host->convertTo0to1 (1.5f), 0), "15 steps");
}

TEST (ModelTest, AHostStateAlwaysForgetsTheRememberedPatchFile)
{
    HostedProcessor<> processor;
    auto& model = *processor.model;
    juce::MemoryBlock good;
    processor.getStateInformation (good);
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other_Plugin"), foreign);
    const juce::MemoryBlock garbage ("not a state", 11);

    // Each of a valid, a foreign-rooted and an unreadable block clears the remembered path, which
    // is set again before each load so every case is checked on its own.
    for (const juce::MemoryBlock* block : std::initializer_list<const juce::MemoryBlock*> { &good, &foreign, &garbage })
    {
        model.the_state->current_patch_file = "/patches/kept.Kettrima";
        model.set_plugin_state (block->getData(), (int) block->getSize());
        EXPECT_TRUE (model.the_state->current_patch_file.isEmpty());
    }
    model.the_state->current_patch_file = "/patches/kept.Kettrima";
    // A null pointer with size 0 clears it too, and leaves the invalid-format error for the user.
    model.set_plugin_state (nullptr, 0);
    EXPECT_TRUE (model.the_state->current_patch_file.isEmpty());
    EXPECT_EQ (processor.user_messages->get_error_text(), "Can't load - invalid format!");
}

TEST (ModelTest, RegisteredHostValuesGoQuietWhenTheModelGoes)
{
    struct Listener : Receiver
    {
        int changes = 0;
    } listener;

    HostedProcessor<> processor;
    auto param = processor.model->param_registry->get_param ("hub_host");
    ASSERT_NE (param, nullptr);
    param->float_value->_on_value01_changed.connect (&listener, [&] (float) { ++listener.changes; });
    auto* host_param = processor.model->apvts->getParameter ("hub_host");

    host_param->setValueNotifyingHost (0.3f);
    EXPECT_EQ (listener.changes, 1);

    // The registry's values may outlive the model; the host parameters outlive it too.
    processor.model->on_tear_down();
    // Tear-down runs before destruction; afterwards the host parameter still exists and can be
    // set, but the count must stay at 1.
    processor.model.reset();
    host_param->setValueNotifyingHost (0.6f);
    EXPECT_EQ (listener.changes, 1);
}
} // namespace
} // namespace ormo
