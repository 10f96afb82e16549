/*
 * Subscribes to a component's lifecycle and mouse callbacks, nested children included, and turns
 * them into signals and two shared properties. Each mouse chain is guarded by a BailoutChecker, so
 * later steps run only while the component and signals survive the earlier listeners.
 */
#include "ui/ComponentObserver.h"

namespace ormo
{
ComponentObserver::ComponentObserver (juce::Component& component) : _component (&component)
{
    component.addComponentListener (this);
    // True asks for the mouse events of all nested children as well.
    component.addMouseListener (this, true);
}

ComponentObserver::~ComponentObserver()
{
    if (_component != nullptr)
    {
        _component->removeMouseListener (this);
        _component->removeComponentListener (this);
    }
}

void ComponentObserver::componentVisibilityChanged (juce::Component&)
{
    if (_component != nullptr)
        _on_visibility_changed.emit (_component->isVisible());
}

void ComponentObserver::componentParentHierarchyChanged (juce::Component&)
{
    if (_component != nullptr)
        _on_parent_changed.emit (_component->getParentComponent());
}

void ComponentObserver::componentBeingDeleted (juce::Component&)
{
    // The owning element, and with it this observer, is gone before its component.
}

void ComponentObserver::componentEnablementChanged (juce::Component&)
{
    if (_component != nullptr)
        _on_enablement_changed.emit (_component->isEnabled());
}

// In the chains below a bail-out means this observer may be gone: nothing of it
// is touched afterwards.

void ComponentObserver::mouseDown (const juce::MouseEvent& e)
{
    if (_component == nullptr)
        return;

    // Order per press: the plain signal, then the right-button signal when the right button is
    // down, then the event signal, and only then _is_mouse_down.
    BailoutChecker checker (_component);
    if (checker.emit (_on_mouse_down) == BailoutState::bailed_out)
        return;

    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        // Stored so that the release, which does not read the button, sends the matching left or
        // right signal.
        _right_button_pressed = true;
        if (checker.emit (_on_right_mouse_down) == BailoutState::bailed_out)
            return;
    }
    else
    {
        _right_button_pressed = false;
    }

    if (checker.emit (mouse_down, e) == BailoutState::bailed_out)
        return;
    checker.set (_is_mouse_down, true);
}

void ComponentObserver::mouseUp (const juce::MouseEvent& e)
{
    if (_component == nullptr)
        return;

    BailoutChecker checker (_component);
    // Release order mirrors the press: the event signal, the plain signal, then _is_mouse_down
    // back to false. Last comes the left or right release signal, chosen by the button recorded at
    // the press.
    if (checker.emit (mouse_up, e) == BailoutState::bailed_out)
        return;
    if (checker.emit (_on_mouse_up) == BailoutState::bailed_out)
        return;
    if (checker.set (_is_mouse_down, false) == BailoutState::bailed_out)
        return;
    checker.emit (_right_button_pressed ? _on_right_mouse_up : _on_left_mouse_up);
}

void ComponentObserver::mouseDrag (const juce::MouseEvent& e)
{
    if (_component == nullptr)
        return;

    BailoutChecker checker (_component);
    if (checker.emit (mouse_drag, e) == BailoutState::bailed_out)
        return;
    checker.emit (_on_mouse_drag);
}

void ComponentObserver::mouseEnter (const juce::MouseEvent&)
{
    // Enter and exit over nested children arrive here too, since the listener covers them.
    _set_hover (true);
}

void ComponentObserver::mouseExit (const juce::MouseEvent&)
{
    _set_hover (false);
}

void ComponentObserver::_set_hover (bool over)
{
    if (_component == nullptr)
        return;

    // Watching the component as well: a listener may delete the element.
    BailoutChecker checker (_component);
    if (checker.set (_is_mouse_over, over) == BailoutState::bailed_out)
        return;
    _on_hover_changed.emit (_is_mouse_over.get());
}
} // namespace ormo
