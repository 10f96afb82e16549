#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
class DesktopOpener;
class Logging;

/** The product's manual in the static data folder, in the user's language: German
    for the codes "de", "ger" and "deu", English otherwise. */
struct Manual
{
    /** The language code of the first of LC_ALL, LC_MESSAGES and LANG that is set and
        not empty, cut at "_", "." or "@" and lower-cased; empty when none is set.
        (The framework's own answer on this system is a language's name, not its code.) */
    static juce::String user_language_code();

    /** The code of one locale text such as "de_DE.UTF-8": cut and lower-cased. */
    static juce::String language_code_of (const juce::String& locale);

    /** "Kettrima Handbuch.pdf" or "Kettrima Manual.pdf". */
    static juce::String file_name_for (const juce::String& language_code);

    /** The manual for the language in the static data folder (it may not exist). */
    static juce::File file_for (const juce::String& language_code);

    /** Logs the user's language code and opens the manual for it when it exists.
        Whether it was handed to the desktop. */
    static bool open (DesktopOpener& opener, const Logging& log);
};
} // namespace ormo
