/*
 * Compares patch names after upper-casing them, trimming them and dropping brackets. Names with
 * different trailing numbers are compared on the text before their last digit, and only when that
 * text matches do the numbers decide.
 */
#include "foundation/SortHelper.h"

namespace ormo
{
namespace
{
juce::String normalised (const juce::String& name)
{
    return name.toUpperCase().trim().removeCharacters ("()");
}

/** Size of the trailing run of digits; a leading '-' would only flip the sign. */
juce::uint64 trailing_number (const juce::String& text)
{
    const auto digits = text.length() - text.trimCharactersAtEnd ("0123456789").length();
    juce::uint64 n = 0;
    for (auto c : text.getLastCharacters (digits))
        n = juce::jmin (n * 10 + (juce::uint64) (c - '0'), (juce::uint64) 1e18);
    return n;
}

juce::String before_last_digit (const juce::String& text)
{
    const auto last = text.lastIndexOfAnyOf ("0123456789");
    return (last < 0 ? text : text.substring (0, last)).trimEnd();
}
} // namespace

bool SortHelper::compare_names (const juce::String& a, const juce::String& b)
{
    const auto na_text = normalised (a), nb_text = normalised (b);
    const auto na = trailing_number (na_text), nb = trailing_number (nb_text);
    // Equal numbers, including 0 for names without digits, fall back to plain text order.
    if (na == nb)
        return na_text.compare (nb_text) < 0;

    // "PAD 10" gives "PAD 1" and "PAD 2" gives "PAD". These differ, and "PAD" sorts first, so Pad
    // 2 comes before Pad 10.
    const auto pa = before_last_digit (na_text), pb = before_last_digit (nb_text);
    if (pa != pb)
        return pa.compare (pb) < 0;
    return na < nb;
}
} // namespace ormo
