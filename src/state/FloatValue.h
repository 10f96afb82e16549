#pragma once

#include "foundation/Signal.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace ormo
{
/** A parameter value seen in its own units and as a 0..1 position along its range.
    Widgets, the state loader, the modulation routing and the voices use only this;
    the back-ends decide where the number lives.

    Setters and gestures belong to the message thread. get_ranged_value,
    get_value_01 and the conversions may run on the audio thread: they read
    atomics only and neither allocate nor lock. */
class FloatValue
{
public:
    FloatValue();
    virtual ~FloatValue();

    FloatValue (const FloatValue&) = delete;
    FloatValue& operator= (const FloatValue&) = delete;

    /** The position of the ranged value; converts only when the value changed since the last call. */
    virtual float get_value_01() const noexcept;
    virtual float get_ranged_value() const noexcept = 0;
    virtual float get_default_value_01() const = 0;
    virtual void set_value_01_wo_um (float value01) = 0;
    virtual void begin_gesture() = 0;
    virtual void end_gesture() = 0;
    virtual void set_value_01_as_part_of_gesture (float value01) = 0;

    /** The range: start, end, interval, skew, symmetric skew and any custom conversions.
        Widgets read it for their own conversions; any thread, no allocation or lock. */
    virtual const juce::NormalisableRange<float>& _get_range() const noexcept = 0;

    /** Ranged value of a position: clamped to 0..1, converted, snapped to the range. */
    float convert_from_01 (float value01) const noexcept;

    /** Position of a ranged value (snapped to the range first). */
    float convert_to_01 (float value) const noexcept;

    /** Texts with that many decimal places (the general number form for 0 or less). */
    void set_default_conversion_methods (int decimals);

    std::function<juce::String (float)> value_to_text;
    std::function<float (const juce::String&)> text_to_value;

    Signal<float> _on_value01_changed { "FloatValue::_on_value01_changed" };
    Signal<bool> _on_gesture_changed { "FloatValue::_on_gesture_changed" };

    /** The undo transaction a widget opens for a gesture: "change " and a name. */
    juce::String transaction_name;
    /** The id of the parameter's description row. */
    juce::String type_id;
    /** The key of the parameter in the registry. */
    juce::String registry_key;

private:
    static constexpr float _no_cached_value = -6666666.0f;

    // The last converted ranged value and its position, packed so that readers on
    // different threads never combine the key of one call with the position of another.
    mutable std::atomic<std::uint64_t> _cached_pair;
};
} // namespace ormo
