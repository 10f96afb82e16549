#include "kick/SamplePlayback.h"

#include "kick/SampleDecoder.h"

#include <cmath>
#include <cstring>

namespace ormo
{
bool SamplePlayback::is_playable_rate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0;
}

float SamplePlayback::stored_peak (const juce::var& wave_data) noexcept
{
    const auto* block = wave_data.getBinaryData();
    if (block == nullptr)
        return 0.0f;

    // On the bits: a finite magnitude is below the exponent's all-ones pattern, and
    // magnitudes order as their bits do, so the loop needs no float compare.
    const auto count = block->getSize() / sizeof (float);
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());
    juce::uint32 peak_bits = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes + 4 * i) & 0x7fffffffu;
        peak_bits = juce::jmax (peak_bits, magnitude < 0x7f800000u ? magnitude : 0u);
    }
    float peak;
    std::memcpy (&peak, &peak_bits, sizeof (float));
    return peak;
}

std::shared_ptr<SamplePlayback> SamplePlayback::make_empty()
{
    return make (nullptr, 0, empty_sample_rate);
}

std::shared_ptr<SamplePlayback> SamplePlayback::make (const float* stored, int count, double rate)
{
    return _make (stored, count, rate, false);
}

std::shared_ptr<SamplePlayback> SamplePlayback::_make (const void* stored, int count, double rate, bool little_endian_bytes)
{
    auto playback = std::make_shared<SamplePlayback>();

    if (stored == nullptr || count < 0 || ! is_playable_rate (rate))
        count = 0;

    // What lies beyond the render's reach is never heard (old states may hold it).
    count = (int) juce::jmin ((juce::int64) count, SampleDecoder::max_stored_samples (rate));

    playback->sample_rate = is_playable_rate (rate) ? rate : empty_sample_rate;
    playback->length = count;
    playback->start = 0;

    // One pass over the bits: values that are not finite (all exponent bits set) read as 0.
    playback->samples.ensureStorageAllocated (count + num_trailing_zeros);
    playback->samples.insertMultiple (0, 0.0f, count + num_trailing_zeros);
    auto* dest = playback->samples.getRawDataPointer();
    const auto* bytes = static_cast<const juce::uint8*> (stored);

    for (int i = 0; i < count; ++i)
    {
        juce::uint32 bits;
        if (little_endian_bytes)
            bits = juce::ByteOrder::littleEndianInt (bytes + 4 * (size_t) i);
        else
            std::memcpy (&bits, bytes + 4 * (size_t) i, sizeof (bits));
        bits = (bits & 0x7f800000u) == 0x7f800000u ? 0u : bits;
        std::memcpy (dest + i, &bits, sizeof (float));
    }

    return playback;
}

std::shared_ptr<SamplePlayback> SamplePlayback::from_stored_data (const juce::var& wave_data, double rate)
{
    const auto* block = wave_data.getBinaryData();

    if (block == nullptr)
    {
        juce::HeapBlock<float> zeros (1000, true);
        return make (zeros.get(), 1000, empty_sample_rate);
    }

    if (block->getSize() % sizeof (float) != 0)
        return make (nullptr, 0, rate);

    const auto count = (int) juce::jmin (block->getSize() / sizeof (float),
                                         (size_t) std::numeric_limits<int>::max() - num_trailing_zeros);
    return _make (block->getData(), count, rate, true);
}
} // namespace ormo
