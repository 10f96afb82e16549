/*
 * Turns mouse presses on attached components into a change of the group's shared selection. Each
 * attachment removes its mouse listener when either the member or the group is destroyed first.
 */
#include "ui/SelectionGroup.h"

namespace ormo
{
SelectionGroup::SelectionGroup (const juce::String& name) : _name (name) {}

SelectionGroup::~SelectionGroup()
{
    _on_dtor.emit();
    unlink_from_all();
}

void SelectionGroup::attach (juce::Component* c)
{
    auto* member = dynamic_cast<Selectable*> (c);
    jassert (member != nullptr);
    if (member == nullptr)
        return;

    c->addMouseListener (this, true);
    member->_on_dtor.connect (this, [this, c] { c->removeMouseListener (this); });
    _on_dtor.connect (member, [this, c] { c->removeMouseListener (this); });
}

void SelectionGroup::mouseDown (const juce::MouseEvent& e)
{
    Selectable* candidate = nullptr;
    // A Selectable nested inside a member is found first, so a press on it selects the inner one.
    for (auto* c = e.eventComponent; c != nullptr && candidate == nullptr; c = c->getParentComponent())
        candidate = dynamic_cast<Selectable*> (c);

    // Pressing the member that is already selected sets nothing.
    if (candidate == _the_selected.get())
        return;
    BailoutChecker checker;
    checker.set (_the_selected, candidate);
}
} // namespace ormo
