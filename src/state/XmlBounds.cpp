#include "state/XmlBounds.h"

#include <cstring>
#include <limits>

namespace ormo
{
namespace
{
    bool is_space (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    /** The parser's name characters; every byte of a multi-byte character counts, so a
        name is never cut where the parser would go on. */
    bool is_name_char (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == ':'
               || u == '.' || u >= 0x80;
    }

    class Scanner
    {
    public:
        Scanner (const char* text, const char* end) : _p (text), _end (end) {}

        bool at_end() const noexcept { return _p >= _end; }
        const char* position() const noexcept { return _p; }
        char peek (size_t ahead = 0) const noexcept { return _p + ahead < _end ? _p[ahead] : '\0'; }
        void skip (size_t n) noexcept { _p += n; }

        bool starts_with (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            return (size_t) (_end - _p) >= n && std::memcmp (_p, s, n) == 0;
        }

        bool starts_with_ignoring_case (const char* s) const noexcept
        {
            const auto n = std::strlen (s);
            if ((size_t) (_end - _p) < n)
                return false;
            for (size_t i = 0; i < n; ++i)
                if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) _p[i]) != (juce::juce_wchar) s[i])
                    return false;
            return true;
        }

        /** Moves past the next occurrence of the text; false (at the end) when there is none. */
        bool skip_past (const char* s) noexcept
        {
            const auto n = std::strlen (s);
            for (; (size_t) (_end - _p) >= n; ++_p)
            {
                if (std::memcmp (_p, s, n) == 0)
                {
                    _p += n;
                    return true;
                }
            }
            _p = _end;
            return false;
        }

        void skip_spaces() noexcept
        {
            while (_p < _end && is_space (*_p))
                ++_p;
        }

        void skip_name() noexcept
        {
            while (_p < _end && is_name_char (*_p))
                ++_p;
        }

        /** Moves to the next quote of this kind, stepping over character references; false
            for a reference the parser would not read as one character. Long values (the
            samples of a state) go by at the speed of a memory search. */
        bool skip_value (char quote) noexcept
        {
            while (_p < _end)
            {
                const auto* closing = static_cast<const char*> (std::memchr (_p, quote, (size_t) (_end - _p)));
                const auto* stop = closing != nullptr ? closing : _end;
                const auto* reference = static_cast<const char*> (std::memchr (_p, '&', (size_t) (stop - _p)));
                if (reference == nullptr)
                {
                    _p = stop;
                    return true;
                }
                _p = reference + 1;
                if (! skip_reference())
                    return false;
            }
            return true;
        }

        /** Moves to the quote ending a binary value when it lies where the framework would
            write it: after the byte count, '.' and the characters the count takes. */
        bool skip_expected_binary_value (char quote) noexcept
        {
            const auto* p = _p;
            juce::uint64 count = 0;
            for (int digits = 0; p < _end && *p >= '0' && *p <= '9'; ++p)
            {
                if (++digits > 12)
                    return false;
                count = count * 10 + (juce::uint64) (*p - '0');
            }
            if (p == _p || p >= _end || *p != '.')
                return false;
            const auto chars = (count * 8 + 5) / 6;
            if (chars >= (juce::uint64) (_end - p) - 1)
                return false;
            const auto* closing = p + 1 + chars;
            if (*closing != quote)
                return false;
            _p = closing;
            return true;
        }

        /** One character reference after its '&'; only those the parser reads without
            looking past a quote or expanding into markup. */
        bool skip_reference() noexcept
        {
            for (const char* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                if (starts_with_ignoring_case (named))
                {
                    skip (std::strlen (named));
                    return true;
                }
            }
            if (peek() != '#')
                return false;
            skip (1);
            const bool hex = peek() == 'x' || peek() == 'X';
            if (hex)
                skip (1);
            int digits = 0;
            for (; ! at_end() && peek() != ';'; skip (1), ++digits)
            {
                const auto c = peek();
                const bool digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c) >= 0
                                       : (c >= '0' && c <= '9');
                if (! digit)
                    return false;
            }
            if (at_end() || digits == 0 || digits > (hex ? 8 : 12))
                return false;
            skip (1);
            return true;
        }

    private:
        const char* _p;
        const char* _end;
    };
} // namespace

