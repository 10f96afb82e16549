/*
 * Maps one window's ids to components and decides which of them the kit deletes. Both ways in end
 * in _add_component, which registers only a free id but names the given component after the id
 * either way. Owned components live until the kit ends, anonymous ones until
 * clear_anonymous_components; both sit in shared-pointer vectors that _owns keeps free of
 * duplicates.
 */
#include "ui/UiKit.h"

#include "ui/Layoutable.h"

namespace ormo
{
UiKit::UiKit (juce::String name) : _name (std::move (name)) {}

UiKit::~UiKit()
{
    // Emitted while every component still lives, so listeners drop this kit first.
    _on_dtor.emit();
    unlink_from_all();
    for (auto& component : _anonymous_components)
        component.reset();
    _anonymous_components.clear();
    for (auto& component : _owned_components)
        component.reset();
    _owned_components.clear();
    _components.clear();
}

void UiKit::add_initial_component (juce::String id, juce::Component* component, bool owned)
{
    _initial_ids.add (id);
    // Taken before registering, while the map still tells whether another component holds the id.
    const bool refused = _components.contains (id) && _components[id] != component;
    _add_component (id, component, owned);
    if (refused && owned && ! _owns (component))
        delete component;
}

void UiKit::_add_dynamic_layout (juce::String id, juce::Component* component, bool named)
{
    // On a re-parse a named widget's line makes a fresh widget; its id is already named, so the
    // fresh one goes and the first one stays.
    if (_initial_ids.contains (id) || _named_ids.contains (id))
    {
        if (component != _get_as_component (id) && ! _owns (component))
            delete component;
    }
    else
    {
        _add_component (id, component, false);
        if (! _owns (component))
            (named ? _owned_components : _anonymous_components).emplace_back (component);
    }

    if (named && ! _named_ids.contains (id))
        _named_ids.add (id);
}

void UiKit::_add_component (juce::String id, juce::Component* component, bool owned)
{
    if (! _components.contains (id))
    {
        _components.set (id, component);
        if (owned && ! _owns (component))
            _owned_components.emplace_back (component);
    }

    if (auto* element = get_as<Layoutable> (id))
        element->_id = id;

    if (component != nullptr)
        component->setName (id);
}

void UiKit::clear_anonymous_components()
{
    for (const auto& component : _anonymous_components)
    {
        const auto id = component->getName();
        // Only when the name still maps to this very component; another one under that id stays.
        if (_get_as_component (id) == component.get())
            _components.remove (id);
        // Counted down, since each removal shifts the later children.
        for (int i = component->getNumChildComponents(); --i >= 0;)
            component->removeChildComponent (i);
    }
    // A second loop, so no anonymous component is deleted while it still has children.
    for (auto& component : _anonymous_components)
        component.reset();
    _anonymous_components.clear();
}

juce::Component* UiKit::_get_as_component (const juce::String& id) const
{
    return _components.contains (id) ? _components[id] : nullptr;
}

bool UiKit::_owns (const juce::Component* component) const
{
    // Two separately made shared pointers to one component would both delete it.
    const auto held = [component] (const std::shared_ptr<juce::Component>& p) { return p.get() == component; };
    return std::any_of (_owned_components.begin(), _owned_components.end(), held)
           || std::any_of (_anonymous_components.begin(), _anonymous_components.end(), held);
}
} // namespace ormo
