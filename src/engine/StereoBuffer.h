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
    StereoBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
        : StereoBuffer (_make_view (buffer, 0, start, n), _make_view (buffer, 1, start, n))
    {
    }

    ~StereoBuffer()
    {
        if (_right.owns)
            _delete_owned (_right);
        if (_left.owns)
            _delete_owned (_left);
    }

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
    static void _delete_owned (Channel& channel) noexcept;

    // Inline: a view is made for every voice in every sub-block.
    static Channel _make_view (juce::AudioBuffer<float>& buffer, int channel, int start, int n) noexcept
    {
        if (buffer.getNumChannels() == 0)
            return {};
        const int ch = juce::jmin (channel, buffer.getNumChannels() - 1);
        return { buffer.getWritePointer (ch, start), n, false };
    }

    StereoBuffer (Channel l, Channel r) noexcept : left (l.samples), right (r.samples), length (l.count), _left (l), _right (r) {}

    Channel _left;
    Channel _right;
};
} // namespace ormo
