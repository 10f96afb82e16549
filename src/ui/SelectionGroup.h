#pragma once

#include "ui/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** A named group of Selectables: a press on a member, or on any child of it,
    makes that member the selected one (the first Selectable found from the
    pressed component upwards). Observers connect to _the_selected's change
    signal. Message thread only.

    A member joins in this order: group.attach (member), then
    member._the_selected.share_with (group._the_selected), then member._connect(). */
class SelectionGroup : public juce::MouseListener, public Receiver
{
public:
    explicit SelectionGroup (const juce::String& name);
    ~SelectionGroup() override;

    /** Watches the presses on c and its children; c must be a Selectable. Either
        side's end removes the watch. */
    void attach (juce::Component* c);

    void mouseDown (const juce::MouseEvent& e) override;

    juce::String _name;
    Signal<> _on_dtor { "SelectionGroup::_on_dtor" };
    SharedProperty<Selectable*> _the_selected { "SelectionGroup::_the_selected", nullptr };
};
} // namespace ormo
