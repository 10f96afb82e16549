/*
 * Finds the user's language in the locale environment variables, turns it into the German or
 * English manual in the plug-in's static data folder, and hands that file to the desktop opener.
 * user_language_code feeds language_code_of; file_for builds the path from file_name_for; open
 * chains them and logs the detected code.
 */
#include "editor/Manual.h"

#include "editor/DesktopOpener.h"
#include "foundation/Logging.h"
#include "foundation/TheVST.h"

#include <cstdlib>

namespace ormo
{
juce::String Manual::user_language_code()
{
    // The first variable that is set and not empty wins, so LC_ALL overrides LC_MESSAGES, which
    // overrides LANG.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* value = std::getenv (name); value != nullptr && *value != 0)
            return language_code_of (juce::String::fromUTF8 (value));
    return {};
}

juce::String Manual::language_code_of (const juce::String& locale)
{
    auto code = locale;
    // Each cut keeps the text before its mark, or all of it when the mark is absent:
    // "de_DE.UTF-8@euro" becomes "de", and "C.UTF-8" becomes "c".
    for (const char* cut : { "_", ".", "@" })
        code = code.upToFirstOccurrenceOf (cut, false, false);
    return code.toLowerCase();
}

juce::String Manual::file_name_for (const juce::String& language_code)
{
    // Compared after lower-casing, so "DE_AT" counts as German; an empty or unknown code gets the
    // English file.
    const bool german = language_code == "de" || language_code == "ger" || language_code == "deu";
    return TheVST::_plugin_name + (german ? " Handbuch.pdf" : " Manual.pdf");
}

juce::File Manual::file_for (const juce::String& language_code)
{
    return TheVST::get_plugin_static_data_dir().getChildFile (file_name_for (language_code));
}

bool Manual::open (DesktopOpener& opener, const Logging& log)
{
    const auto language = user_language_code();
    log.log_msg ("Detected user language code: '" + language + "'");
    const auto manual = file_for (language);
    return manual.existsAsFile() && opener.open_document (manual);
}
} // namespace ormo
