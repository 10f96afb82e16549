/*
 * Builds the immutable playback a sample layer renders from, out of plain floats or the
 * little-endian bytes a state stores. `SampleData` owns uncleared storage that `_make` fills in a
 * single pass: each value's bits are copied, any value whose exponent bits are all set becomes 0,
 * and the largest finite magnitude is gathered along the way. Long inputs are split by
 * `ParallelRanges` so that every range writes only its own slice of the destination and its own
 * slot in a vector of peak bits. `peak_of` then merges those slots into one float.
 * `from_stored_data` and `stored_peak` share these helpers, so both treat a state's bytes alike.
 */
#include "kick/SamplePlayback.h"

#include "foundation/ParallelRanges.h"
#include "kick/SampleDecoder.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace ormo
{
namespace
{
    /** Values per range of a pass shared by threads. */
    constexpr size_t values_per_thread = (size_t) 4 << 20;

    constexpr juce::uint32 exponent_bits = 0x7f800000u;

    // Stored data is read as little-endian whatever the machine's order; floats passed in memory
    // keep their native bits, copied without conversion.
    juce::uint32 bits_at (const juce::uint8* bytes, size_t i, bool little_endian_bytes) noexcept
    {
        if (little_endian_bytes)
            return juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        juce::uint32 bits;
        std::memcpy (&bits, bytes + 4 * i, sizeof (bits));
        return bits;
    }

    /** The largest magnitude among the finite values [first, last), as bits: finite
        magnitudes lie below the exponent's all-ones pattern and order as their bits do. */
    juce::uint32 peak_bits_of (const juce::uint8* bytes, size_t first, size_t last) noexcept
    {
        // Starts at 0, so a range with no finite value adds nothing to the peak.
        juce::uint32 peak = 0;
        for (size_t i = first; i < last; ++i)
        {
            // Clearing the sign bit gives the magnitude: for finite floats a larger magnitude has
            // larger bits, e.g. 1.0f is 0x3f800000 and 0.5f is 0x3f000000.
            const auto magnitude = juce::ByteOrder::littleEndianInt (bytes + 4 * i) & 0x7fffffffu;
            peak = juce::jmax (peak, magnitude < exponent_bits ? magnitude : 0u);
        }
        return peak;
    }

    /** The largest of several threads' peak bits, as a float. */
    float peak_of (const std::vector<juce::uint32>& bits) noexcept
    {
        // With no ranges at all (nothing stored) the bits stay 0, which reads back as 0.0f.
        juce::uint32 peak = 0;
        for (auto b : bits)
            peak = juce::jmax (peak, b);
        float result;
        std::memcpy (&result, &peak, sizeof (float));
        return result;
    }
} // namespace

SampleData::SampleData (int size, float value) : SampleData (uninitialised (size))
{
    std::fill (begin(), end(), value);
}

SampleData::SampleData (const SampleData& other) : SampleData (uninitialised (other._size))
{
    std::copy (other.begin(), other.end(), begin());
}

SampleData& SampleData::operator= (const SampleData& other)
{
    // Copying into a temporary and moving it in leaves this object as it was if the allocation
    // throws.
    if (this != &other)
        *this = SampleData (other);
    return *this;
}

SampleData SampleData::uninitialised (int size)
{
    SampleData data;
    // A negative size gives an empty buffer.
    data._size = juce::jmax (0, size);
    data._data.reset (static_cast<float*> (LargeMemory::allocate ((size_t) data._size * sizeof (float)))); // not cleared
    // The caller writes every float, so a failed allocation must not return a buffer that looks
    // usable.
    if (data._data == nullptr)
        throw std::bad_alloc();
    return data;
}

bool SamplePlayback::is_playable_rate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}

float SamplePlayback::stored_peak (const juce::var& wave_data) noexcept
{
    const auto* block = wave_data.getBinaryData();
    if (block == nullptr)
        return 0.0f;

    const auto count = block->getSize() / sizeof (float);
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());
    // One slot per range; each thread writes only the slot for its own part, so no lock is needed.
    // Bytes after the last whole float are ignored.
    std::vector<juce::uint32> peaks (ParallelRanges::num_ranges (count, values_per_thread), 0);
    ParallelRanges::run (count, values_per_thread, [&] (size_t first, size_t last, size_t part) { peaks[part] = peak_bits_of (bytes, first, last); });
    return peak_of (peaks);
}

