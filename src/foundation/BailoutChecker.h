#pragma once

#include "foundation/Signal.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
template <typename T>
class SharedProperty;

enum class BailoutState
{
    go_on = 0,
    bailed_out = 1
};

/** Runs a chain of emissions that stops once one of them destroyed its
    signal or the watched component. Made on the stack for one chain. */
class BailoutChecker
{
public:
    explicit BailoutChecker (juce::Component* watched = nullptr) : _watches_component (watched != nullptr), _component (watched) {}

    template <typename... SignalArgs, typename... Values>
    BailoutState emit (Signal<SignalArgs...>& signal, const Values&... values)
    {
        if (_state == BailoutState::bailed_out)
            return _state;

        if (_component_gone())
            return _state;

        if (signal.emit (values...) || _component_gone())
            _state = BailoutState::bailed_out;
        return _state;
    }

    /** Stores a value into a shared property and emits its two signals through this checker. */
    template <typename T>
    BailoutState set (SharedProperty<T>& property, const T& value);

    BailoutState get_state() const noexcept { return _state; }
    bool bailed_out() const noexcept { return _state == BailoutState::bailed_out; }

private:
    /** Also true when the component went between two steps of the chain: the
        checker holds a weak reference, never a pointer that could dangle. */
    bool _component_gone()
    {
        if (_watches_component && _component == nullptr)
            _state = BailoutState::bailed_out;
        return _state == BailoutState::bailed_out;
    }

    bool _watches_component;
    juce::Component::SafePointer<juce::Component> _component;
    BailoutState _state = BailoutState::go_on;
};
} // namespace ormo
