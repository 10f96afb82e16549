#pragma once

#include "state/XmlBounds.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace ormo
{
/** The binary data of a state's XML text ("base64:" attributes), decoded in one pass
    before the framework parses the rest. Its parser copies a value character by
    character and its tree builder decodes it bit by bit: for the samples of the largest
    state that took tens of seconds.

    Each value as the framework writes it (a byte count, '.', then characters of its
    base-64 alphabet) whose count is sound is decoded here and replaced in the text by a
    short stand-in: the encoding of a random key of this load and the value's number.
    After the framework has built the tree from that text, `restore` moves each decoded
    block in place of its stand-in. Any other value stays in the text as it is, for the
    framework to decode (or for the load's checks to refuse). Decoding gives the same
    bytes as the framework's decoder. */
class XmlBinaryValues
{
public:
    /** Takes the values at `spans` (from `XmlBounds::check`) out of the text. A value
        announcing more than `max_bytes` stays in the text. */
    XmlBinaryValues (const char* text, size_t length, const std::vector<XmlBounds::Span>& spans, juce::int64 max_bytes);

    /** The text with the stand-ins. */
    const char* text() const noexcept { return static_cast<const char*> (_text.getData()); }
    size_t text_length() const noexcept { return _text.getSize(); }

    /** Number of values taken out of the text. */
    int num_taken() const noexcept { return (int) _blocks.size(); }

    /** Puts the decoded data in place of every stand-in in a tree built from `text`.
        The tree must be new and held by nobody else: the data is moved into it, not
        copied. Each block is used once. */
    void restore (juce::ValueTree& tree);

    /** Characters each thread decodes or encodes at least before another one helps. */
    static constexpr size_t chars_per_thread = (size_t) 16 << 20;

    /** The framework's decoding of `length` characters of its base-64 alphabet into a
        block of `num_bytes` (bits past it are dropped, bytes no character reaches are 0);
        false, with nothing decoded, when a character is not of that alphabet. Several
        threads share a long text, `per_thread_at_least` characters each at least. */
    static bool decode (const char* chars, size_t length, size_t num_bytes, juce::MemoryBlock& out,
                        size_t per_thread_at_least = chars_per_thread);

    /** The number of characters the framework's encoding of `num_bytes` bytes holds. */
    static size_t encoded_length (size_t num_bytes) noexcept { return (num_bytes * 8 + 5) / 6; }

    /** The framework's encoding (`juce::MemoryBlock::toBase64Encoding` after its byte
        count and '.') of `num_bytes` bytes into `encoded_length (num_bytes)` characters at
        `out`. Threads share a long block as in `decode`. */
    static void encode (const void* bytes, size_t num_bytes, char* out, size_t per_thread_at_least = chars_per_thread);

private:
    void _restore (juce::ValueTree& tree);

    juce::MemoryBlock _text;
    juce::uint8 _key[16] {};
    std::vector<juce::MemoryBlock> _blocks;
};
} // namespace ormo
