#include "state/XmlBlockWriter.h"

#include "foundation/LargeMemory.h"
#include "state/XmlBinaryValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace ormo
{
namespace
{
    constexpr size_t block_key_size = 16;
    // `write` patches the size at offset 4 of this header once the spliced block's length is
    // known.
    constexpr size_t header_size = 8; // "VC2!", then the text's size

    /** Where a stand-in's text lies in the framework's block, and whose it is. */
    struct Found
    {
        size_t at = 0;
        size_t number = 0;
    };
} // namespace

XmlBlockWriter::XmlBlockWriter()
{
    juce::Random().fillBitsRandomly (_key, block_key_size);
}

juce::var XmlBlockWriter::_stand_in (size_t number) const
{
    juce::uint8 bytes[block_key_size + 4];
    std::memcpy (bytes, _key, block_key_size);
    const auto n = juce::ByteOrder::swapIfBigEndian ((juce::uint32) number);
    std::memcpy (bytes + block_key_size, &n, 4);
    return juce::var (juce::MemoryBlock (bytes, sizeof (bytes)));
}

juce::ValueTree XmlBlockWriter::light_copy (const juce::ValueTree& tree)
{
    juce::ValueTree copy (tree.getType());
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);
        const auto* block = value.getBinaryData();
        if (block != nullptr && block->getSize() >= min_bytes_written_here)
        {
            copy.setProperty (name, _stand_in (_values.size()), nullptr);
            _values.push_back (block);
        }
        else
        {
            copy.setProperty (name, value, nullptr);
        }
    }
    for (const auto& child : tree)
        copy.appendChild (light_copy (child), nullptr);
    return copy;
}

juce::ValueTree XmlBlockWriter::_full_copy (const juce::ValueTree& light) const
{
    auto copy = light.createCopy();
    std::function<void (juce::ValueTree)> fill = [&] (juce::ValueTree tree) {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto* block = tree.getProperty (name).getBinaryData();
            for (size_t n = 0; block != nullptr && n < _values.size(); ++n)
            {
                if (*block == *_stand_in (n).getBinaryData())
                {
                    tree.setProperty (name, *_values[n], nullptr);
                    break;
                }
            }
        }
        for (auto child : tree)
            fill (child);
    };
    fill (copy);
    return copy;
}

juce::MemoryBlock XmlBlockWriter::_framework_block (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock XmlBlockWriter::write_tree (const juce::ValueTree& tree)
{
    XmlBlockWriter writer;
    return writer.write (writer.light_copy (tree));
}

juce::MemoryBlock XmlBlockWriter::write (const juce::ValueTree& light) const
{
    auto small = _framework_block (light);
    // With no large values, or a block too short for the header, the framework's block is already
    // final.
    if (_values.empty() || small.getSize() < header_size)
        return small;

    // Each stand-in's text, as the framework writes its value: exactly once in the text.
    const std::string_view text (static_cast<const char*> (small.getData()), small.getSize());
    std::vector<Found> found;
    size_t stand_in_length = 0;
    for (size_t n = 0; n < _values.size(); ++n)
    {
        const auto encoded = _stand_in (n).getBinaryData()->toBase64Encoding();
        const std::string_view stand_in (encoded.toRawUTF8(), encoded.getNumBytesAsUTF8());
        stand_in_length = stand_in.size();
        const auto at = text.find (stand_in, header_size);
        if (at == std::string_view::npos || text.find (stand_in, at + 1) != std::string_view::npos)
            return _framework_block (_full_copy (light)); // a text that happens to hold it: never in practice
        found.push_back ({ at, n });
    }
    // Sorting by position lets the splice copy the text in a single forward pass.
    std::sort (found.begin(), found.end(), [] (const Found& a, const Found& b) { return a.at < b.at; });

    // The value's byte count, '.', then its characters, in place of the stand-in's text.
    std::vector<juce::String> counts;
    size_t total = small.getSize();
    for (const auto& f : found)
    {
        counts.push_back (juce::String ((unsigned int) _values[f.number]->getSize()) + ".");
        total += (size_t) counts.back().length() + XmlBinaryValues::encoded_length (_values[f.number]->getSize()) - stand_in_length;
    }

    juce::MemoryBlock block (total, false);
    auto* out = static_cast<char*> (block.getData());
    LargeMemory::advise (out, total); // before the first write: a large block fills in large pages
    size_t copied = 0;
    auto* end = out;
    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto& value = *_values[found[i].number];
        std::memcpy (end, text.data() + copied, found[i].at - copied);
        end += found[i].at - copied;
        std::memcpy (end, counts[i].toRawUTF8(), (size_t) counts[i].length());
        end += counts[i].length();
        XmlBinaryValues::encode (value.getData(), value.getSize(), end);
        end += XmlBinaryValues::encoded_length (value.getSize());
        copied = found[i].at + stand_in_length;
    }
    std::memcpy (end, text.data() + copied, text.size() - copied);

    // As the framework: the text's size after the header, without the closing zero.
    const auto text_size = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (total - header_size - 1));
    std::memcpy (out + 4, &text_size, 4);
    return block;
}
} // namespace ormo
