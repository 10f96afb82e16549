#include "engine/ModulationRegistry.h"

#include "state/ID.h"
#include "state/ModulationDepthParam.h"
#include "state/VTHelpers.h"

#include <cmath>

namespace ormo
{
int ModulationKeyHash::generateHash (const ModulationKey& key, int upper_limit) const noexcept
{
    const auto n = (juce::uint32) upper_limit;
    const auto h1 = (juce::uint32) key.src_uuid.hashCode();
    const auto h2 = (juce::uint32) key.dest_id.hashCode();
    constexpr juce::uint32 g = 2654435769u;
    const juce::uint32 s = (h1 % n) + g;
    return (int) ((s ^ ((s << 6) + (h2 % n) + (s >> 2) + g)) % n);
}

ModulationRegistry::ModulationRegistry (std::shared_ptr<LockWithCounter> lock,
                                        juce::UndoManager* undo,
                                        std::shared_ptr<ParamRegistry> registry,
                                        std::shared_ptr<ModSrcProvider> provider)
    : TheState::Part ({}),
      tree (VTHelpers::make_unique_value_tree (ID::MODULATIONS_TREE)),
      undo_manager (undo),
      param_registry (std::move (registry)),
      state_lock (std::move (lock)),
      mod_src_provider (std::move (provider))
{
}

void ModulationRegistry::add_sanitizer (std::shared_ptr<ISanitizer> sanitizer)
{
    sanitizers.add (std::move (sanitizer));
}

void ModulationRegistry::init_sanitizers()
{
    const LockWithCounter::ScopedLock guard (*state_lock);
    for (auto& sanitizer : sanitizers)
        sanitizer->init (*this);
}

ModulationKey ModulationRegistry::_key_of (const juce::ValueTree& entry)
{
    return { entry.getProperty (ID::MOD_SRC_OBJECT_ID, ID::INVALID.toString()).toString(),
             entry.getProperty (ID::MOD_DEST_OBJECT_ID, ID::INVALID.toString()).toString() };
}

void ModulationRegistry::state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != tree)
        return;
    const auto key = _key_of (child);
    auto depth = std::make_shared<ModulationDepthParam> (child, dynamic_cast<OrmoUndoManager*> (undo_manager));
    modulations.set (key, std::make_shared<Modulation> (Modulation { key.src_uuid, key.dest_id, depth }));
    _on_modulation_added.emit (key.src_uuid, key.dest_id);
}

void ModulationRegistry::state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != tree)
        return;
    const auto key = _key_of (child);
    modulations.remove (key);
    _on_modulation_removed.emit (key.src_uuid, key.dest_id);
}

bool ModulationRegistry::sanitize (juce::ValueTree loaded)
{
    if (! loaded.isValid() || ! loaded.hasType (ID::MODULATIONS_TREE))
        return false;

    const auto names = param_registry->get_params();
    juce::Array<juce::ValueTree> unknown;
    for (const auto& entry : loaded)
        if (names->count (entry.getProperty (ID::MOD_DEST_OBJECT_ID).toString()) == 0)
            unknown.add (entry);
    for (auto& entry : unknown)
        loaded.removeChild (entry, nullptr);

    // A depth from outside that is not a finite number counts as missing (depth 0).
    for (auto entry : loaded)
        if (entry.hasProperty (ID::VALUE) && ! std::isfinite ((double) entry[ID::VALUE]))
            entry.removeProperty (ID::VALUE, nullptr);

    for (auto& sanitizer : sanitizers)
        sanitizer->sanitize (*this, loaded);
    return true;
}

std::shared_ptr<ModValueOffsetComputer> ModulationRegistry::create_mod_value_offset_computer (const juce::String& dest_id) const
{
    const auto live = mod_src_provider->mod_srcs.get_next();
    auto computer = std::make_shared<ModValueOffsetComputer>();
    for (decltype (modulations)::Iterator it (modulations); it.next();)
    {
        const auto& m = it.getValue();
        if (m->dest_id != dest_id)
            continue;
        std::shared_ptr<IModSrc> source;
        if (live != nullptr)
            for (const auto& s : *live)
                if (s != nullptr && s->uuid == m->src_uuid)
                {
                    source = s;
                    break;
                }
        computer->sources.add (source);
        computer->depths.add (m->depth);
    }
    return computer;
}

ModulationUpdater::ModulationUpdater (int instance, std::shared_ptr<ParamRegistry> params, std::shared_ptr<ModulationRegistry> routing)
    : Logging (instance),
      param_registry (std::move (params)),
      modulation_registry (std::move (routing))
{
    modulation_registry->_on_modulation_added.connect (this, &ModulationUpdater::on_modulation_changed);
    modulation_registry->_on_modulation_removed.connect (this, &ModulationUpdater::on_modulation_removed);
}

ModulationUpdater::~ModulationUpdater()
{
    unlink_from_all();
}

void ModulationUpdater::on_modulation_changed (juce::String, juce::String dest_id)
{
    _rebuild (dest_id);
}

void ModulationUpdater::on_modulation_removed (juce::String, juce::String dest_id)
{
    _rebuild (dest_id);
}

void ModulationUpdater::_rebuild (const juce::String& dest_id)
{
    auto computer = modulation_registry->create_mod_value_offset_computer (dest_id);
    if (auto param = param_registry->get_param (dest_id))
        param->modulated_value.offset_computer.set_next (computer);
    else
        log_msg ("modulation destination " + dest_id + " is not a registered parameter; no offset computer published");
}
} // namespace ormo