std::shared_ptr<SamplePlayback> SamplePlayback::make_empty()
{
    return make (nullptr, 0, empty_sample_rate);
}

std::shared_ptr<SamplePlayback> SamplePlayback::make (const float* stored, int count, double rate)
{
    return _make (stored, count, rate, false, nullptr);
}

std::shared_ptr<SamplePlayback> SamplePlayback::_make (const void* stored, int count, double rate, bool little_endian_bytes, float* peak)
{
    auto playback = std::make_shared<SamplePlayback>();

    // Null data or a negative count plays as an empty layer, keeping only the trailing zeros.
    if (stored == nullptr || count < 0)
        count = 0;
    const auto* bytes = static_cast<const juce::uint8*> (stored);

    // What lies beyond the render's reach is never heard (old states may hold it), and
    // an unplayable rate plays nothing; the peak still covers every value.
    const auto kept = is_playable_rate (rate) ? (int) juce::jmin ((juce::int64) count, SampleDecoder::max_stored_samples (rate)) : 0;

    // An unplayable rate keeps 0 samples and stores the empty layer's rate instead.
    playback->sample_rate = is_playable_rate (rate) ? rate : empty_sample_rate;
    playback->length = kept;
    playback->start = 0;
    // At 48 kHz the cap is ceil(354.02 × 48000) + 4 = 16992964 samples; a longer input is stored
    // that long, and four more floats follow.
    playback->samples = SampleData::uninitialised (kept + num_trailing_zeros);
    auto* dest = playback->samples.begin();
    // Only the trailing zeros are filled here; the pass below writes every kept value.
    std::fill (dest + kept, dest + kept + num_trailing_zeros, 0.0f);

    // One pass over the bits, on several threads for a long sample (each writes its own
    // new pages): values that are not finite (all exponent bits set) read as 0.
    std::vector<juce::uint32> peaks (ParallelRanges::num_ranges ((size_t) kept, values_per_thread), 0);
    ParallelRanges::run ((size_t) kept, values_per_thread, [&] (size_t first, size_t last, size_t part) {
        juce::uint32 peak_bits = 0;
        for (size_t i = first; i < last; ++i)
        {
            auto bits = bits_at (bytes, i, little_endian_bytes);
            // A value is finite unless all its exponent bits are set; a NaN or infinity is stored
            // as the bit pattern 0, which is +0.0f.
            const bool finite = (bits & exponent_bits) != exponent_bits;
            bits = finite ? bits : 0u;
            // Finite values keep their sign in the copy, but only their magnitude counts toward
            // the peak.
            peak_bits = juce::jmax (peak_bits, bits & 0x7fffffffu);
            std::memcpy (dest + i, &bits, sizeof (float));
        }
        peaks[part] = peak_bits;
    });

    if (peak != nullptr)
    {
        // Values beyond the cap are never stored but are still scanned, so the peak covers all
        // `count` values as `stored_peak` does.
        if (count > kept)
            peaks.push_back (peak_bits_of (bytes, (size_t) kept, (size_t) count));
        *peak = peak_of (peaks);
    }
    return playback;
}

std::shared_ptr<SamplePlayback> SamplePlayback::from_stored_data (const juce::var& wave_data, double rate, float* peak)
{
    const auto* block = wave_data.getBinaryData();
    if (peak != nullptr)
        *peak = 0.0f;

    if (block == nullptr)
    {
        // Non-binary data plays as 1000 cleared floats at 44100 Hz; its peak stays 0.
        juce::HeapBlock<float> zeros (1000, true);
        return make (zeros.get(), 1000, empty_sample_rate);
    }

    // A size that is not a whole number of floats gives no samples at the given rate, while the
    // peak still covers the whole floats within it.
    if (block->getSize() % sizeof (float) != 0)
    {
        if (peak != nullptr)
            *peak = stored_peak (wave_data);
        return make (nullptr, 0, rate);
    }

    // Keeps the count plus the trailing zeros within an int.
    const auto count = (int) juce::jmin (block->getSize() / sizeof (float),
                                         (size_t) std::numeric_limits<int>::max() - num_trailing_zeros);
    return _make (block->getData(), count, rate, true, peak);
}
} // namespace ormo
