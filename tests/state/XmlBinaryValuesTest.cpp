#include "state/XmlBinaryValues.h"
#include "state/XmlBlockWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/LargePages.h"
#include "support/RandomBytes.h"

using namespace ormo;

namespace
{
using test::random_bytes;

/** The framework's text for data, with the characters after its '.' apart. */
struct Encoded
{
    juce::String count;
    std::string chars;
};

Encoded encode (const juce::MemoryBlock& data)
{
    const auto text = data.toBase64Encoding();
    return { text.upToFirstOccurrenceOf (".", false, false), text.fromFirstOccurrenceOf (".", false, false).toStdString() };
}

juce::MemoryBlock framework_decoding (const juce::String& count, const std::string& chars)
{
    juce::MemoryBlock out;
    out.fromBase64Encoding (count + "." + juce::String (chars));
    return out;
}
} // namespace

TEST (XmlBinaryValues, DecodesEveryLengthAsTheFrameworkDoes)
{
    std::mt19937 rng (17);
    struct Case
    {
        size_t bytes;
        int count_change; // the count the text announces, against the data's size
        int chars_cut;    // characters taken off the end
        size_t per_thread;
    };
    std::vector<Case> cases;
    for (size_t n : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 12u, 13u, 14u, 100u, 1001u, 30001u })
        for (int change : { 0, 1, -1 })
            for (int cut : { 0, 1, 2, 3 })
                cases.push_back ({ n, change, cut, XmlBinaryValues::chars_per_thread });
    // Long texts shared by several threads, with every remainder of groups.
    for (size_t n : { 3000u, 3001u, 3002u, 3003u, 99999u })
        for (size_t per_thread : { 4u, 64u, 1000u })
            cases.push_back ({ n, 0, 0, per_thread });

    for (const auto& c : cases)
    {
        const auto data = random_bytes (c.bytes, rng);
        auto text = encode (data);
        text.chars.resize (text.chars.size() - juce::jmin (text.chars.size(), (size_t) c.chars_cut));
        const auto count = (juce::int64) c.bytes + c.count_change;
        if (count < 0)
            continue;

        juce::MemoryBlock ours;
        ASSERT_TRUE (XmlBinaryValues::decode (text.chars.data(), text.chars.size(), (size_t) count, ours, c.per_thread));
        const auto theirs = framework_decoding (juce::String (count), text.chars);
        EXPECT_EQ (ours, theirs) << c.bytes << " bytes, count " << count << ", " << text.chars.size() << " chars, " << c.per_thread;
        if (c.count_change == 0 && c.chars_cut == 0)
        {
            EXPECT_EQ (ours, data);
        }
    }
}

TEST (XmlBinaryValues, EncodesEveryLengthAsTheFrameworkDoes)
{
    std::mt19937 rng (5);
    struct Case
    {
        size_t bytes;
        size_t per_thread;
    };
    std::vector<Case> cases;
    for (size_t n = 0; n < 40; ++n)
        cases.push_back ({ n, XmlBinaryValues::chars_per_thread });
    for (size_t n : { 1000u, 30001u, 30002u, 30003u })
        for (size_t per_thread : { (size_t) 4, (size_t) 64, (size_t) 1000, XmlBinaryValues::chars_per_thread })
            cases.push_back ({ n, per_thread });

    for (const auto& c : cases)
    {
        const auto data = random_bytes (c.bytes, rng);
        const auto theirs = data.toBase64Encoding().fromFirstOccurrenceOf (".", false, false).toStdString();
        std::string ours (XmlBinaryValues::encoded_length (c.bytes), '\0');
        XmlBinaryValues::encode (data.getData(), c.bytes, ours.data(), c.per_thread);
        EXPECT_EQ (ours, theirs) << c.bytes << " bytes, " << c.per_thread;
    }
}

