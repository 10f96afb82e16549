#include "state/HostParameter.h"

#include "foundation/MessageThread.h"

namespace ormo
{
namespace
{
juce::AudioProcessorParameter& base_of (juce::AudioParameterFloat& p) noexcept
{
    // The float parameter keeps its value accessors private; the base has them public.
    return p;
}
} // namespace

HostParameter::HostParameter (juce::AudioParameterFloat& param, const ParamDescription& row,
                              std::shared_ptr<ParamEntryWriter> entries)
    : host_param (&param), _entries (std::move (entries))
{
    MessageThread::refresh();
    host_param->addListener (this);
    type_id = host_param->getParameterID();
    registry_key = type_id;
    set_default_conversion_methods (row.decimals);
    transaction_name = "change " + host_param->getName (1024);
}

HostParameter::~HostParameter() = default;

void HostParameter::detach()
{
    if (_listening)
        host_param->removeListener (this);
    _listening = false;
    _entries = nullptr;
}

float HostParameter::get_ranged_value() const noexcept
{
    return host_param->get();
}

float HostParameter::get_default_value_01() const
{
    return base_of (*host_param).getDefaultValue();
}

const juce::NormalisableRange<float>& HostParameter::_get_range() const noexcept
{
    return host_param->getNormalisableRange();
}

void HostParameter::set_value_01_wo_um (float value01)
{
    auto& p = base_of (*host_param);
    p.setValue (value01);
    p.sendValueChangedMessageToListeners (value01);
    if (get_value_01() != value01)
        _emit_value_changed (value01);
}

void HostParameter::set_value_01_as_part_of_gesture (float value01)
{
    // The undo history belongs to the message thread; elsewhere the flush copies the value.
    const bool record = _entries != nullptr && MessageThread::check();
    const auto& id = host_param->getParameterID();

    // A host change the flush has not copied yet goes in first, without undo, so that
    // undoing this edit returns to the value the parameter really had.
    if (record)
        _entries->sync (id);
    set_value_01_wo_um (value01);
    if (record)
        _entries->record (id);
}

void HostParameter::begin_gesture()
{
    host_param->beginChangeGesture();
    _emit_gesture_changed (true);
}

void HostParameter::end_gesture()
{
    host_param->endChangeGesture();
    _emit_gesture_changed (false);
}

void HostParameter::parameterValueChanged (int, float value01)
{
    _emit_value_changed (value01);
}

void HostParameter::parameterGestureChanged (int, bool starting)
{
    _emit_gesture_changed (starting);
}

void HostParameter::_emit_value_changed (float value01)
{
    // Host automation calls this on the audio thread: the lock-free test only.
    if (MessageThread::is_current())
        _on_value01_changed.emit (value01);
    else
        _change_pending.store (true); // the poller emits it on the message thread
}

void HostParameter::_emit_gesture_changed (bool starting)
{
    // Gestures come from the editor; one started on another thread has no receiver to tell.
    if (MessageThread::is_current())
        _on_gesture_changed.emit (starting);
}

bool HostParameter::deliver_pending_change()
{
    if (! _change_pending.exchange (false))
        return false;
    _on_value01_changed.emit (get_value_01());
    return true;
}

HostParameterPoller::HostParameterPoller()
{
    MessageThread::refresh();
    startTimer (interval_ms);
}

HostParameterPoller::~HostParameterPoller()
{
    stopTimer();
}

void HostParameterPoller::add (const std::shared_ptr<HostParameter>& param)
{
    if (param == nullptr)
        return;
    const juce::ScopedLock sl (_lock);
    _params.push_back (param);
}

void HostParameterPoller::poll()
{
    MessageThread::refresh();
    // By index, the list locked only to read it: a receiver may add parameters while
    // this runs, and an instance built on another thread adds them while the timer runs.
    for (size_t i = 0;;)
    {
        std::shared_ptr<HostParameter> param;
        {
            const juce::ScopedLock sl (_lock);
            if (i >= _params.size())
                return;
            param = _params[i].lock();
            if (param == nullptr)
            {
                _params.erase (_params.begin() + (std::ptrdiff_t) i);
                continue;
            }
        }
        param->deliver_pending_change();
        ++i;
    }
}
} // namespace ormo