bool XmlBounds::text_of_block (const void* data, int size, const char*& text, size_t& length)
{
    // As the framework's reader: the magic number, then the text size, then the text.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || size <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return false;
    const auto announced = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data) + 4);
    if (announced <= 0)
        return false;
    text = static_cast<const char*> (data) + 8;
    length = (size_t) juce::jmin (size - 8, announced);
    return true;
}

bool XmlBounds::is_valid_utf8 (const char* text, size_t length)
{
    // Only the runs of bytes above 127 go through the framework's check: a sequence cut
    // off by a byte below 128 is invalid either way, so the runs give the whole answer.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, length));
    const auto* end = zero != nullptr ? zero : text + length;
    constexpr juce::uint64 high_bits = 0x8080808080808080ull;
    for (const auto* p = text; p < end;)
    {
        for (juce::uint64 word; end - p >= 8; p += 8)
        {
            std::memcpy (&word, p, 8);
            if ((word & high_bits) != 0)
                break;
        }
        while (p < end && (unsigned char) *p < 0x80)
            ++p;
        const auto* run = p;
        while (p < end && (unsigned char) *p >= 0x80)
            ++p;
        if (p > run && ! juce::CharPointer_UTF8::isValidString (run, (int) juce::jmin ((size_t) (p - run), (size_t) std::numeric_limits<int>::max())))
            return false;
    }
    return true;
}

std::vector<XmlBounds::Span> XmlBounds::expected_binary_values (const char* text, size_t length) const
{
    std::vector<Span> values;
    _scan (text, length, &values, true);
    return values;
}

juce::String XmlBounds::check (const char* text, size_t length, std::vector<Span>* binary_values) const
{
    return _scan (text, length, binary_values, false);
}

juce::String XmlBounds::_scan (const char* text, size_t length, std::vector<Span>* binary_values, bool expect) const
{
    if (text == nullptr)
        return {};

    // The parser stops at a zero byte.
    const auto* zero = expect ? nullptr : static_cast<const char*> (std::memchr (text, 0, length));
    Scanner in (text, zero != nullptr ? zero : text + length);

    const juce::String unusual ("its XML holds text or markup the plug-in never writes");
    int depth = 0;
    int elements = 0;

    // Wherever the parser would fail or stop, so does the scan: nothing after that point is parsed.
    while (! in.at_end())
    {
        if (is_space (in.peek()))
        {
            in.skip (1);
            continue;
        }
        if (in.peek() != '<')
            return unusual;

        if (in.starts_with ("<?"))
        {
            in.skip (2);
            if (! in.skip_past ("?>"))
                return {};
            continue;
        }
        if (in.starts_with ("<!--"))
        {
            in.skip (4);
            if (! in.skip_past ("-->"))
                return {};
            continue;
        }
        if (in.starts_with ("</"))
        {
            if (! in.skip_past (">") || --depth <= 0)
                return {};
            continue;
        }
        if (! is_name_char (in.peek (1)))
            return unusual;

        if (++elements > max_elements)
            return "it holds more than " + juce::String (max_elements) + " elements";
        if (++depth > max_depth)
            return "it is nested deeper than " + juce::String (max_depth) + " levels";

        in.skip (1);
        in.skip_name();

        for (int attributes = 0;;)
        {
            in.skip_spaces();
            if (in.at_end())
                return {};
            if (in.starts_with ("/>"))
            {
                in.skip (2);
                if (--depth <= 0)
                    return {};
                break;
            }
            if (in.peek() == '>')
            {
                in.skip (1);
                break;
            }
            if (! is_name_char (in.peek()))
                return unusual;

            const auto* name = in.position();
            in.skip_name();
            const bool binary = (size_t) (in.position() - name) > 7 && std::memcmp (name, "base64:", 7) == 0;
            in.skip_spaces();
            if (in.peek() != '=')
                return unusual;
            in.skip (1);
            in.skip_spaces();
            const auto quote = in.peek();
            if (quote != '"' && quote != '\'')
                return unusual;
            in.skip (1);
            const auto* value = in.position();
            if (! (binary && expect && in.skip_expected_binary_value (quote)) && ! in.skip_value (quote))
                return unusual;
            if (in.at_end())
                return {};
            if (binary && binary_values != nullptr)
                binary_values->push_back ({ (size_t) (value - text), (size_t) (in.position() - value) });
            in.skip (1);

            if (++attributes > max_attributes)
                return "an element holds more than " + juce::String (max_attributes) + " attributes";
        }
    }
    return {};
}
} // namespace ormo
