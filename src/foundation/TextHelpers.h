#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <type_traits>
#include <utility>

namespace ormo
{
/** The texts joined by single blanks, without a trailing blank. */
inline juce::String __merge (std::initializer_list<juce::String> texts)
{
    juce::String result;
    for (const auto& text : texts)
        result << text << " ";
    return result.dropLastCharacters (1);
}

namespace detail
{
template <typename T, typename = void>
struct HasToStringMember : std::false_type
{
};
template <typename T>
struct HasToStringMember<T, std::void_t<decltype (std::declval<const T&>().to_string())>> : std::true_type
{
};
} // namespace detail

/** Debug text of a value: numbers as the framework writes them (up to six significant
    digits for floating point), texts as they are, objects through their to_string()
    or toString(). */
template <typename T>
inline juce::String to_string (const T& value)
{
    if constexpr (std::is_floating_point_v<T>)
        return juce::String ((double) value);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return juce::String ((juce::int64) value);
    else if constexpr (std::is_integral_v<T>)
        return juce::String ((juce::uint64) value);
    else if constexpr (std::is_convertible_v<const T&, juce::String>)
        return juce::String (value);
    else if constexpr (detail::HasToStringMember<T>::value)
        return value.to_string();
    else
        return value.toString();
}

/** A floating-point number with exactly that many decimals. */
template <typename T, typename = std::enable_if_t<std::is_floating_point_v<T>>>
inline juce::String to_string (T value, int decimals)
{
    return juce::String ((double) value, decimals);
}

/** The debug texts of the values joined by single blanks: merge (1.1, 2) is "1.1 2". */
template <typename... Ts>
inline juce::String merge (const Ts&... values)
{
    return __merge ({ to_string (values)... });
}
} // namespace ormo

/** "expression = value", e.g. SHOW (pi) gives "pi = 3.14". */
#define SHOW(expression) ::ormo::__merge ({ juce::String (#expression), juce::String ("="), ::ormo::to_string (expression) })
