/*
 * Holds the modulation strip tree of one instance and turns additions, removals and reorders of
 * its direct children into signals, while keeping track of the selected source. sanitize repairs a
 * loaded strip in a fixed order. First it drops unknown types, then oversized and surplus sources,
 * then renews malformed or taken object ids. After that the registered sanitizers run, and finally
 * each source's parameters are matched against its type's default tree. The passes log what they
 * remove or change, and loading goes on.
 */
#include "engine/ModStripState.h"

#include "engine/ModulationRegistry.h"
#include "foundation/TheLog.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <cmath>
#include <map>
#include <set>

namespace ormo
{
ModStripState::ModStripState (std::shared_ptr<LockWithCounter> lock,
                              juce::UndoManager* undo,
                              std::shared_ptr<ModSrcRegistry> sources,
                              std::shared_ptr<ModulationRegistry> routing)
    : TheState::Part (ID::MOD_SRC_TREE),
      tree (VTHelpers::make_unique_value_tree (ID::MOD_SRC_TREE)),
      undo_manager (undo),
      state_lock (std::move (lock)),
      mod_src_registry (std::move (sources)),
      modulation_registry (std::move (routing))
{
}

ModStripState::~ModStripState()
{
    unlink_from_all();
}

void ModStripState::add_sanitizer (std::shared_ptr<ISanitizer> sanitizer)
{
    sanitizers.add (std::move (sanitizer));
}

void ModStripState::init_sanitizers()
{
    const LockWithCounter::ScopedLock guard (*state_lock);
    for (auto& sanitizer : sanitizers)
        sanitizer->init (*this);
}

void ModStripState::state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    // Only direct children of the strip count; a child that indexOf no longer finds emits nothing.
    if (parent != tree)
        return;
    const int index = tree.indexOf (child);
    if (index < 0)
        return;
    _on_fx_inserted.emit (child, index);
    // A newly added source becomes the selected one.
    _selected_mod_src_uuid.set (VTHelpers::get_object_id_as_string (child));
}

void ModStripState::state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != tree)
        return;
    // When the selected source goes, the selection moves to the last remaining child, or to NO_SRC
    // when the strip is empty. This happens before _on_fx_removed, so listeners already see the
    // new selection.
    if (VTHelpers::get_object_id_as_string (child) == _selected_mod_src_uuid.get())
    {
        const int remaining = tree.getNumChildren();
        _selected_mod_src_uuid.set (remaining > 0 ? VTHelpers::get_object_id_as_string (tree.getChild (remaining - 1)) : NO_SRC);
    }
    _on_fx_removed.emit (child, index);
}

void ModStripState::state_change_child_reordered (juce::ValueTree& parent, int old_index, int new_index)
{
    if (parent == tree)
        _on_order_changed.emit (old_index, new_index);
}

bool ModStripState::sanitize (juce::ValueTree loaded)
{
    // Rejects an invalid tree or one of another type, leaving it untouched.
    if (! loaded.isValid() || ! loaded.hasType (type))
        return false;

    // Unknown sources go before the sanitizers look for the sources they need, so that
    // none of them takes an unknown one for its own.
    _remove_unknown_sources (loaded);
    // Runs after the unknown types are gone, so every allowance comes from a registered entry
    // rather than an empty default.
    _remove_surplus_sources (loaded);
    // Only the sources that remain after both removals take part in the id repair.
    _repair_ids (loaded);

    for (auto& sanitizer : sanitizers)
        sanitizer->sanitize (*this, loaded);

    // Parameters are reconciled last, after any sanitizer may have added or changed sources.
    for (auto child : loaded)
        _reconcile_params (child);
    return true;
}

void ModStripState::_remove_unknown_sources (juce::ValueTree loaded) const
{
    int removed = 0;
    VTHelpers::remove_children_if (loaded, [&] (const juce::ValueTree& child) {
        const auto source_type = child.getType().toString();
        if (mod_src_registry->contains (source_type))
            return false;
        // Only the first max_logged_removals removals are named, and one line then counts the
        // rest. With a limit of 3 and 10 removals, three lines name types and one reports 7 more.
        if (++removed <= max_logged_removals)
            TheLog::log_static_error ("Removed unknown mod source: " + source_type);
        return true;
    });
    if (removed > max_logged_removals)
        TheLog::log_static_error ("Removed " + juce::String (removed - max_logged_removals) + " more unknown mod sources");
}

