/*
 * Binds a float parameter to the VALUE property of one tree. A cached, undo-aware copy is kept in
 * step with both the 0..1 setters and outside edits to the tree, and each change is signalled as a
 * 0..1 position.
 */
#include "state/ValueTreeParameter.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
ValueTreeParameter::ValueTreeParameter (juce::ValueTree dyn_param_tree, const ParamDescription& row, OrmoUndoManager* undo_manager)
    : tree (std::move (dyn_param_tree)),
      cached_value (tree, ID::VALUE, undo_manager),
      range (row.get_range()),
      default_value_01 (row.default_01)
{
    type_id = tree.getProperty (ID::PARAM_TYPE_ID, ID::INVALID.toString()).toString();
    registry_key = VTHelpers::get_object_id_as_string (tree);

    // Written without undo and before the listener is added, so this write raises no callback
    // here.
    if (! tree.hasProperty (ID::VALUE))
        tree.setProperty (ID::VALUE, (double) convert_from_01 (default_value_01), nullptr);

    tree.addListener (this);
    transaction_name = "change " + row.display_name;
}

ValueTreeParameter::~ValueTreeParameter()
{
    tree.removeListener (this);
}

float ValueTreeParameter::get_ranged_value() const noexcept
{
    return cached_value.get();
}

float ValueTreeParameter::get_default_value_01() const
{
    return default_value_01;
}

void ValueTreeParameter::set_value_01_wo_um (float value01)
{
    // For a linear 0..10 range, 0.5 is stored as 5.
    cached_value.set_value_wo_um (range.convertFrom0to1 (value01));
    _on_value01_changed.emit_async (value01);
}

void ValueTreeParameter::set_value_01_as_part_of_gesture (float value01)
{
    const float r = range.convertFrom0to1 (value01);
    // Equal positions during a drag add no undo step, but the signal still fires.
    if (r != cached_value.get())
        cached_value.set_value_with_um (r);
    _on_value01_changed.emit (value01);
}

void ValueTreeParameter::begin_gesture()
{
    _on_gesture_changed.emit (true);
}

void ValueTreeParameter::end_gesture()
{
    _on_gesture_changed.emit (false);
}

void ValueTreeParameter::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // A tree listener also hears its descendants, so their changes and other properties are
    // ignored.
    if (id != ID::VALUE || changed != tree)
        return;
    const float v = (float) tree.getProperty (ID::VALUE, 0.0f);
    if (v != cached_value.get())
        cached_value.set_value_with_um (v); // the property already holds v: no undo action
    _on_value01_changed.emit (range.convertTo0to1 (v));
}
} // namespace ormo
