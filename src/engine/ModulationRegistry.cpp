/*
 * Keeps the routing tree and a hash map of Modulation records in step, and builds each parameter's
 * offset computer from them. Each child added to or removed from the routing tree updates the map
 * by its (source uuid, destination id) key and fires a signal. ModulationUpdater listens to those
 * signals and republishes the destination's computer. Between begin_batch and end_batch it only
 * notes the destinations, then rebuilds each once. sanitize repairs a loaded routing in a fixed
 * order before it is copied in: first the ids are followed, then entries are removed, then entry
 * ids are renewed, then depths are checked, and the product sanitizers run last.
 */
#include "engine/ModulationRegistry.h"

#include "foundation/TheLog.h"
#include "state/ID.h"
#include "state/ModulationDepthParam.h"
#include "state/VTHelpers.h"

#include <cmath>

namespace ormo
{
// Each text's hash is first reduced modulo the slot count, then mixed with shifts and the
// constant. The final `% n` is unsigned, so the slot always lies in [0, upper_limit).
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

// An entry lacking either id reads as ID::INVALID for it, so all such entries share the same key
// part.
ModulationKey ModulationRegistry::_key_of (const juce::ValueTree& entry)
{
    return { entry.getProperty (ID::MOD_SRC_OBJECT_ID, ID::INVALID.toString()).toString(),
             entry.getProperty (ID::MOD_DEST_OBJECT_ID, ID::INVALID.toString()).toString() };
}

// Only direct children of the live routing tree count. HashMap::set replaces any record already
// under the same key, so repeated entries leave one record.
void ModulationRegistry::state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != tree)
        return;
    const auto key = _key_of (child);
    // The cast yields null when the undo manager is not an OrmoUndoManager.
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
    // A rejected tree also drops the pending id replacements, so they cannot leak into a later
    // load.
    if (! loaded.isValid() || ! loaded.hasType (ID::MODULATIONS_TREE))
    {
        id_repair.clear();
        return false;
    }

    for (auto entry : loaded)
    {
        // This runs before the destination check below, so an entry whose parameter or source id
        // the strip replaced still matches under its new id.
        for (const auto& [property, kind] : { std::pair { ID::MOD_SRC_OBJECT_ID, ObjectIdRepair::Kind::source },
                                              std::pair { ID::MOD_DEST_OBJECT_ID, ObjectIdRepair::Kind::param } })
        {
            if (! entry.hasProperty (property))
                continue;
            const auto id = entry[property].toString();
            const auto followed = id_repair.follow (id, kind);
            if (followed != id)
                entry.setProperty (property, followed, nullptr);
        }
    }

    const auto names = param_registry->get_params();
    VTHelpers::remove_children_if (loaded, [&] (const juce::ValueTree& entry) {
        return names->count (entry.getProperty (ID::MOD_DEST_OBJECT_ID).toString()) == 0;
    });

    // The routing never writes trees inside an entry, and never many entries.
    int kept = 0;
    // Only childless entries advance `kept`. With the default of 64, a routing of 70 childless
    // entries keeps the first 64, and surplus is 6.
    int surplus = 0;
    int holding_trees = 0;
    VTHelpers::remove_children_if (loaded, [&] (const juce::ValueTree& entry) {
        if (entry.getNumChildren() > 0)
        {
            ++holding_trees;
            return true;
        }
        if (++kept > max_loaded_entries)
        {
            ++surplus;
            return true;
        }
        return false;
    });
    if (holding_trees > 0)
        TheLog::log_static_error ("Removed " + juce::String (holding_trees) + " modulations holding trees of their own");
    if (surplus > 0)
        TheLog::log_static_error ("Removed " + juce::String (surplus) + " modulations beyond the " + juce::String (max_loaded_entries)
                                  + " a routing holds");

    // Entry ids are repaired only after the removals, so only surviving entries take fresh ids.
    // The replacements belong to this load alone, hence the clear.
    int renamed = 0;
    for (auto entry : loaded)
        renamed += id_repair.repair (entry, ObjectIdRepair::Kind::entry) ? 1 : 0;
    if (renamed > 0)
        TheLog::log_static_error ("Gave " + juce::String (renamed) + " modulations with a malformed or taken object_id a fresh one");
    id_repair.clear();

    // A depth from outside that is not a finite number counts as missing (depth 0).
    for (auto entry : loaded)
        if (entry.hasProperty (ID::VALUE) && ! std::isfinite ((double) entry[ID::VALUE]))
            entry.removeProperty (ID::VALUE, nullptr);

    // The product sanitizers see the tree already repaired by the steps above.
    for (auto& sanitizer : sanitizers)
        sanitizer->sanitize (*this, loaded);
    return true;
}

// The offset computer is built in the map's iteration order.
std::shared_ptr<ModValueOffsetComputer> ModulationRegistry::create_mod_value_offset_computer (const juce::String& dest_id) const
{
    const auto live = mod_src_provider->get_newest();
    auto computer = std::make_shared<ModValueOffsetComputer>();
    for (decltype (modulations)::Iterator it (modulations); it.next();)
    {
        const auto& m = it.getValue();
        if (m->dest_id != dest_id)
            continue;
        // If the provider has no live list, or the uuid is not in it, a null source is still
        // added. That keeps sources[i] paired with depths[i].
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
    // Added and removed both lead to the same rebuild of the destination's offset computer.
    modulation_registry->_on_modulation_added.connect (this, &ModulationUpdater::on_modulation_changed);
    modulation_registry->_on_modulation_removed.connect (this, &ModulationUpdater::on_modulation_removed);
}

ModulationUpdater::~ModulationUpdater()
{
    unlink_from_all();
}

void ModulationUpdater::on_modulation_changed (juce::String, juce::String dest_id)
{
    _rebuild_or_note (dest_id);
}

void ModulationUpdater::on_modulation_removed (juce::String, juce::String dest_id)
{
    _rebuild_or_note (dest_id);
}

void ModulationUpdater::begin_batch()
{
    ++_batch_depth;
}

void ModulationUpdater::end_batch()
{
    // An end_batch without a matching begin_batch is ignored. Only the outermost end rebuilds:
    // after begin, begin, end the depth is 1 and nothing happens; the next end brings it to 0 and
    // triggers the rebuild.
    if (_batch_depth == 0 || --_batch_depth > 0)
        return;
    // The set is moved out and explicitly cleared before rebuilding, because a moved-from set has
    // no guaranteed contents.
    const auto due = std::move (_due);
    _due.clear();
    for (const auto& dest_id : due)
        _rebuild (dest_id);
}

void ModulationUpdater::_rebuild_or_note (const juce::String& dest_id)
{
    // The std::set collapses repeats: ten changes to one destination during a load cause one
    // rebuild.
    if (_batch_depth > 0)
        _due.insert (dest_id);
    else
        _rebuild (dest_id);
}

void ModulationUpdater::_rebuild (const juce::String& dest_id)
{
    auto computer = modulation_registry->create_mod_value_offset_computer (dest_id);
    // set_next hands the computer to the audio side.
    if (auto param = param_registry->get_param (dest_id))
        param->modulated_value.offset_computer.set_next (computer);
    else
        log_msg ("modulation destination " + dest_id + " is not a registered parameter; no offset computer published");
}
} // namespace ormo
