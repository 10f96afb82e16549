#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

namespace ormo
{
/** A float array as one binary value of a state tree: the raw 32-bit floats in the
    machine's byte order, no header. The framework's XML writer stores such a value
    as a "base64:" attribute. */
struct ArrayHelper
{
    static juce::var to_var (const juce::Array<float>& samples)
    {
        return juce::var (juce::MemoryBlock (samples.begin(), (size_t) samples.size() * sizeof (float)));
    }

    /** Empty unless the value is binary data whose size is a multiple of 4 bytes. */
    static juce::Array<float> from_var (const juce::var& value)
    {
        const auto* block = value.getBinaryData();
        if (block == nullptr || block->getSize() % sizeof (float) != 0)
            return {};

        juce::Array<float> samples;
        samples.resize ((int) (block->getSize() / sizeof (float)));
        if (! samples.isEmpty())
            std::memcpy (samples.getRawDataPointer(), block->getData(), block->getSize());
        return samples;
    }
};
} // namespace ormo
