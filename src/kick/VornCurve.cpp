/*
 * Keeps one kick curve's points in the state tree and republishes a time-sorted copy of them
 * whenever a point is added, removed, or has its time or value changed. The tree's signals call
 * the three handlers, which go through `_points_changed`; that function either rebuilds now or,
 * during a state load, only marks the curve as changed so that `state_has_been_set` rebuilds it
 * once. Each rebuild publishes a new array through `sorted_points`, increments `points_version`
 * and emits `_on_points_changed`. The message-thread getters read the newest published array.
 */
#include "kick/VornCurve.h"

#include "state/VTHelpers.h"

#include <utility>

namespace ormo
{
int VornCurve::index_of_kind (const juce::String& type_or_param_id)
{
    // A linear search over the six kinds; either the tree type or the amount parameter id selects
    // the same index.
    for (int i = 0; i < (int) kinds.size(); ++i)
        if (type_or_param_id == kinds[(size_t) i].type || type_or_param_id == kinds[(size_t) i].param_id)
            return i;
    return -1;
}

VornCurve::VornCurve (const juce::Identifier& tree_type,
                      const juce::String& name,
                      OrmoUndoManager* undo,
                      std::shared_ptr<LockWithCounter> lock)
    : TheState::Part (tree_type),
      value_tree (VTHelpers::make_unique_value_tree (tree_type)),
      curve_type (tree_type),
      display_name (name),
      undo_manager (undo),
      state_lock (std::move (lock)),
      tree_signals (value_tree)
{
    tree_signals._on_property_changed.connect (this, &VornCurve::on_property_changed);
    tree_signals._on_child_added.connect (this, &VornCurve::on_child_added);
    tree_signals._on_child_removed.connect (this, &VornCurve::on_child_removed);
    // Publishes the empty sorted copy at once, so `points_version` is 0 after construction.
    _update_sorted_array();
}

VornCurve::~VornCurve()
{
    // Runs in the destructor body, before any member is destroyed.
    unlink_from_all();
}

bool VornCurve::sanitize (juce::ValueTree loaded)
{
    // Only the tree's type is checked; the points inside it are accepted as they are.
    return loaded.isValid() && loaded.getType() == curve_type;
}

juce::String VornCurve::oversize_reason (const juce::ValueTree& loaded) const
{
    // An empty reason lets the load go on.
    if (VTHelpers::count_descendants (loaded, max_elements) <= max_elements)
        return {};
    return "the curve " + curve_type.toString() + " holds more than " + juce::String (max_elements) + " points";
}

void VornCurve::before_setting_state()
{
    _setting_state = true;
    _changed_while_setting_state = false;
}

void VornCurve::state_has_been_set()
{
    _setting_state = false;
    // A load that touched no point publishes nothing new.
    if (std::exchange (_changed_while_setting_state, false))
        _update_sorted_array();
}

void VornCurve::_points_changed()
{
    if (_setting_state)
        _changed_while_setting_state = true;
    else
        _update_sorted_array();
}

void VornCurve::on_property_changed (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Only time and value changes on direct children of this curve's tree count; properties on the
    // curve tree itself or on deeper trees are ignored.
    if ((property == VORN_CURVE_TIME_ID || property == VORN_CURVE_VALUE_ID) && tree.getParent() == value_tree)
        _points_changed();
}

void VornCurve::on_child_added (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == value_tree && child.hasType (VORN_CURVE_POINT_ID))
        _points_changed();
}

void VornCurve::on_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == value_tree && child.hasType (VORN_CURVE_POINT_ID))
        _points_changed();
}

void VornCurve::_update_sorted_array()
{
    // Builds the whole sorted array and publishes it, so readers never see a partly updated copy.
    sorted_points.set_next (make_sorted_curve_points (value_tree));
    ++points_version;
    _on_points_changed.emit();
}

int VornCurve::get_num_points() const
{
    // Uses the newest published array, which is the one this thread last built.
    const auto points = sorted_points.get_next();
    return points != nullptr ? points->size() : 0;
}

VornCurve::Point VornCurve::get_nth_point_sorted (int n) const
{
    const auto points = sorted_points.get_next();
    if (points == nullptr || n < 0 || n >= points->size())
        return {};
    return points->getReference (n);
}
} // namespace ormo
