#include "engine/ModStripState.h"

#include "engine/ModulationRegistry.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <cmath>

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
    if (parent != tree)
        return;
    const int index = tree.indexOf (child);
    if (index < 0)
        return;
    _on_fx_inserted.emit (child, index);
    _selected_mod_src_uuid.set (VTHelpers::get_object_id_as_string (child));
}

void ModStripState::state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    if (parent != tree)
        return;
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
    if (! loaded.isValid() || ! loaded.hasType (type))
        return false;

    for (auto& sanitizer : sanitizers)
        sanitizer->sanitize (*this, loaded);

    juce::Array<juce::ValueTree> unknown;
    for (const auto& child : loaded)
        if (! mod_src_registry->contains (child.getType().toString()))
            unknown.add (child);
    for (auto& child : unknown)
    {
        TheLog::log_static_error ("Removed unknown mod source: " + child.getType().toString());
        loaded.removeChild (child, nullptr);
    }

    for (auto child : loaded)
        _reconcile_params (child);
    return true;
}

void ModStripState::_reconcile_params (juce::ValueTree source) const
{
    const auto info = mod_src_registry->get_info (source.getType().toString());
    auto defaults = VTHelpers::get_values (info.default_tree, ID::DYN_PARAM, ID::PARAM_TYPE_ID);

    juce::StringArray extras;
    for (const auto& param : source)
    {
        if (! param.hasType (ID::DYN_PARAM))
            continue;
        const auto type_id = param[ID::PARAM_TYPE_ID].toString();
        if (defaults.contains (type_id))
            defaults.removeString (type_id);
        else
            extras.add (type_id);
    }

    // A duplicated parameter loses its first occurrence; a foreign one goes.
    for (const auto& type_id : extras)
    {
        for (int i = 0; i < source.getNumChildren(); ++i)
        {
            if (source.getChild (i)[ID::PARAM_TYPE_ID].toString() == type_id)
            {
                source.removeChild (i, nullptr);
                break;
            }
        }
    }

    for (const auto& type_id : defaults)
        PluginParam::add_param (source, type_id);

    // A stored value that is not a finite number counts as missing: the default is used.
    for (auto param : source)
        if (param.hasType (ID::DYN_PARAM) && param.hasProperty (ID::VALUE) && ! std::isfinite ((double) param[ID::VALUE]))
            param.removeProperty (ID::VALUE, nullptr);
}
} // namespace ormo
