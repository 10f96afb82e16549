#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace ormo
{
/** Limits on the XML text of a state, checked by one linear scan before any parser
    sees it. The framework's XML parser, its tree builder and every copy of a tree
    recurse once per level, and its attribute lists grow quadratically when filled, so
    a text nested too deeply or holding too much is refused unparsed.

    The scan accepts what the framework writes: an XML header and other processing
    instructions, comments, elements with quoted attributes (holding the five named
    and the numeric character references) and white space between them. It refuses
    document types, other entities, text content and anything else a tag may not
    hold, so that what it counts is exactly what the parser will build. It stops where
    the parser stops: at the end of the first element, at a zero byte or at the end. */
struct XmlBounds
{
    /** The kick's state is six levels deep; the rest is margin. */
    int max_depth = 32;

    /** Elements of the whole text; a state the plug-in writes holds a few thousand. */
    int max_elements = 65536;

    /** Attributes of one element; the plug-in writes at most five. */
    int max_attributes = 32;

    /** Where an attribute value lies in the text, between its quotes. */
    struct Span
    {
        size_t start = 0;
        size_t length = 0;
    };

    /** Empty when the UTF-8 text is within the bounds; otherwise why it is not. With
        `binary_values`, the values of attributes whose names begin with "base64:" (binary
        data of a tree) are added to it in the order of the text. */
    juce::String check (const char* text, size_t length, std::vector<Span>* binary_values = nullptr) const;

    /** Where the binary values of a text lie if they are as the framework writes them:
        the byte count, '.', then as many characters as the count takes. The scan goes as
        `check` does, but steps over each such value to its expected end without reading
        it and does not stop at a zero byte: the values found are only candidates, to be
        read whole (and the text checked) by the caller. */
    std::vector<Span> expected_binary_values (const char* text, size_t length) const;

    /** The framework's UTF-8 check of a text (`juce::CharPointer_UTF8::isValidString`,
        which stops at a zero byte), at memory speed over the long runs of bytes below 128
        that hold the samples of a state. */
    static bool is_valid_utf8 (const char* text, size_t length);

    /** The text of the framework's binary XML block as its reader takes it ("VC2!", the
        text size, the text); false when the block holds none. */
    static bool text_of_block (const void* data, int size, const char*& text, size_t& length);

private:
    juce::String _scan (const char* text, size_t length, std::vector<Span>* binary_values, bool expect) const;
};
} // namespace ormo
