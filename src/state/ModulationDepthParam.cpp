/*
 * Keeps one modulation depth, -1..1, in the MOD tree's "value" property, with a cached copy that
 * the value getters read. Positions 0..1 map to depth by 2p - 1 and back by d * 0.5 + 0.5. Setters
 * write through cached_value. The tree listener turns every change of this tree's "value",
 * whatever made it, into a position on _on_value01_changed.
 */
#include "state/ModulationDepthParam.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
ModulationDepthParam::ModulationDepthParam (juce::ValueTree mod_tree, OrmoUndoManager* undo_manager)
    : tree (std::move (mod_tree)),
      cached_value (tree, ID::VALUE, undo_manager)
{
    type_id = tree.getProperty (ID::PARAM_TYPE_ID, ID::INVALID.toString()).toString();
    registry_key = VTHelpers::get_object_id_as_string (tree);

    // Depth 0 is position 0.5, the middle of the range.
    if (! tree.hasProperty (ID::VALUE))
        tree.setProperty (ID::VALUE, 0.0, nullptr);

    tree.addListener (this);
    transaction_name = "change mod_depth";
}

ModulationDepthParam::~ModulationDepthParam()
{
    tree.removeListener (this);
}

float ModulationDepthParam::get_value_01() const noexcept
{
    // Depth to position: -1 gives 0, 0 gives 0.5, 1 gives 1.
    return cached_value.get() * 0.5f + 0.5f;
}

float ModulationDepthParam::get_ranged_value() const noexcept
{
    return cached_value.get();
}

float ModulationDepthParam::get_default_value_01() const
{
    return 0.0f;
}

void ModulationDepthParam::set_value_01_wo_um (float value01)
{
    // Position to depth: 0.25 gives -0.5, 0.5 gives 0.
    cached_value.set_value_wo_um (2.0f * value01 - 1.0f);
    _on_value01_changed.emit_async (value01);
}

void ModulationDepthParam::set_value_01_as_part_of_gesture (float value01)
{
    const float d = 2.0f * value01 - 1.0f;
    // An unchanged depth skips the undoable write, so a gesture that repeats a value adds no
    // action; the signal still fires.
    if (d != cached_value.get())
        cached_value.set_value_with_um (d);
    _on_value01_changed.emit (value01);
}

void ModulationDepthParam::begin_gesture()
{
    _on_gesture_changed.emit (true);
}

void ModulationDepthParam::end_gesture()
{
    _on_gesture_changed.emit (false);
}

void ModulationDepthParam::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // A tree listener also hears property changes of child trees, so only this tree's own "value"
    // is reported, converted back to a position.
    if (id == ID::VALUE && changed == tree)
        _on_value01_changed.emit ((float) tree.getProperty (ID::VALUE, 0.0f) * 0.5f + 0.5f);
}
} // namespace ormo
