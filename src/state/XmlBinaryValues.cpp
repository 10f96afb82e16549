#include "state/XmlBinaryValues.h"

#include "foundation/LargeMemory.h"
#include "foundation/ParallelRanges.h"

#include <array>
#include <cstring>
#include <limits>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KETTRIMA_SSSE3_DECODE 1
#include <immintrin.h>
#else
#define KETTRIMA_SSSE3_DECODE 0
#endif

namespace ormo
{
namespace
{
    constexpr juce::uint8 not_in_alphabet = 0xff;

    /** The framework's base-64 alphabet: character i stands for the six bits of i. */
    constexpr const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    const std::array<juce::uint8, 256>& six_bits_of()
    {
        static const auto table = [] {
            std::array<juce::uint8, 256> t;
            t.fill (not_in_alphabet);
            for (int i = 0; i < 64; ++i)
                t[(size_t) (unsigned char) alphabet[i]] = (juce::uint8) i;
            return t;
        }();
        return table;
    }

    constexpr size_t key_size = 16;
    constexpr size_t stand_in_size = key_size + 4;

    /** A value the framework wrote: its byte count, when the text before the first '.'
        is one as the load's checks accept it (digits, within the limit and what the
        characters can hold); -1 otherwise. */
    juce::int64 announced_bytes (const char* value, size_t length, juce::int64 max_bytes)
    {
        const auto* dot = static_cast<const char*> (std::memchr (value, '.', juce::jmin (length, (size_t) 13)));
        if (dot == nullptr || dot == value)
            return -1;
        juce::int64 count = 0;
        for (const auto* c = value; c < dot; ++c)
        {
            if (*c < '0' || *c > '9')
                return -1;
            count = count * 10 + (*c - '0');
        }
        const auto chars = (juce::int64) (length - (size_t) (dot - value) - 1);
        if (count > max_bytes || count > (chars * 6) / 8 + 1 || count > std::numeric_limits<int>::max())
            return -1;
        return count;
    }
} // namespace

namespace
{
    /** Groups [first, last) of four characters into three bytes each, the first character
        the lowest bits; the last group writes its three bytes alone, so that ranges next
        to each other can be decoded at the same time. The bits of every character seen
        are returned, to find one that is not of the alphabet. */
    juce::uint32 decode_groups_one_by_one (const juce::uint8* in, juce::uint8* dest, size_t first, size_t last) noexcept
    {
        const auto& table = six_bits_of();
        juce::uint32 seen = 0;
        for (size_t g = first; g < last; ++g)
        {
            const auto* c = in + 4 * g;
            const juce::uint32 a = table[c[0]], b = table[c[1]], d = table[c[2]], e = table[c[3]];
            seen |= a | b | d | e;
            const auto bits = juce::ByteOrder::swapIfBigEndian (a | (b << 6) | (d << 12) | (e << 18));
            std::memcpy (dest + 3 * g, &bits, g + 1 < last ? 4 : 3); // the next group rewrites the fourth byte
        }
        return seen;
    }

#if KETTRIMA_SSSE3_DECODE
    /** As `decode_groups_one_by_one`, four groups at a time: the decode of a large state's
        samples is a pass over a GB, where the byte-wise table costs as much as the memory. */
    __attribute__ ((target ("ssse3"))) juce::uint32 decode_groups_ssse3 (const juce::uint8* in, juce::uint8* dest, size_t first, size_t last) noexcept
    {
        const auto above = [] (__m128i c, char low) { return _mm_cmpgt_epi8 (c, _mm_set1_epi8 (low)); };
        const auto below = [] (__m128i c, char high) { return _mm_cmplt_epi8 (c, _mm_set1_epi8 (high)); };
        const auto the_three_bytes_of_each_group = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        auto outside = _mm_setzero_si128();
        size_t g = first;
        // Each step stores 16 bytes, 4 beyond its groups: they belong to the next two
        // groups, which are still to be written in this range.
        for (; g + 6 <= last; g += 4)
        {
            const auto c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (in + 4 * g));
            // Signed compares: bytes above 127 belong to no class.
            const auto upper = _mm_and_si128 (above (c, 'A' - 1), below (c, 'Z' + 1));
            const auto lower = _mm_and_si128 (above (c, 'a' - 1), below (c, 'z' + 1));
            const auto digit = _mm_and_si128 (above (c, '0' - 1), below (c, '9' + 1));
            const auto dot = _mm_cmpeq_epi8 (c, _mm_set1_epi8 ('.'));
            const auto plus = _mm_cmpeq_epi8 (c, _mm_set1_epi8 ('+'));
            const auto shift = _mm_or_si128 (_mm_or_si128 (_mm_and_si128 (upper, _mm_set1_epi8 (1 - 'A')), _mm_and_si128 (lower, _mm_set1_epi8 (27 - 'a'))),
                                             _mm_or_si128 (_mm_and_si128 (digit, _mm_set1_epi8 (53 - '0')),
                                                           _mm_or_si128 (_mm_and_si128 (dot, _mm_set1_epi8 (-'.')), _mm_and_si128 (plus, _mm_set1_epi8 (63 - '+')))));
            const auto in_alphabet = _mm_or_si128 (_mm_or_si128 (upper, lower), _mm_or_si128 (digit, _mm_or_si128 (dot, plus)));
            outside = _mm_or_si128 (outside, _mm_andnot_si128 (in_alphabet, _mm_set1_epi8 (-1)));
            const auto six = _mm_add_epi8 (c, shift);
            // a + 64 b and d + 64 e, then (a + 64 b) + 4096 (d + 64 e): a group's 24 bits.
            const auto pairs = _mm_maddubs_epi16 (six, _mm_set1_epi32 (0x40014001));
            const auto groups = _mm_madd_epi16 (pairs, _mm_set1_epi32 (0x10000001));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + 3 * g), _mm_shuffle_epi8 (groups, the_three_bytes_of_each_group));
        }
        const juce::uint32 seen = _mm_movemask_epi8 (outside) != 0 ? not_in_alphabet : 0u;
        return seen | decode_groups_one_by_one (in, dest, g, last);
    }
