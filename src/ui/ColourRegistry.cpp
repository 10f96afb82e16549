/*
 * Parses colour text line by line into the shared table and answers lookups, with fallbacks for an
 * empty table, unknown names and high-contrast variants. "name = earlier_name" is resolved against
 * whatever the table holds at that moment.
 */
#include "ui/ColourRegistry.h"

namespace ormo
{
namespace
{
bool is_colour_text_space (juce::juce_wchar c) noexcept
{
    // Only these six ASCII characters count as space here; any other character stays part of the
    // name or value.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

juce::String trim_colour_text_space (const juce::String& text)
{
    auto start = text.getCharPointer();
    while (is_colour_text_space (*start))
        ++start;

    auto end = start.findTerminatingNull();
    while (end > start)
    {
        auto before = end;
        --before;
        if (! is_colour_text_space (*before))
            break;
        end = before;
    }
    return juce::String (start, end);
}
} // namespace

ColourRegistry ColourRegistry::_the_registry;

ColourRegistry::ColourRegistry() = default;

ColourRegistry::~ColourRegistry()
{
    _colours.clear();
}

void ColourRegistry::_read_from_stream (juce::InputStream& stream)
{
    juce::MemoryBlock text;
    stream.readIntoMemoryBlock (text);

    // Lines end at a line feed, a carriage return (with an optional line feed
    // after it) or a zero byte.
    const auto* bytes = static_cast<const char*> (text.getData());
    const auto size = text.getSize();
    size_t start = 0;
    // The loop runs to i == size so that a last line without a terminator is still read. The check
    // below skips only the empty tail after a final terminator. For "a=0xff000000\r\nb=a" the
    // lines are "a=0xff000000" and "b=a".
    for (size_t i = 0; i <= size; ++i)
    {
        if (i < size && bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != 0)
            continue;

        if (i > start || i < size)
            _read_line (juce::String::fromUTF8 (bytes + start, (int) (i - start)));

        if (i + 1 < size && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }

    ++_version;
}

void ColourRegistry::_read_line (const juce::String& full_line)
{
    auto line = full_line;
    if (const auto hash = line.indexOfChar ('#'); hash >= 0)
        line = line.substring (0, hash);
    if (const auto slashes = line.indexOf ("//"); slashes >= 0)
        line = line.substring (0, slashes);

    const auto equals = line.indexOfChar ('=');
    if (equals < 0)
        return;

    const auto name = _as_identifer (line.substring (0, equals));
    if (name.isEmpty())
        return;

    const auto definition = line.substring (equals + 1);
    auto value = trim_colour_text_space (definition);
    // "red = 0xffff0000" gives the value "ffff0000": exactly eight hex digits, read as AARRGGBB.
    if (value.startsWith ("0x"))
        value = value.substring (2);

    if (value.length() == 8 && value.containsOnly ("0123456789abcdefABCDEF"))
    {
        _colours.set (name, juce::Colour ((juce::uint32) value.getHexValue32()));
        return;
    }

    // Any other definition must be a single identifier. "b = a" copies a's colour as it stands
    // now, and an unknown reference stores _default_colour. A six-digit "ff0000" is taken as a
    // name.
    const auto reference = _as_identifer (definition);
    if (reference.isEmpty())
        return;
    _colours.set (name, _colours.contains (reference) ? _colours[reference] : _default_colour);
}

juce::Colour ColourRegistry::_get_clr (const juce::String& name) const
{
    // With an empty table even unknown names give transparent black rather than _default_colour.
    if (_colours.size() == 0)
        return {};
    if (! _colours.contains (name))
        return _default_colour;
    return _colours[name];
}

juce::Colour ColourRegistry::_get_high_contrast_mode_clr (const juce::String& name) const
{
    if (_colours.size() == 0)
        return {};
    if (! _colours.contains (name))
        return _default_colour;
    const auto high_contrast = "hcm_" + name;
    return _colours.contains (high_contrast) ? _colours[high_contrast] : _colours[name];
}

juce::String ColourRegistry::_as_identifer (const juce::String& text)
{
    const auto trimmed = trim_colour_text_space (text);
    if (trimmed.isEmpty()
        || ! trimmed.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
        return {};
    return trimmed;
}
} // namespace ormo
