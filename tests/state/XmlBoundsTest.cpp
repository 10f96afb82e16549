/*
 * Tests XmlBounds::check, which returns an empty string for an accepted text and a reason
 * otherwise. It checks the limits of 32 nesting levels, 32 attributes per element and 65536
 * elements, and the refusal of markup the plug-in never writes. It also tests text_of_block, which
 * locates the XML text inside a block made by copyXmlToBinary. The helpers build texts exactly at
 * and one past each limit.
 */
#include "state/XmlBounds.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace ormo;

namespace
{
/** `depth` nested elements, each with the attribute text given, around `inner`. */
std::string nested (int depth, const std::string& attribute = {}, const std::string& inner = {})
{
    // Example: depth 2 with attribute " v=\"1\"" gives <a v="1"><a v="1">inner</a></a>.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a" + attribute + ">";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

std::string with_attributes (int count)
{
    // Example: count 2 gives <a n0="0" n1="1"/>.
    std::string text = "<a";
    for (int i = 0; i < count; ++i)
        text += " n" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text + "/>";
}

std::string siblings (int count)
{
    // Counts the root too: <r> plus count-1 <b/> children makes count elements, so siblings(65536)
    // sits exactly at the limit.
    std::string text = "<r>";
    for (int i = 0; i < count - 1; ++i)
        text += "<b/>";
    return text + "</r>";
}

juce::String check (const std::string& text)
{
    // Calls check without asking for the binary spans.
    return XmlBounds().check (text.data(), text.size());
}
} // namespace

TEST (XmlBounds, AcceptsWhatTheFrameworkWritesAndCountsWhatItsParserBuilds)
{
    // Holds the declaration, named, decimal and hexadecimal references, a comment, single quotes
    // and non-ASCII names and values, all of which must be accepted.
    const auto framework = juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n")
                           + "<Kettrima_Plugin>\n  <PARAM id=\"a &amp; b\" value=\"&lt;1&gt;&quot;&apos;&#10;&#x1F600;\"/>\n"
                           + "  <!-- a comment -->\n  <PARTS PATCH_NAME='INIT' \xc3\xa4=\"\xe2\x82\xac\"/>\n</Kettrima_Plugin>\n";
    EXPECT_EQ (check (framework.toStdString()), juce::String());

    struct Case
    {
        const char* what;
        std::string text;
        juce::String reason; // empty: accepted
    };
    // Reasons are compared as exact strings, so any change to their wording must be made here too.
    const juce::String too_deep ("it is nested deeper than 32 levels");
    const juce::String unusual ("its XML holds text or markup the plug-in never writes");
    // In the quoted-value case each value holds "/></a>", which must not close an element, so 40
    // levels still count as too deep. The cases after the first element and after a zero byte show
    // that limits apply only to text the parser reads.
    const Case cases[] = {
        { "32 levels", nested (32), {} },
        { "33 levels", nested (33), too_deep },
        { "20,000 levels", nested (20000), too_deep },
        { "closing marks inside values are not closings", nested (40, " v=\"/></a>\""), too_deep },
        { "levels inside a comment are not levels", "<r><!--" + nested (40) + "--></r>", {} },
        { "levels inside a processing instruction are not levels", "<r><?x " + nested (40) + "?></r>", {} },
        { "32 attributes", with_attributes (32), {} },
        { "33 attributes", with_attributes (33), "an element holds more than 32 attributes" },
        { "65,536 elements", siblings (65536), {} },
        { "65,537 elements", siblings (65537), "it holds more than 65536 elements" },
        { "after the first element nothing is parsed", "<r/>" + nested (40), {} },
        { "after a zero byte nothing is parsed", std::string ("<r>\0", 4) + nested (40), {} },
        { "a cut-off text is the parser's to refuse", nested (5).substr (0, 12), {} },
        { "text content", "<r>text</r>", unusual },
        { "a document type", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", unusual },
        { "a character data section", "<r><![CDATA[<a>]]></r>", unusual },
        { "an entity of its own", "<r v=\"&e;\"/>", unusual },
        { "a number reference that runs past the quote", "<r v=\"&#1\"/>;\"/>", unusual },
        { "a hexadecimal reference of nine digits", "<r v=\"&#x123456789;\"/>", unusual },
        { "a comment inside a tag", "<r <!-- x --> v=\"1\"/>", unusual },
        { "a value without quotes", "<r v=1/>", unusual },
        { "a tag without a name", "< r/>", unusual },
    };
    for (const auto& c : cases)
        EXPECT_EQ (check (c.text), c.reason) << c.what;
}

TEST (XmlBounds, FindsTheTextOfABinaryBlockAsTheFrameworkReadsIt)
{
    // The block starts with a 4-byte header word and the text size at offset 4, so the text starts
    // at offset 8.
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Kettrima_Plugin"), block);
    const char* text = nullptr;
    size_t length = 0;
    ASSERT_TRUE (XmlBounds::text_of_block (block.getData(), (int) block.getSize(), text, length));
    EXPECT_EQ (text, static_cast<const char*> (block.getData()) + 8);
    EXPECT_TRUE (juce::String::fromUTF8 (text, (int) length).contains ("<Kettrima_Plugin/>"));

    // A text size larger than the block reads up to the block's end.
    auto* size_field = static_cast<char*> (block.getData()) + 4;
    // Stores the size in little-endian order on any host, matching how the block's size field is
    // read.
    const juce::uint32 huge = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7fffffff);
    std::memcpy (size_field, &huge, 4);
    ASSERT_TRUE (XmlBounds::text_of_block (block.getData(), (int) block.getSize(), text, length));
    EXPECT_EQ (length, block.getSize() - 8);

    const char not_a_block[] = "no magic here at all";
    EXPECT_FALSE (XmlBounds::text_of_block (not_a_block, (int) sizeof (not_a_block), text, length));
    // An 8-byte block is all header with no text, and a zero size is refused as well.
    EXPECT_FALSE (XmlBounds::text_of_block (block.getData(), 8, text, length));
    const juce::uint32 zero = 0;
    std::memcpy (size_field, &zero, 4);
    EXPECT_FALSE (XmlBounds::text_of_block (block.getData(), (int) block.getSize(), text, length));
}