#endif

    juce::uint32 decode_groups (const juce::uint8* in, juce::uint8* dest, size_t first, size_t last) noexcept
    {
#if KETTRIMA_SSSE3_DECODE
        static const bool has_ssse3 = __builtin_cpu_supports ("ssse3") != 0;
        if (has_ssse3)
            return decode_groups_ssse3 (in, dest, first, last);
#endif
        return decode_groups_one_by_one (in, dest, first, last);
    }
} // namespace

bool XmlBinaryValues::decode (const char* chars, size_t length, size_t num_bytes, juce::MemoryBlock& out, size_t per_thread_at_least)
{
    const auto& table = six_bits_of();
    const auto* in = reinterpret_cast<const juce::uint8*> (chars);

    // This very block becomes the tree's value (swapped, never copied): advised before
    // its first write, a large one fills in large pages.
    juce::MemoryBlock block (num_bytes, false);
    auto* dest = static_cast<juce::uint8*> (block.getData());
    LargeMemory::advise (dest, num_bytes);

    // Whole groups, on several threads for the samples of a large state (a new block's
    // pages are slow to touch the first time; each thread touches its own).
    const auto groups = juce::jmin (length / 4, num_bytes / 3);
    std::vector<juce::uint32> seen_by (ParallelRanges::num_ranges (groups, juce::jmax ((size_t) 1, per_thread_at_least / 4)), 0);
    ParallelRanges::run (groups, juce::jmax ((size_t) 1, per_thread_at_least / 4),
                         [&] (size_t first, size_t last, size_t part) { seen_by[part] = decode_groups (in, dest, first, last); });
    juce::uint32 seen = 0;
    for (auto s : seen_by)
        seen |= s;

    // The characters after the whole groups and the bytes no character reaches.
    std::memset (dest + 3 * groups, 0, num_bytes - 3 * groups);
    const auto total_bits = (juce::uint64) num_bytes * 8;
    for (size_t i = 4 * groups; i < length; ++i)
    {
        const juce::uint32 six = table[in[i]];
        seen |= six;
        const auto first = (juce::uint64) i * 6;
        for (juce::uint64 bit = 0; bit < 6 && first + bit < total_bits; ++bit)
            if ((six >> bit) & 1)
                dest[(first + bit) / 8] |= (juce::uint8) (1u << ((first + bit) % 8));
    }

    if ((seen & 0x80) != 0)
        return false;
    out.swapWith (block);
    return true;
}