TEST (XmlBinaryValues, RefusesACharacterOutsideTheAlphabetAnywhere)
{
    std::mt19937 rng (5);
    const auto data = random_bytes (3000, rng);
    const auto text = encode (data);

    // The framework skips some of these and reads others as 0: they are left to it.
    for (const char bad : { '&', ',', ' ', '\n', '/', '=', '\0', '\xc3' })
    {
        for (size_t at : { (size_t) 0, (size_t) 1, (size_t) 2001, text.chars.size() - 2, text.chars.size() - 1 })
        {
            auto chars = text.chars;
            chars[at] = bad;
            juce::MemoryBlock out ("kept", 4);
            EXPECT_FALSE (XmlBinaryValues::decode (chars.data(), chars.size(), data.getSize(), out, 64)) << (int) bad << " at " << at;
            EXPECT_EQ (out, juce::MemoryBlock ("kept", 4));
        }
    }
}

TEST (XmlBinaryValues, EveryByteIsJudgedAndDecodedAsTheFrameworkAtEveryPlaceOfALongText)
{
    // Long texts are decoded several groups at a time: each byte value, at each place
    // of such a step and in the groups decoded one by one at the end, is either of the
    // alphabet and decoded as the framework decodes it, or refused.
    std::mt19937 rng (23);
    const auto data = random_bytes (75, rng); // 100 characters: several steps and an end
    const auto text = encode (data);
    const std::string alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    for (int byte = 0; byte < 256; ++byte)
    {
        const bool in_alphabet = byte != 0 && alphabet.find ((char) byte) != std::string::npos;
        for (size_t at = 0; at < text.chars.size(); ++at)
        {
            auto chars = text.chars;
            chars[at] = (char) byte;
            juce::MemoryBlock out ("kept", 4);
            const bool decoded = XmlBinaryValues::decode (chars.data(), chars.size(), data.getSize(), out);
            ASSERT_EQ (decoded, in_alphabet) << byte << " at " << at;
            if (decoded)
                ASSERT_EQ (out, framework_decoding (text.count, chars)) << byte << " at " << at;
            else
                ASSERT_EQ (out, juce::MemoryBlock ("kept", 4)) << byte << " at " << at;
        }
    }
}

TEST (XmlBinaryValues, TakesOutOnlyValuesItDecodesAsTheFrameworkWouldAndRestoresThem)
{
    std::mt19937 rng (3);
    const auto data = random_bytes (5000, rng);
    const auto good = data.toBase64Encoding().toStdString();
    const juce::int64 max_bytes = 100000;

    struct Value
    {
        std::string name;
        std::string text;
        bool taken;
    };
    const Value values[] = {
        { "base64:a", good, true },
        { "base64:b", "0.", true },
        { "base64:c", "4.AB&amp;CD", false },       // a reference: the framework's to read
        { "base64:d", "4.AB,CD", false },           // outside the alphabet
        { "base64:e", "12", false },                // no count: the load's checks refuse it
        { "base64:f", "200000.AAAA", false },       // beyond the limit
        { "base64:g", "9.AAAA", false },            // more than the characters hold
        { "plain", good, false },                   // not binary
    };

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Kettrima_Plugin><PARTS><src";
    std::vector<XmlBounds::Span> spans;
    for (const auto& v : values)
    {
        text += " " + v.name + "=\"";
        if (v.name.rfind ("base64:", 0) == 0)
            spans.push_back ({ text.size(), v.text.size() });
        text += v.text + "\"";
    }
    text += " base64:h='" + good + "'/></PARTS></Kettrima_Plugin>";

    // The scan finds exactly the binary values, in either kind of quotes.
    std::vector<XmlBounds::Span> found;
    ASSERT_EQ (XmlBounds().check (text.data(), text.size(), &found), juce::String());
    spans.push_back ({ text.find ("base64:h='") + 10, good.size() });
    ASSERT_EQ (found.size(), spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
    {
        EXPECT_EQ (found[i].start, spans[i].start) << i;
        EXPECT_EQ (found[i].length, spans[i].length) << i;
    }

    XmlBinaryValues binary (text.data(), text.size(), found, max_bytes);
    EXPECT_EQ (binary.num_taken(), 3);
    EXPECT_LT (binary.text_length(), text.size() - 2 * good.size() + 200);

    auto ours = juce::ValueTree::fromXml (*juce::parseXML (juce::String::fromUTF8 (binary.text(), (int) binary.text_length())));
    binary.restore (ours);
    const auto theirs = juce::ValueTree::fromXml (*juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())));
    EXPECT_TRUE (ours.isEquivalentTo (theirs));
    const auto src = ours.getChild (0).getChild (0);
    ASSERT_NE (src["a"].getBinaryData(), nullptr);
    EXPECT_EQ (*src["a"].getBinaryData(), data);
    EXPECT_EQ (*src["h"].getBinaryData(), data);
    EXPECT_EQ (src["b"].getBinaryData()->getSize(), 0u);
}

