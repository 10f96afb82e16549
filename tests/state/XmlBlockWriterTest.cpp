/*
 * Checks that XmlBlockWriter produces the same bytes as juce::AudioProcessor::copyXmlToBinary, for
 * trees whose binary values fall just below, at and above min_bytes_written_here. It does this
 * both through write_tree and through a writer that builds the tree from light copies, and it
 * checks that the written block parses back to an equivalent tree. A second test checks that a
 * light copy shrinks a large binary value below 64 bytes, keeps a small one equal to the original
 * and keeps property order.
 */
#include "state/XmlBinaryValues.h"
#include "state/XmlBlockWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <random>

#include "support/RandomBytes.h"

using namespace ormo;

namespace
{
using test::random_bytes;

// The reference every comparison is made against: the framework's own binary form of the tree's
// XML.
juce::MemoryBlock framework_block (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

/** A tree of nested parts with every kind of property the framework writes, text that
    it escapes, and binary values on both sides of the size written apart. */
juce::ValueTree sample_tree (std::mt19937& rng, const std::vector<size_t>& binary_sizes)
{
    // Layer i gets a wave_data of binary_sizes[i] bytes and a "small" value of i bytes, so small
    // binary values sit beside large ones. The trailing EMPTY child covers an element with no
    // properties or children.
    juce::ValueTree root ("Kettrima_Plugin");
    root.setProperty ("version", 3, nullptr);
    // Holds every character XML must escape, plus newline, carriage return, tab and a two-byte
    // UTF-8 character, so escaping is compared byte for byte.
    root.setProperty ("text", juce::String (juce::CharPointer_UTF8 ("a & b < c > d \"e\" 'f'\nline\r\t\xc3\xbc")), nullptr);
    juce::ValueTree parts ("PARTS");
    parts.setProperty ("gain", -3.25, nullptr);
    parts.setProperty ("on", true, nullptr);
    root.appendChild (parts, nullptr);
    for (size_t i = 0; i < binary_sizes.size(); ++i)
    {
        juce::ValueTree layer ("WAVE_" + juce::String ((int) i));
        juce::ValueTree source ("wave_src");
        source.setProperty ("file_path", "/samples/" + juce::String ((int) i) + ".wav", nullptr);
        source.setProperty ("wave_data", random_bytes (binary_sizes[i], rng), nullptr);
        source.setProperty ("src_sample_rate", 48000.0, nullptr);
        source.setProperty ("small", random_bytes (i, rng), nullptr);
        layer.appendChild (source, nullptr);
        parts.appendChild (layer, nullptr);
    }
    juce::ValueTree empty ("EMPTY");
    parts.appendChild (empty, nullptr);
    return root;
}
} // namespace

TEST (XmlBlockWriter, WritesEveryTreeByteForByteAsTheFramework)
{
    std::mt19937 rng (11);
    // Each inner list gives the wave_data sizes of one tree's layers. {} and {0} cover no layers
    // and an empty value, and the sizes around min_bytes_written_here cover both sides of that
    // threshold.
    const std::vector<std::vector<size_t>> layers {
        {},
        { 0 },
        { XmlBlockWriter::min_bytes_written_here - 1 },
        { XmlBlockWriter::min_bytes_written_here },
        { XmlBlockWriter::min_bytes_written_here + 1, XmlBlockWriter::min_bytes_written_here + 2, 5000 },
        { 100000, 17, 100001, 100002 },
    };
    for (const auto& sizes : layers)
    {
        const auto tree = sample_tree (rng, sizes);
        const auto expected = framework_block (tree);
        EXPECT_EQ (XmlBlockWriter::write_tree (tree), expected) << sizes.size() << " layers";

        // The host's way: a light copy of part of a tree, written while the tree lives on.
        XmlBlockWriter writer;
        // The root's properties are copied directly and each child only as a light copy. Since
        // writer.write must still equal the framework's block, the same writer that shrank the
        // large values must write them out in full.
        juce::ValueTree copy (tree.getType());
        copy.copyPropertiesFrom (tree, nullptr);
        for (const auto& child : tree)
            copy.appendChild (writer.light_copy (child), nullptr);
        EXPECT_EQ (writer.write (copy), expected) << sizes.size() << " layers";

        // And the text reads back to the same tree.
        const auto written = XmlBlockWriter::write_tree (tree);
        // getXmlFromBinary gives null for a block it cannot read, so the assertion stops before
        // that null is dereferenced.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (written.getData(), (int) written.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (tree));
    }
}

TEST (XmlBlockWriter, ALightCopyHoldsStandInsInsteadOfLargeValues)
{
    std::mt19937 rng (3);
    // The first layer's 4096-byte wave_data counts as large and the second's 10 bytes as small.
    // getChild(0).getChild(i).getChild(0) walks PARTS, then WAVE_i, then wave_src.
    const auto tree = sample_tree (rng, { 4096, 10 });
    XmlBlockWriter writer;
    const auto light = writer.light_copy (tree);
    const auto large = light.getChild (0).getChild (0).getChild (0).getProperty ("wave_data");
    const auto small = light.getChild (0).getChild (1).getChild (0).getProperty ("wave_data");
    ASSERT_NE (large.getBinaryData(), nullptr);
    EXPECT_LT (large.getBinaryData()->getSize(), (size_t) 64);
    EXPECT_EQ (small, tree.getChild (0).getChild (1).getChild (0).getProperty ("wave_data"));
    // sample_tree sets file_path first, so wave_data is expected at index 1.
    EXPECT_EQ (light.getChild (0).getChild (0).getChild (0).getPropertyName (1), juce::Identifier ("wave_data")); // the order stays
}
