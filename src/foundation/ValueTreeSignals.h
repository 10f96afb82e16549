/*
 * Declares a listener that holds one ValueTree and republishes each of its callbacks as a public
 * Signal with the callback's own arguments. Receivers connect to signals rather than deriving from
 * the listener.
 */
#pragma once

#include "foundation/Signal.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ormo
{
/** Turns the listener callbacks of one state tree into signals. */
class ValueTreeSignals : public juce::ValueTree::Listener
{
    // First member: the signals are destroyed before the tree is released.
    juce::ValueTree _tree;

public:
    explicit ValueTreeSignals (juce::ValueTree tree);
    ~ValueTreeSignals() override;

    // Fires for a change in the watched tree or in any tree below it, since a ValueTree listener
    // hears its whole subtree.
    Signal<juce::ValueTree&, const juce::Identifier&> _on_property_changed;
    // Follows _on_property_changed, and only when the changed tree's type equals the watched
    // tree's type, so a descendant of the same type counts too.
    Signal<juce::ValueTree&, const juce::Identifier&> _on_own_property_changed;
    Signal<juce::ValueTree&, juce::ValueTree&> _on_child_added;
    Signal<juce::ValueTree&, juce::ValueTree&, int> _on_child_removed;
    Signal<juce::ValueTree&, int, int> _on_child_order_changed;
    Signal<juce::ValueTree&> _on_parent_changed;
    Signal<juce::ValueTree&> _on_redirected;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int old_index, int new_index) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
};
} // namespace ormo