TEST (XmlBinaryValues, TheUtf8CheckAnswersAsTheFrameworksForEveryText)
{
    // Bytes from every class: plain, continuation, two-, three-, four-byte and invalid
    // leads, zero; runs long enough to span the words the check skips at once.
    const juce::uint8 pool[] = { 'a', '<', 0x80, 0xbf, 0xc3, 0xdf, 0xe2, 0xef, 0xf0, 0xf4, 0xf5, 0xf8, 0xfe, 0xff, 0x00 };
    std::mt19937 rng (11);
    for (int n = 0; n < 20000; ++n)
    {
        std::string text;
        const auto length = rng() % 40;
        const auto plain_run = rng() % 3 == 0;
        for (size_t i = 0; i < length; ++i)
            text += (char) (plain_run && rng() % 8 != 0 ? 'x' : pool[rng() % (plain_run ? 14 : 15)]);
        const bool framework = juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size());
        ASSERT_EQ (XmlBounds::is_valid_utf8 (text.data(), text.size()), framework) << juce::String::toHexString (text.data(), (int) text.size());
    }

    // A cut-off sequence after a long plain run, at every place within a word.
    for (size_t offset = 0; offset < 16; ++offset)
    {
        std::string text (64 + offset, 'x');
        text += "\xe2\x82";
        EXPECT_FALSE (XmlBounds::is_valid_utf8 (text.data(), text.size())) << offset;
        text += "\xac" + std::string (offset, 'y');
        EXPECT_TRUE (XmlBounds::is_valid_utf8 (text.data(), text.size())) << offset;
    }
}

TEST (XmlBinaryValues, LargeValuesAreDecodedAndSavedIntoMemoryAdvisedForLargePages)
{
    // The block decoded is the one the tree keeps; advised only before its first write
    // does it fill in large pages. The same for the block a save hands over.
    juce::MemoryBlock data (12 << 20, false);
    auto* bytes = static_cast<juce::uint8*> (data.getData());
    for (size_t i = 0; i < data.getSize(); ++i)
        bytes[i] = (juce::uint8) ((i * 2654435761u) >> 13);
    std::string chars (XmlBinaryValues::encoded_length (data.getSize()), ' ');
    XmlBinaryValues::encode (data.getData(), data.getSize(), chars.data());

    juce::MemoryBlock decoded;
    ASSERT_TRUE (XmlBinaryValues::decode (chars.data(), chars.size(), data.getSize(), decoded));
    EXPECT_EQ (decoded, data);

    juce::ValueTree tree ("Kettrima_Plugin");
    tree.setProperty ("wave_data", data, nullptr);
    const auto saved = XmlBlockWriter::write_tree (tree);
    EXPECT_GT (saved.getSize(), chars.size());

    if (test::large_pages_on_advice())
    {
        EXPECT_TRUE (test::in_large_page_memory (static_cast<const char*> (decoded.getData()) + decoded.getSize() / 2));
        EXPECT_TRUE (test::in_large_page_memory (static_cast<const char*> (saved.getData()) + saved.getSize() / 2));
    }
}
