#pragma once

#include "foundation/BailoutChecker.h"

#include <cmath>
#include <memory>
#include <type_traits>

namespace ormo
{
namespace detail
{
    template <typename T>
    bool property_values_equal (const T& a, const T& b)
    {
        if constexpr (std::is_floating_point_v<T>)
            return ! (a < b || b < a); // unordered (NaN on either side) counts as equal
        else
            return a == b;
    }
} // namespace detail

/** A named observable value. Only ever created and held by SharedProperty. */
template <typename T>
class Property : public virtual Receiver
{
public:
    Property (const juce::String& name, const T& initial)
        : _on_change ("Property::_on_change"),
          _on_change_trigger ("Property::_on_change_trigger"),
          _name (name),
          _value (initial)
    {
        _set_debug_name();
    }

    ~Property() override { unlink_from_all(); }

    Signal<T> _on_change;
    Signal<> _on_change_trigger;

    const juce::String& get_name() const noexcept { return _name; }
    const T& get() const noexcept { return _value; }
    void store (const T& value) { _value = value; }

private:
    void _set_debug_name()
    {
        if (_name.isEmpty())
        {
            _on_change.set_debug_name ({});
            _on_change_trigger.set_debug_name ({});
        }
        else
        {
            _on_change.set_debug_name ("Property " + _name + ": _on_change");
            _on_change_trigger.set_debug_name ("Property " + _name + ": _on_change_trigger");
        }
    }

    juce::String _name;
    T _value;
};

/** One owner's view of a shared Property: its own two signals repeat every
    real change of the shared value, first with the value, then as a trigger. */
template <typename T>
class SharedProperty : public Receiver
{
public:
    SharedProperty (const juce::String& name, const T& initial)
        : _on_change ("SharedProperty::_on_change"),
          _on_change_trigger ("Property::_on_change_trigger"),
          _name (name),
          _property (std::make_shared<Property<T>> (name, initial))
    {
        _connect();
        _set_debug_name();
    }

    ~SharedProperty() override
    {
        // Disconnect before letting go of the property.
        unlink_from_all();
        _property.reset();
    }

    const T& get() const noexcept { return _property->get(); }

    /** Stores a new value and notifies every sharer; equal values emit nothing. */
    void set (const T& value)
    {
        // A listener may destroy this sharer: the call holds the property itself.
        const auto property = _property;
        if (detail::property_values_equal (value, property->get()))
            return;
        property->store (value);
        BailoutChecker checker;
        checker.emit (property->_on_change, value);
        checker.emit (property->_on_change_trigger);
    }

    /** Makes this object share the other's property and forgets its own listeners. */
    void share_with (SharedProperty& other)
    {
        _property = other._property;
        _on_change.unlink_from_all();
        _on_change_trigger.unlink_from_all();
        unlink_from_all();
        _connect();
    }

    Property<T>& get_property() noexcept { return *_property; }
    const juce::String& get_name() const noexcept { return _name; }

    Signal<T> _on_change;
    Signal<> _on_change_trigger;

private:
    void _connect()
    {
        _property->_on_change.connect (this, [this] (T value) { _on_change.emit (value); });
        _property->_on_change_trigger.connect (this, [this] { _on_change_trigger.emit(); });
    }

    void _set_debug_name()
    {
        _on_change.set_debug_name (_name.isEmpty() ? juce::String() : "SharedProperty " + _name + "::_on_change");
    }

    juce::String _name;
    std::shared_ptr<Property<T>> _property;
};

template <typename T>
BailoutState BailoutChecker::set (SharedProperty<T>& shared, const T& value)
{
    if (_component_gone())
        return _state;

    if (! detail::property_values_equal (value, shared.get()))
    {
        auto& property = shared.get_property();
        property.store (value);
        emit (property._on_change, value);
        emit (property._on_change_trigger);
    }

    _component_gone();
    return _state;
}
} // namespace ormo
