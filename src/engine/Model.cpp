#include "engine/Model.h"

#include "engine/ModSrcProvider.h"
#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "engine/PluginProcessor.h"
#include "foundation/TheVST.h"
#include "state/ParamDescription.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"

namespace ormo
{
Model::Model (PluginProcessor& owner)
    : Logging (owner.get_instance_number()),
      undo_manager (owner.undo_manager.get()),
      processor (owner),
      output_buffer (owner.max_sub_block_size),
      max_sub_block_size (owner.max_sub_block_size),
      num_voices (owner.num_voices)
{
    const int instance = get_instance_number();

    // No undo manager for the framework's tree: its timer flush would record values
    // late, into whatever transaction is open then. Edits record their own entries.
    apvts = std::make_shared<juce::AudioProcessorValueTreeState> (processor,
                                                                   nullptr,
                                                                   juce::Identifier (TheVST::_preset_format_identifier),
                                                                   ParamDescription::create_param_layout (this));
    mod_src_registry = std::make_shared<ModSrcRegistry> (instance);
    mod_src_provider = std::make_shared<ModSrcProvider> (instance);
    state_lock = std::make_shared<LockWithCounter>();

    param_registry = std::make_shared<ParamRegistry> (instance, undo_manager, num_voices);
    param_registry->register_host_parameters (*apvts, state_lock);

    the_state = std::make_shared<TheState> (instance, state_lock, apvts.get(), undo_manager, param_registry, processor.user_messages,
                                            processor.open_editors);

    modulation_registry = std::make_shared<ModulationRegistry> (state_lock, undo_manager, param_registry, mod_src_provider);
    modulation_updater = std::make_shared<ModulationUpdater> (instance, param_registry, modulation_registry);
    mod_strip_state = std::make_shared<ModStripState> (state_lock, undo_manager, mod_src_registry, modulation_registry);

    // A state load publishes the live sources and the offset computers once, at its end:
    // the sources first, so that every computer is built with them.
    auto* provider = mod_src_provider.get();
    auto* updater = modulation_updater.get();
    the_state->_on_before_set_state.connect (provider, [provider] { provider->begin_batch(); });
    the_state->_on_before_set_state.connect (updater, [updater] { updater->begin_batch(); });
    the_state->_on_state_set.connect (provider, [provider] { provider->end_batch(); });
    the_state->_on_state_set.connect (updater, [updater] { updater->end_batch(); });
}

Model::~Model()
{
    // The host parameters outlive the model (the processor owns them), but the
    // registry's values may outlive both in the release pool: stop them listening now.
    if (param_registry != nullptr)
        param_registry->detach_host_parameters();
}

juce::String Model::get_specific_conversion (juce::String id, float value)
{
    const auto it = conversions.find (id);
    if (it == conversions.end() || ! it->second)
        return {};
    return it->second (value);
}

void Model::render_next_block (juce::MidiBuffer&, int) noexcept
{
}

void Model::render_next_block (float*, float*, int) noexcept
{
}

bool Model::use_xml_to_store_data_in_host() const
{
    return true;
}

void Model::set_plugin_state (const void* data, int size)
{
    the_state->set_plugin_state (data, size, use_xml_to_store_data_in_host(), {}, processor.isNonRealtime());

    // A state restored by the host is never that patch file, whatever the outcome.
    const LockWithCounter::ScopedLock guard (*state_lock);
    the_state->current_patch_file = juce::String();
}
} // namespace ormo
