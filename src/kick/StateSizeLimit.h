#pragma once

#include "kick/SampleDecoder.h"

namespace ormo
{
/** The largest host state or patch file the plug-in reads: what it can write itself,
    three layers at the longest stored sample at 192 kHz as base64 text, plus room
    for the parameters, curves and modulation. */
inline juce::int64 max_state_bytes()
{
    constexpr double highest_rate = 192000.0;
    constexpr juce::int64 bytes_per_sample = 4;
    constexpr juce::int64 room_for_the_rest = 4 * 1024 * 1024;
    const auto layer_bytes = (SampleDecoder::max_stored_samples (highest_rate) + 4) * bytes_per_sample;
    const auto layer_base64 = (layer_bytes * 8 + 5) / 6 + 32;
    return 3 * layer_base64 + room_for_the_rest;
}
} // namespace ormo
