#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace ormo
{
/** Writes a tree as the framework's binary XML block (`AudioProcessor::copyXmlToBinary`
    of `ValueTree::createXml`), byte for byte, without passing large binary values through
    the framework: its encoder and XML writer go character by character, which took tens
    of seconds for the samples of the largest state.

    `light_copy` copies a tree with each large binary value replaced by a short stand-in
    (the encoding of a random key of this writer and the value's number) and remembers
    where the value lies. `write` lets the framework write the light tree, then puts each
    value's encoding in place of its stand-in's, on several threads. Values stay where
    they are in between: the trees they belong to must live on, unchanged, until `write`
    returns. */
class XmlBlockWriter
{
public:
    XmlBlockWriter();

    /** Binary values this large or larger are written here; smaller ones by the framework. */
    static constexpr size_t min_bytes_written_here = 1024;

    /** A copy of the tree (properties in their order, children) with stand-ins for its
        large binary values. */
    juce::ValueTree light_copy (const juce::ValueTree& tree);

    /** The block of a tree made of light copies of this writer. */
    juce::MemoryBlock write (const juce::ValueTree& light) const;

    /** The block of any tree: `write (light_copy (tree))`. */
    static juce::MemoryBlock write_tree (const juce::ValueTree& tree);

private:
    juce::var _stand_in (size_t number) const;
    juce::ValueTree _full_copy (const juce::ValueTree& light) const;
    static juce::MemoryBlock _framework_block (const juce::ValueTree& tree);

    juce::uint8 _key[16] {};
    std::vector<const juce::MemoryBlock*> _values;
};
} // namespace ormo
