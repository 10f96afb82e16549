/*
 * Forwards each juce::ValueTree::Listener callback of the held tree to one public signal. A
 * property change can also go to a second signal, when the changed tree has the watched tree's
 * type.
 */
#include "foundation/ValueTreeSignals.h"

namespace ormo
{
ValueTreeSignals::ValueTreeSignals (juce::ValueTree tree) : _tree (std::move (tree))
{
    // An invalid tree gets no listener, so none of its signals ever fires.
    if (_tree.isValid())
        _tree.addListener (this);
}

ValueTreeSignals::~ValueTreeSignals()
{
    _tree.removeListener (this);
}

void ValueTreeSignals::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // Copied before the first emit, so the type test below never reads _tree.
    const auto watched_type = _tree.getType();
    // A receiver may destroy this watcher; then nothing here may be touched again.
    if (_on_property_changed.emit (tree, property))
        return;
    if (tree.getType() == watched_type)
        _on_own_property_changed.emit (tree, property);
}

void ValueTreeSignals::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    _on_child_added.emit (parent, child);
}

void ValueTreeSignals::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index)
{
    _on_child_removed.emit (parent, child, index);
}

void ValueTreeSignals::valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index)
{
    _on_child_order_changed.emit (parent, old_index, new_index);
}

void ValueTreeSignals::valueTreeParentChanged (juce::ValueTree& tree)
{
    _on_parent_changed.emit (tree);
}

void ValueTreeSignals::valueTreeRedirected (juce::ValueTree& tree)
{
    _on_redirected.emit (tree);
}
} // namespace ormo