void XmlBinaryValues::encode (const void* bytes, size_t num_bytes, char* out, size_t per_thread_at_least)
{
    const auto* in = static_cast<const juce::uint8*> (bytes);
    const auto groups = num_bytes / 3;

    // Three bytes give four characters, the first character the lowest bits.
    ParallelRanges::run (groups, juce::jmax ((size_t) 1, per_thread_at_least / 4), [in, out] (size_t first, size_t last, size_t) {
        for (size_t g = first; g < last; ++g)
        {
            const auto* b = in + 3 * g;
            const auto bits = (juce::uint32) b[0] | ((juce::uint32) b[1] << 8) | ((juce::uint32) b[2] << 16);
            auto* c = out + 4 * g;
            c[0] = alphabet[bits & 63];
            c[1] = alphabet[(bits >> 6) & 63];
            c[2] = alphabet[(bits >> 12) & 63];
            c[3] = alphabet[bits >> 18];
        }
    });

    // One or two bytes left: their bits, then zeros, in two or three characters.
    const auto left = num_bytes - 3 * groups;
    if (left > 0)
    {
        const auto* b = in + 3 * groups;
        const auto bits = (juce::uint32) b[0] | (left > 1 ? (juce::uint32) b[1] << 8 : 0u);
        auto* c = out + 4 * groups;
        for (size_t i = 0; i < left + 1; ++i)
            c[i] = alphabet[(bits >> (6 * i)) & 63];
    }
}

XmlBinaryValues::XmlBinaryValues (const char* text, size_t length, const std::vector<XmlBounds::Span>& spans, juce::int64 max_bytes)
{
    juce::Random random;
    random.fillBitsRandomly (_key, key_size);

    juce::MemoryOutputStream out (_text, false);
    size_t copied = 0;
    for (const auto& span : spans)
    {
        jassert (span.start >= copied && span.start + span.length <= length);
        const auto* value = text + span.start;
        const auto count = announced_bytes (value, span.length, max_bytes);
        if (count < 0)
            continue;
        const auto* dot = static_cast<const char*> (std::memchr (value, '.', span.length));
        const auto* chars = dot + 1;
        juce::MemoryBlock decoded;
        if (! decode (chars, (size_t) (value + span.length - chars), (size_t) count, decoded))
            continue;

        juce::uint8 stand_in[stand_in_size];
        std::memcpy (stand_in, _key, key_size);
        const auto number = juce::ByteOrder::swapIfBigEndian ((juce::uint32) _blocks.size());
        std::memcpy (stand_in + key_size, &number, 4);

        out.write (text + copied, span.start - copied);
        out << juce::MemoryBlock (stand_in, stand_in_size).toBase64Encoding();
        copied = span.start + span.length;
        _blocks.push_back (std::move (decoded));
    }
    out.write (text + copied, length - copied);
    out.flush();
}

void XmlBinaryValues::restore (juce::ValueTree& tree)
{
    if (! _blocks.empty())
        _restore (tree);
}

void XmlBinaryValues::_restore (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        auto* data = tree.getProperty (tree.getPropertyName (i)).getBinaryData();
        if (data == nullptr || data->getSize() != stand_in_size || std::memcmp (data->getData(), _key, key_size) != 0)
            continue;
        juce::uint32 number;
        std::memcpy (&number, static_cast<const char*> (data->getData()) + key_size, 4);
        number = juce::ByteOrder::swapIfBigEndian (number);
        if (number < _blocks.size())
        {
            // The tree is new and only ours: its value takes the decoded bytes without a copy.
            data->swapWith (_blocks[number]);
            _blocks[number].reset();
        }
    }
    for (auto child : tree)
        _restore (child);
}
} // namespace ormo
