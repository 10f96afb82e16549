#pragma once

#include "foundation/LargeMemory.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
/** The floats of a layer's playback: a fixed number, made once. Unlike an array, it is
    allocated without being cleared, so that a layer of hundreds of MB is written once,
    and a long one in large pages (`LargeMemory`), which its first write fills faster. */
class SampleData
{
public:
    SampleData() = default;

    /** `size` floats, each `value`. */
    SampleData (int size, float value);

    SampleData (const SampleData& other);
    SampleData& operator= (const SampleData& other);
    SampleData (SampleData&&) noexcept = default;
    SampleData& operator= (SampleData&&) noexcept = default;

    /** `size` floats whose values the caller writes before anyone reads them. */
    static SampleData uninitialised (int size);

    int size() const noexcept { return _size; }
    float* begin() noexcept { return _data.get(); }
    float* end() noexcept { return _data.get() + _size; }
    const float* begin() const noexcept { return _data.get(); }
    const float* end() const noexcept { return _data.get() + _size; }
    float operator[] (int i) const noexcept { return _data[(size_t) i]; }

private:
    std::unique_ptr<float[], LargeMemory::Free> _data;
    int _size = 0;
};

/** The decoded sample of one layer as the kick render reads it. Immutable once
    published: `samples` holds the `length` stored samples followed by four zeros, which
    the render's interpolation reads past the last stored sample. */
struct SamplePlayback
{
    static constexpr int num_trailing_zeros = 4;
    static constexpr double empty_sample_rate = 44100.0;

    double sample_rate = empty_sample_rate;
    SampleData samples;
    int length = 0;
    int start = 0;

    /** An empty layer: no stored sample, four zeros, 44100 Hz. */
    static std::shared_ptr<SamplePlayback> make_empty();

    /** A playback of stored samples at their rate. A rate that is not finite and above 0
        gives an empty layer; sample values that are not finite read as 0; samples beyond
        `SampleDecoder::max_stored_samples` (never reached by the render) are left out. */
    static std::shared_ptr<SamplePlayback> make (const float* stored, int count, double rate);

    /** A playback of a layer's stored data as it lies in the state: binary data of 32-bit
        little-endian floats and its rate. Binary data that is not a whole number of floats
        gives no samples; data that is not binary at all counts as 1000 zeros at 44100 Hz.
        With `peak`, it also gets `stored_peak (wave_data)`, from the same pass. */
    static std::shared_ptr<SamplePlayback> from_stored_data (const juce::var& wave_data, double rate, float* peak = nullptr);

    /** Whether a rate can be played: finite and above 0. */
    static bool is_playable_rate (double rate) noexcept;

    /** The largest magnitude among the finite samples of stored data (as `from_stored_data`
        reads it); 0 for data that is not binary. */
    static float stored_peak (const juce::var& wave_data) noexcept;

    /** The plug-in stores samples normalised to a peak of 1; above this, stored data is damaged. */
    static constexpr float max_stored_peak = 1.0001f;

private:
    /** `make` from floats, or from stored data's 32-bit little-endian values; with `peak`,
        the largest finite magnitude among the `count` values. */
    static std::shared_ptr<SamplePlayback> _make (const void* stored, int count, double rate, bool little_endian_bytes, float* peak);
};
} // namespace ormo
