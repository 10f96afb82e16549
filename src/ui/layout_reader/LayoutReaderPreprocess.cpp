#include "ui/layout_reader/LayoutReader.h"

#include <string_view>

namespace ormo
{
namespace
{
// Whitespace of the description: blank, tab, LF, VT, FF, CR (no locale, no Unicode).
bool is_space (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

juce::String::CharPointerType skip_space (juce::String::CharPointerType p) noexcept
{
    while (! p.isEmpty() && is_space (*p))
        ++p;
    return p;
}

int count_leading_space (const juce::String& text)
{
    int n = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && is_space (*p); ++p)
        ++n;
    return n;
}

juce::String trim_start (const juce::String& text)
{
    return juce::String (skip_space (text.getCharPointer()));
}

juce::String trim (const juce::String& text)
{
    const auto start = skip_space (text.getCharPointer());
    auto end = start.findTerminatingNull();
    while (end > start)
    {
        auto previous = end;
        if (! is_space (*--previous))
            break;
        end = previous;
    }
    return juce::String (start, end);
}

bool has_visible_character (const juce::String& text)
{
    return ! skip_space (text.getCharPointer()).isEmpty();
}

/** Blank, tab, LF and CR separate; a double-quoted run is one token with its
    quotes; two separators in a row give an empty token. */
juce::StringArray split_tokens (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t\n\r", "\"");
    return tokens;
}

/** The physical lines of the stream: a line ends at LF, CR (with an LF right after
    it) or a zero byte; the bytes are UTF-8. */
juce::StringArray read_physical_lines (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);

    juce::StringArray lines;
    const auto* data = static_cast<const char*> (bytes.getData());
    const size_t size = bytes.getSize();
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = data[i];
        if (c != '\n' && c != '\r' && c != 0)
            continue;
        lines.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
        if (c == '\r' && i + 1 < size && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.add (juce::String::fromUTF8 (data + start, (int) (size - start)));
    return lines;
}

/** Joined ("&&"), comments cut, blank lines dropped. */
juce::StringArray read_logical_lines (juce::InputStream& stream)
{
    const auto physical = read_physical_lines (stream);
    juce::StringArray lines;
    for (int i = 0; i < physical.size(); ++i)
    {
        auto line = physical[i];
        bool joining = line.contains ("&&");
        while (joining)
        {
            // A join pending at the end of the text ends with what was read; its
            // markers still go, so no "&&" reaches the parser.
            const bool has_next = i + 1 < physical.size();
            if (has_next)
                line += physical[++i];
            line = line.removeCharacters ("&");
            joining = has_next && physical[i].contains ("&&");
        }

        // Comment markers count anywhere, inside quoted texts too.
        line = line.upToFirstOccurrenceOf ("#", false, false);
        line = line.upToFirstOccurrenceOf ("//", false, false);

        if (has_visible_character (line))
            lines.add (line);
    }
    return lines;
}

struct TextMacros
{
    juce::StringArray names;
    juce::StringArray values;

    void define (const juce::String& name, const juce::String& value)
    {
        const int index = names.indexOf (name);
        if (index >= 0)
            values.set (index, value);
        else
        {
            names.add (name);
            values.add (value);
        }
    }
};

bool starts_after_space_with (const juce::String& line, const char* word)
{
    return trim_start (line).startsWith (word);
}

/** The UTF-8 bytes of a text, without a copy. */
std::string_view utf8_of (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

/** Whether the line stands in a place where the macro name is meant: between
    blanks, next to "=", or as the first, last or only word of the trimmed line.
    Works on the UTF-8 bytes, where every character it looks at is a single byte,
    and makes no text: most lines do not hold most names at all. */
bool qualifies_for (std::string_view line, std::string_view name)
{
    const auto n = name.size();
    auto at = line.find (name);
    if (at == std::string_view::npos)
        return false;

    // Between blanks, after "=" or before "=", at any occurrence (they may overlap).
    for (; at != std::string_view::npos; at = line.find (name, at + 1))
    {
        const char before = at > 0 ? line[at - 1] : '\0';
        const char after = at + n < line.size() ? line[at + n] : '\0';
        if ((before == ' ' && after == ' ') || before == '=' || after == '=')
            return true;
    }

    size_t first = 0, end = line.size();
    while (first < end && is_space ((unsigned char) line[first]))
        ++first;
    while (end > first && is_space ((unsigned char) line[end - 1]))
        --end;
    const auto trimmed = line.substr (first, end - first);
    if (trimmed == name)
        return true;
    const bool ends_with_word = trimmed.size() > n && trimmed.compare (trimmed.size() - n, n, name) == 0
                                && trimmed[trimmed.size() - n - 1] == ' ';
    const bool begins_with_word = trimmed.size() > n && trimmed.compare (0, n, name) == 0 && trimmed[n] == ' ';
    return ends_with_word || begins_with_word;
}

/** Each macro in order of first definition, on the current text. */
juce::String apply_text_macros (juce::String line, const TextMacros& macros, int count)
{
    for (int m = 0; m < count; ++m)
    {
        const auto& name = macros.names.getReference (m);
        if (name.isNotEmpty() && qualifies_for (utf8_of (line), utf8_of (name)))
            line = line.replace (name, macros.values.getReference (m));
    }
    return line;
}

/** Takes the SET lines out (wherever they stand) and substitutes their macros
    into every other line, also into lines above a definition. */
juce::StringArray substitute_text_macros (const juce::StringArray& lines)
{
    TextMacros macros;
    juce::StringArray rest;
    for (const auto& line : lines)
    {
        if (! starts_after_space_with (line, "SET "))
        {
            rest.add (line);
            continue;
        }
        const auto definition = line.fromFirstOccurrenceOf ("SET ", false, false);
        const auto name = split_tokens (definition)[0];
        macros.define (name, trim (definition.fromFirstOccurrenceOf (name, false, false)));
    }

    // A value is expanded with the macros defined before it, whose values are
    // already expanded; macros defined after it expand in the line pass below.
    for (int m = 0; m < macros.names.size(); ++m)
        macros.values.set (m, apply_text_macros (macros.values[m], macros, m));

    for (auto& line : rest)
        line = apply_text_macros (line, macros, macros.names.size());
    return rest;
}

LayoutReader::FunctionMacro read_macro_head (const juce::String& def_line)
{
    const auto rest = trim_start (def_line.fromFirstOccurrenceOf ("DEF ", false, false));
    LayoutReader::FunctionMacro macro;
    macro.name = trim (rest.upToFirstOccurrenceOf ("(", false, false));

    const auto list = trim (trim (rest.fromFirstOccurrenceOf (macro.name, false, false))
                                .replaceCharacter (',', ' ')
                                .fromFirstOccurrenceOf ("(", false, false)
                                .upToFirstOccurrenceOf (")", false, false));
    for (const auto& token : split_tokens (list))
        if (trim (token).isNotEmpty())
            macro.params.add (trim (token));
    return macro;
}

/** Takes the DEF ... END blocks out and expands every call; a call may stand
    above its DEF. */
juce::StringArray expand_function_macros (const juce::StringArray& lines)
{
    juce::Array<LayoutReader::FunctionMacro> macros;
    juce::StringArray rest;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! starts_after_space_with (lines[i], "DEF "))
        {
            rest.add (lines[i]);
            continue;
        }
        auto macro = read_macro_head (lines[i]);
        juce::StringArray body;
        // Any line beginning with "END" closes the body; without one it runs to the end.
        while (++i < lines.size() && ! starts_after_space_with (lines[i], "END"))
            body.add (lines[i]);
        macro.body = LayoutReader::substitute_functions (macros, body);
        macros.add (std::move (macro));
    }
    return LayoutReader::substitute_functions (macros, rest);
}