void ModStripState::_remove_surplus_sources (juce::ValueTree loaded) const
{
    struct Allowance
    {
        int sources = 0;
        int trees_per_source = 0; // four times what the type's default tree holds, and four more
        int kept = 0;
        int surplus = 0;
        int oversized = 0;
    };
    std::map<juce::String, Allowance> allowances;

    VTHelpers::remove_children_if (loaded, [&] (const juce::ValueTree& child) {
        const auto source_type = child.getType().toString();
        // A type's allowance is filled in from its registry entry when the first child of that
        // type is met.
        auto [it, is_new] = allowances.try_emplace (source_type);
        auto& allowance = it->second;
        if (is_new)
        {
            const auto info = mod_src_registry->get_info (source_type);
            allowance.sources = info.max_in_strip;
            // The allowance grows with the type's default tree: a default tree counted as 7
            // descendants allows 4 * 7 + 4 = 32.
            allowance.trees_per_source = 4 * VTHelpers::count_descendants (info.default_tree, 1 << 20) + 4;
        }
        // The size check comes before the kept count, so an oversized child does not use up a
        // place. With max_in_strip 4 and six fitting children, the first four in child order stay
        // and the last two are surplus.
        if (VTHelpers::count_descendants (child, allowance.trees_per_source) > allowance.trees_per_source)
        {
            ++allowance.oversized;
            return true;
        }
        if (++allowance.kept > allowance.sources)
        {
            ++allowance.surplus;
            return true;
        }
        return false;
    });

    for (const auto& [source_type, allowance] : allowances)
    {
        if (allowance.oversized > 0)
            TheLog::log_static_error ("Removed " + juce::String (allowance.oversized) + " mod sources of type " + source_type
                                      + " holding more than " + juce::String (allowance.trees_per_source) + " trees");
        if (allowance.surplus > 0)
            TheLog::log_static_error ("Removed " + juce::String (allowance.surplus) + " mod sources of type " + source_type
                                      + " beyond the " + juce::String (allowance.sources) + " a strip holds");
    }
}

void ModStripState::_repair_ids (juce::ValueTree loaded) const
{
    // The routing follows the ids changed here when its own part is checked, right after.
    ObjectIdRepair local;
    // Without a routing registry, a local repair is used, so its id changes are shared with
    // nothing.
    auto& repair = modulation_registry != nullptr ? modulation_registry->id_repair : local;

    std::set<juce::String> registered;
    // The ids of the parameters already in the parameter registry are handed to the repair before
    // any source is checked.
    if (modulation_registry != nullptr && modulation_registry->param_registry != nullptr)
        for (const auto& entry : *modulation_registry->param_registry->get_params())
            registered.insert (entry.first);
    repair.start (std::move (registered));

    int changed = 0;
    for (auto source : loaded)
    {
        changed += repair.repair (source, ObjectIdRepair::Kind::source) ? 1 : 0;
        VTHelpers::apply_to_all_childs_recursively (source, [&] (juce::ValueTree& inner) {
            // The recursive walk also visits the source itself, which was already repaired as a
            // source, so it is excluded here.
            if (inner != source && inner.hasType (ID::DYN_PARAM))
                changed += repair.repair (inner, ObjectIdRepair::Kind::param) ? 1 : 0;
        });
    }
    if (changed > 0)
        TheLog::log_static_error ("Gave " + juce::String (changed) + " mod sources and parameters with a malformed or taken object_id a fresh one");
}

void ModStripState::_reconcile_params (juce::ValueTree source) const
{
    const auto info = mod_src_registry->get_info (source.getType().toString());
    // The type ids the type's default tree holds; each one matched below is struck off, and those
    // left over are missing.
    auto defaults = VTHelpers::get_values (info.default_tree, ID::DYN_PARAM, ID::PARAM_TYPE_ID);

    // How often each extra type_id goes: the first children of that type_id, in child
    // order, whatever their tree type. So a duplicated parameter loses its first
    // occurrence and keeps the later one, and a foreign one goes.
    std::map<juce::String, int> removals;
    // Example: with defaults A and B and children A, A, X, the removals become A:1 and X:1. The
    // first A and the X go, the second A stays, and B is added.
    for (const auto& param : source)
    {
        if (! param.hasType (ID::DYN_PARAM))
            continue;
        const auto type_id = param[ID::PARAM_TYPE_ID].toString();
        if (defaults.contains (type_id))
            defaults.removeString (type_id);
        else
            ++removals[type_id];
    }
    if (! removals.empty())
    {
        VTHelpers::remove_children_if (source, [&] (const juce::ValueTree& child) {
            const auto it = removals.find (child[ID::PARAM_TYPE_ID].toString());
            if (it == removals.end() || it->second == 0)
                return false;
            --it->second;
            return true;
        });
    }

    // Each default type id that no child matched is added as a new parameter.
    for (const auto& type_id : defaults)
        PluginParam::add_param (source, type_id);

    // A stored value that is not a finite number counts as missing: the default is used.
    for (auto param : source)
        if (param.hasType (ID::DYN_PARAM) && param.hasProperty (ID::VALUE) && ! std::isfinite ((double) param[ID::VALUE]))
            param.removeProperty (ID::VALUE, nullptr);
}
} // namespace ormo
