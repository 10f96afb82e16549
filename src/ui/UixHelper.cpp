/*
 * Binds a kit's widgets to plugin parameters: each registered Syncable with a non-empty _sync_to
 * gets the registry's best match for its resolved id, along with the registry's undo manager.
 */
#include "ui/UixHelper.h"

#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "ui/Syncable.h"
#include "ui/UiKit.h"

namespace ormo
{
namespace
{
juce::String resolve_index (const juce::String& id, const juce::ValueTree& state, const ParamRegistry& registry)
{
    if (! id.containsChar ('$'))
        return id;
    // Example: with MOD_SRC_INDEX 3, "lfo$_rate" is tried as "lfo03_rate" and, when nothing
    // matches there, returned as "lfo3_rate"; an invalid tree or missing property counts as 0.
    const int n = state.isValid() ? (int) state.getProperty (ID::MOD_SRC_INDEX, 0) : 0;
    const auto padded = id.replace ("$", n < 10 ? "0" + juce::String (n) : juce::String (n));
    if (registry.find_best_match (state, padded) != nullptr)
        return padded;
    return id.replace ("$", juce::String (n));
}
} // namespace

void UixHelper::sync_to_state (UiKit& kit, juce::ValueTree state, ParamRegistry& registry)
{
    for (juce::HashMap<juce::String, juce::Component*>::Iterator it (kit._components); it.next();)
    {
        auto* syncable = dynamic_cast<Syncable*> (it.getValue());
        if (syncable == nullptr || syncable->_sync_to.isEmpty())
            continue;
        if (auto param = registry.find_best_match (state, resolve_index (syncable->_sync_to, state, registry)))
            syncable->sync_to (std::move (param), registry.undo_manager);
    }
    kit._on_synced.emit();
}
} // namespace ormo
