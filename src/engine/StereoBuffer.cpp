#include "engine/StereoBuffer.h"

namespace ormo
{
StereoBuffer::Channel StereoBuffer::_make_owned (int n)
{
    const int count = juce::jmax (0, n);
    // One extra element, so an empty buffer still has an address to hand out.
    return { new float[(size_t) count + 1](), count, true };
}

void StereoBuffer::_delete_owned (Channel& channel) noexcept
{
    delete[] channel.samples;
    channel.samples = nullptr;
}

StereoBuffer::StereoBuffer (int n) : StereoBuffer (_make_owned (n), _make_owned (n))
{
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
