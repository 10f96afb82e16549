/*
 * Gives every FloatValue a cached 0..1 position of its ranged value, and range conversions that
 * clamp and snap. The cache keeps the last ranged value and its position as two float bit patterns
 * in one 64-bit atomic. get_value_01 can then compare and read both with a single load, and it
 * converts again only when the ranged value differs.
 */
#include "state/FloatValue.h"

#include <cstring>

namespace ormo
{
namespace
{
std::uint64_t pack (float ranged, float value01) noexcept
{
    std::uint32_t a, b;
    std::memcpy (&a, &ranged, sizeof (a));
    std::memcpy (&b, &value01, sizeof (b));
    // The ranged value goes in the high 32 bits and the position in the low 32 bits; unpack splits
    // them the same way.
    return ((std::uint64_t) a << 32) | b;
}

void unpack (std::uint64_t pair, float& ranged, float& value01) noexcept
{
    const auto a = (std::uint32_t) (pair >> 32);
    const auto b = (std::uint32_t) (pair & 0xffffffffu);
    std::memcpy (&ranged, &a, sizeof (a));
    std::memcpy (&value01, &b, sizeof (b));
}
} // namespace

// Both halves hold the sentinel, so the first get_value_01 for an ordinary ranged value converts.
FloatValue::FloatValue() : _cached_pair (pack (_no_cached_value, _no_cached_value))
{
    // The packed cache depends on a lock-free 64-bit atomic for audio-thread reads, and the build
    // stops where there is none.
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
    set_default_conversion_methods (2);
}

FloatValue::~FloatValue() = default;

void FloatValue::set_default_conversion_methods (int decimals)
{
    value_to_text = [decimals] (float value) { return juce::String ((double) value, decimals, false); };
    text_to_value = [] (const juce::String& text) { return text.getFloatValue(); };
}

float FloatValue::get_value_01() const noexcept
{
    const float v = get_ranged_value();
    float cached_ranged, cached_01;
    unpack (_cached_pair.load(), cached_ranged, cached_01);
    if (v == cached_ranged)
        return cached_01;

    const float p = _get_range().convertTo0to1 (v);
    // Threads may race on this store, but each stores a matching pair, so a later reader never
    // pairs one call's key with another's position.
    _cached_pair.store (pack (v, p));
    return p;
}

float FloatValue::convert_from_01 (float value01) const noexcept
{
    const auto& range = _get_range();
    // With range 0..10 and interval 1, a value01 of 1.3 is clamped to 1, converted to 10 and stays
    // 10 after snapping.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value01)));
}

float FloatValue::convert_to_01 (float value) const noexcept
{
    const auto& range = _get_range();
    return range.convertTo0to1 (range.snapToLegalValue (value));
}
} // namespace ormo
