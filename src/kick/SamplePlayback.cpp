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

    const auto count = block->getSize() / sizeof (float);
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());
    float peak = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const juce::uint32 bits = juce::ByteOrder::littleEndianInt (bytes + 4 * i);
        float value;
        std::memcpy (&value, &bits, sizeof (float));
        if (std::isfinite (value))
            peak = juce::jmax (peak, std::abs (value));
    }
    return peak;
}

std::shared_ptr<SamplePlayback> SamplePlayback::make_empty()
{
    return make (nullptr, 0, empty_sample_rate);
}

std::shared_ptr<SamplePlayback> SamplePlayback::make (const float* stored, int count, double rate)
{
    auto playback = std::make_shared<SamplePlayback>();

    if (stored == nullptr || count < 0 || ! is_playable_rate (rate))
        count = 0;

    // What lies beyond the render's reach is never heard (old states may hold it).
    count = (int) juce::jmin ((juce::int64) count, SampleDecoder::max_stored_samples (rate));

    playback->sample_rate = is_playable_rate (rate) ? rate : empty_sample_rate;
    playback->length = count;
    playback->start = 0;
    playback->samples.resize (count + num_trailing_zeros);

    auto* dest = playback->samples.getRawDataPointer();

    for (int i = 0; i < count; ++i)
        dest[i] = std::isfinite (stored[i]) ? stored[i] : 0.0f;

    for (int i = count; i < count + num_trailing_zeros; ++i)
        dest[i] = 0.0f;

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
    juce::HeapBlock<float> floats ((size_t) count);
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());

    for (int i = 0; i < count; ++i)
    {
        juce::uint32 bits = juce::ByteOrder::littleEndianInt (bytes + 4 * (size_t) i);
        std::memcpy (floats.get() + i, &bits, sizeof (float));
    }

    return make (floats.get(), count, rate);
}
} // namespace ormo
