#pragma once

#include "foundation/Property.h"

namespace ormo
{
/** A member of a selection group. After joining a group its _the_selected shares
    the group's property: every member and the group see one value, the selected
    member or null. Message thread only. */
class Selectable : public virtual Receiver
{
public:
    Selectable() = default;

    /** Tells the others first when this was the selected member. */
    ~Selectable() override;

    /** Called when this member becomes or stops being the selected one. */
    virtual void selection_state_has_changed (bool selected) { juce::ignoreUnused (selected); }

    /** Follows _the_selected: the member it names hears true, the one it named before false. */
    void _connect();

    SharedProperty<Selectable*> _the_selected { "SelectionGroup::_the_selected", nullptr };
    bool _is_selected = false;
    Signal<> _on_dtor { "Selectable::_on_dtor" };

private:
    void _selection_changed (Selectable* selected);
};
} // namespace ormo
