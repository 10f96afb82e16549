#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ormo
{
/** Two float channels with a length: either owning their arrays (allocated and
    zeroed once, when the owner is built) or viewing part of a framework buffer.
    Used by one thread at a time; a view allocates nothing. */
class StereoBuffer
{
public:
    /** Owning: two zero-filled arrays of n samples. */
    explicit StereoBuffer (int n);

    /** Viewing channels 0 and 1 of the buffer from sample start for n samples.
        A buffer with one channel is seen on both sides. Audio thread safe. */
    StereoBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;

    ~StereoBuffer();

    StereoBuffer (const StereoBuffer&) = delete;
    StereoBuffer& operator= (const StereoBuffer&) = delete;

    /** Sets the first n samples of both channels to zero. Audio thread safe. */
    void clear (int n) noexcept;

    bool owns_samples() const noexcept { return _left.owns; }

    float* const left;
    float* const right;
    const int length;

private:
    struct Channel
    {
        float* samples = nullptr;
        int count = 0;
        bool owns = false;
    };

    static Channel _make_owned (int n);
    static Channel _make_view (juce::AudioBuffer<float>& buffer, int channel, int start, int n) noexcept;
    StereoBuffer (Channel l, Channel r) noexcept;

    Channel _left;
    Channel _right;
};
} // namespace ormo
