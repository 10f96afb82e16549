#include "engine/StereoBuffer.h"

namespace ormo
{
StereoBuffer::Channel StereoBuffer::_make_owned (int n)
{
    const int count = juce::jmax (0, n);
    // One extra element, so an empty buffer still has an address to hand out.
    return { new float[(size_t) count + 1](), count, true };
}

StereoBuffer::Channel StereoBuffer::_make_view (juce::AudioBuffer<float>& buffer, int channel, int start, int n) noexcept
{
    if (buffer.getNumChannels() == 0)
        return {};
    const int ch = juce::jmin (channel, buffer.getNumChannels() - 1);
    return { buffer.getWritePointer (ch, start), n, false };
}

StereoBuffer::StereoBuffer (Channel l, Channel r) noexcept
    : left (l.samples), right (r.samples), length (l.count), _left (l), _right (r)
{
}

StereoBuffer::StereoBuffer (int n) : StereoBuffer (_make_owned (n), _make_owned (n))
{
}

StereoBuffer::StereoBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
    : StereoBuffer (_make_view (buffer, 0, start, n), _make_view (buffer, 1, start, n))
{
}

StereoBuffer::~StereoBuffer()
{
    if (_right.owns)
        delete[] _right.samples;
    if (_left.owns)
        delete[] _left.samples;
}

void StereoBuffer::clear (int n) noexcept
{
    const int count = juce::jlimit (0, length, n);
    if (left != nullptr)
        juce::FloatVectorOperations::clear (left, count);
    if (right != nullptr && right != left)
        juce::FloatVectorOperations::clear (right, count);
}
} // namespace ormo
