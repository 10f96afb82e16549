#pragma once

#include <juce_core/juce_core.h>

#include <random>

namespace ormo::test
{
/** n bytes drawn from the generator, for binary values of any content. */
inline juce::MemoryBlock random_bytes (size_t n, std::mt19937& rng)
{
    juce::MemoryBlock block (n, false);
    for (size_t i = 0; i < n; ++i)
        static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) (rng() & 0xff);
    return block;
}
} // namespace ormo::test
