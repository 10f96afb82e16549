#pragma once

#include "state/FloatValue.h"
#include "state/ParamDescription.h"
#include "state/ParamEntryWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace ormo
{
/** A FloatValue stored in a host parameter that the host automates.

    Changes made on the message thread are signalled at once. A change made on
    any other thread (the host's audio or UI thread) only raises an atomic flag:
    no signal, post or allocation happens there. A HostParameterPoller delivers
    the flagged change on the message thread with the parameter's newest value,
    so several changes between two polls give one emission.

    A value set as part of an editor gesture on the message thread is written into
    its PARAM entry through the undo manager before the setter returns, so it is
    recorded in the transaction open at that moment. Every other change reaches the
    entry through the framework's flush, which records nothing.

    The destructor does not touch the host parameter, which may already be gone. */
class HostParameter : public FloatValue,
                      public juce::AudioProcessorParameter::Listener
{
public:
    /** Without an entry writer, gestures record nothing (the flush still copies the value). */
    HostParameter (juce::AudioParameterFloat& host_param, const ParamDescription& row,
                   std::shared_ptr<ParamEntryWriter> entries = nullptr);
    ~HostParameter() override;

    float get_ranged_value() const noexcept override;
    float get_default_value_01() const override;

    /** Sets the host parameter and tells the host; no undo. */
    void set_value_01_wo_um (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    /** As set_value_01_wo_um; on the message thread the new value is also recorded
        in the open undo transaction before this returns. */
    void set_value_01_as_part_of_gesture (float value01) override;

    /** Any thread; on the audio thread it only raises the flag (no allocation, lock or emission). */
    void parameterValueChanged (int index, float value01) override;
    void parameterGestureChanged (int index, bool starting) override;

    /** Message thread: emits a change flagged off the message thread since the last
        call, with the parameter's current position. Returns whether it emitted. */
    bool deliver_pending_change();

    /** Stops listening to the host parameter and drops the entry writer; only while
        the host parameter still exists. */
    void detach();

    const juce::NormalisableRange<float>& _get_range() const noexcept override;

    juce::AudioParameterFloat* const host_param;

private:
    void _emit_value_changed (float value01);
    void _emit_gesture_changed (bool starting);

    std::atomic<bool> _change_pending { false };
    bool _listening = true;
    std::shared_ptr<ParamEntryWriter> _entries;
};

/** Delivers, on a message-thread timer, the changes that host parameters took
    on other threads. Holds the parameters weakly. */
class HostParameterPoller : private juce::Timer
{
public:
    static constexpr int interval_ms = 20;

    HostParameterPoller();
    ~HostParameterPoller() override;

    HostParameterPoller (const HostParameterPoller&) = delete;
    HostParameterPoller& operator= (const HostParameterPoller&) = delete;

    void add (const std::shared_ptr<HostParameter>& param);

    /** Delivers every pending change now (the timer calls it). Message thread. */
    void poll();

private:
    void timerCallback() override { poll(); }

    juce::CriticalSection _lock;
    std::vector<std::weak_ptr<HostParameter>> _params;
};
} // namespace ormo