juce::String depth_marker (int indentation)
{
    return juce::String::repeatedString ("_", indentation / 4 + 1);
}

/** Tokens of a Line's text; a token holding "=" becomes the part before the
    first "=", "=" and the part after it; empty tokens go. */
juce::StringArray line_tokens (const juce::String& text)
{
    juce::StringArray tokens;
    for (const auto& token : split_tokens (text))
    {
        const int eq = token.indexOfChar ('=');
        if (eq < 0)
        {
            if (token.isNotEmpty())
                tokens.add (token);
            continue;
        }
        if (eq > 0)
            tokens.add (token.substring (0, eq));
        tokens.add ("=");
        if (eq + 1 < token.length())
            tokens.add (token.substring (eq + 1));
    }
    return tokens;
}
} // namespace

juce::StringArray LayoutReader::substitute_functions (const juce::Array<FunctionMacro>& macros,
                                                      const juce::StringArray& lines)
{
    juce::StringArray result;
    for (const auto& line : lines)
    {
        const FunctionMacro* macro = nullptr;
        juce::String call;
        for (const auto& candidate : macros)
        {
            // A macro without a name could never be told from an ordinary line.
            if (candidate.name.isEmpty() || ! line.contains (candidate.name))
                continue;
            call = trim (line.fromFirstOccurrenceOf (candidate.name, false, false));
            if (call.startsWithChar ('('))
            {
                macro = &candidate;
                break;
            }
        }
        if (macro == nullptr)
        {
            result.add (line);
            continue;
        }

        const auto indent = juce::String::repeatedString (" ", count_leading_space (line));
        const int close = call.lastIndexOfChar (')');
        const auto argument_text = close > 0 ? call.substring (1, close) : call.substring (1);
        juce::StringArray arguments;
        arguments.addTokens (argument_text, ",", "\"'");
        for (auto& argument : arguments)
            argument = trim (argument);

        for (auto body_line : macro->body)
        {
            for (int p = 0; p < macro->params.size(); ++p)
                body_line = body_line.replace (macro->params[p], arguments[p]);
            result.add (indent + body_line);
        }
    }
    return result;
}

void LayoutReader::_preprocess (juce::InputStream& stream)
{
    const auto lines = expand_function_macros (substitute_text_macros (read_logical_lines (stream)));

    _lines.clearQuick();
    _lines.ensureStorageAllocated (lines.size());
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto& line = lines.getReference (i);
        const int indentation = count_leading_space (line);

        Line result;
        result.number = i + 1;
        result.text = depth_marker (indentation) + " " + line.substring (indentation);
        if (indentation % 4 != 0)
        {
            _current_line_number = result.number;
            _current_line_text = result.text;
            _output_error_msg ("invalid indentation");
        }
        result.tokens = line_tokens (result.text);
        _lines.add (std::move (result));
    }
}

void LayoutReader::_output_error_msg (juce::String message)
{
    log_msg ("ERROR: while parsing dynamic layout <line " + juce::String (_current_line_number) + " > " + message);
    log_msg ("   '" + _current_line_text + "'");
}
} // namespace ormo
