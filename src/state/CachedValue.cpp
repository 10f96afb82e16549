/*
 * Keeps an atomic float copy of one tree property in step with the tree. The constructor seeds the
 * copy from the property, or 0 when it is absent. The listener refreshes the copy on every
 * matching change. Both setters write the copy first and then the property.
 */
#include "state/CachedValue.h"

namespace ormo
{
CachedValue::CachedValue (juce::ValueTree tree_, juce::Identifier property_, OrmoUndoManager* undo_manager_)
    : tree (std::move (tree_)), property (std::move (property_)), undo_manager (undo_manager_)
{
    _value.store ((float) tree.getProperty (property, 0.0f));
    tree.addListener (this);
}

CachedValue::~CachedValue()
{
    tree.removeListener (this);
}

void CachedValue::set_value_wo_um (float v)
{
    // A repeated value writes nothing to the tree. set_value_with_um has no such test, so it
    // records an undo step even for an unchanged value.
    if (v == _value.load())
        return;
    _value.store (v);
    if (tree.isValid())
        tree.setProperty (property, (double) v, nullptr);
}

void CachedValue::set_value_with_um (float v)
{
    _value.store (v);
    if (tree.isValid())
        tree.setProperty (property, (double) v, undo_manager);
}

void CachedValue::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id)
{
    // Tree listeners also hear changes in child trees, so both the id and the tree must match.
    if (id == property && changed == tree)
        _value.store ((float) tree.getProperty (property, 0.0f));
}
} // namespace ormo
