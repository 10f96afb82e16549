#pragma once

#include "foundation/Property.h"
#include "foundation/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** Re-emits a component's events, and the mouse events of all its nested
    children, as signals. Each press, release and drag runs as one chain that
    stops once a listener destroyed the component or the signal. The right
    button is read from juce::ModifierKeys::currentModifiers, not the event.

    Built only as Layoutable::_observer. Message thread only. */
class ComponentObserver : public juce::ComponentListener, public juce::MouseListener
{
public:
    explicit ComponentObserver (juce::Component& component);
    ~ComponentObserver() override;

    juce::Component* _component;

    Signal<bool> _on_visibility_changed { "ComponentObserver::_on_visibility_changed" };
    Signal<bool> _on_enablement_changed { "ComponentObserver::_on_enablement_changed" };
    Signal<bool> _on_hover_changed;
    Signal<> _on_mouse_down { "ComponentObserver::_on_mouse_down" };
    Signal<> _on_mouse_up { "ComponentObserver::_on_mouse_up" };
    Signal<> _on_left_mouse_up { "ComponentObserver::_on_left_mouse_up" };
    Signal<> _on_mouse_drag { "ComponentObserver::_on_mouse_drag" };
    Signal<> _on_right_mouse_down { "ComponentObserver::_on_right_mouse_down" };
    Signal<> _on_right_mouse_up { "ComponentObserver::_on_right_mouse_down" };
    bool _right_button_pressed = false;
    Signal<const juce::MouseEvent&> mouse_down { "ComponentObserver::mouse_down" };
    Signal<const juce::MouseEvent&> mouse_up { "ComponentObserver::mouse_up" };
    Signal<const juce::MouseEvent&> mouse_drag { "ComponentObserver::mouse_drag" };
    Signal<juce::Component*> _on_parent_changed { "ComponentObserver::_on_parent_changed" };
    SharedProperty<bool> _is_mouse_over { "", false };
    SharedProperty<bool> _is_mouse_down { "", false };

    void componentVisibilityChanged (juce::Component& component) override;
    void componentParentHierarchyChanged (juce::Component& component) override;
    void componentBeingDeleted (juce::Component& component) override;
    void componentEnablementChanged (juce::Component& component) override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;

private:
    void _set_hover (bool over);
};
} // namespace ormo
