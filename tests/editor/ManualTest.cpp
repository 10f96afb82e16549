#include "editor/Manual.h"
#include "foundation/Logging.h"
#include "foundation/ScopedEnvironment.h"
#include "kick/TheVST.h"
#include "support/LogReader.h"
#include "ui/DesktopOpener.h"

#include <gtest/gtest.h>

#include <optional>

namespace ormo
{
namespace
{
struct RecordingOpener : DesktopOpener
{
    bool open_url (const juce::String& address) override
    {
        opened.add (address);
        return true;
    }
    bool open_document (const juce::File& file) override { return open_url (file.getFullPathName()); }
    bool reveal (const juce::File& file) override { return open_url (file.getFullPathName()); }
    juce::StringArray opened;
};
} // namespace

TEST (Manual, TheLanguageComesFromTheFirstLocaleVariableThatIsSet)
{
    using Value = std::optional<std::string>;
    struct Case
    {
        Value lc_all, lc_messages, lang;
        const char* code;
        const char* manual;
    };
    const Case cases[] = {
        { {}, {}, "de_DE.UTF-8", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, "DE", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, "en_US", "en", "Kettrima Manual.pdf" },
        { {}, {}, "fr_FR@euro", "fr", "Kettrima Manual.pdf" },
        { {}, {}, "deu", "deu", "Kettrima Handbuch.pdf" },
        { {}, {}, "ger.ISO-8859-1", "ger", "Kettrima Handbuch.pdf" },
        { {}, {}, "C", "c", "Kettrima Manual.pdf" },
        { "de_AT.UTF-8", "en_GB", "fr_FR", "de", "Kettrima Handbuch.pdf" },
        { "", "en_GB.UTF-8", "de_DE", "en", "Kettrima Manual.pdf" },
        { {}, "", "de_CH", "de", "Kettrima Handbuch.pdf" },
        { {}, {}, {}, "", "Kettrima Manual.pdf" },
    };
    for (const auto& c : cases)
    {
        test::ScopedEnvironment env;
        env.set ("LC_ALL", c.lc_all);
        env.set ("LC_MESSAGES", c.lc_messages);
        env.set ("LANG", c.lang);
        SCOPED_TRACE (c.lang.value_or ("(unset)"));
        EXPECT_EQ (Manual::user_language_code(), c.code);
        EXPECT_EQ (Manual::file_name_for (Manual::user_language_code()), c.manual);
        EXPECT_EQ (Manual::file_for (c.code), TheVST::get_plugin_static_data_dir().getChildFile (c.manual));
    }
}

TEST (Manual, OpensTheManualOfTheLanguageWhenItIsThereAndLogsTheCode)
{
    test::ScopedEnvironment env;
    env.set ("LC_ALL", std::nullopt);
    env.set ("LC_MESSAGES", std::nullopt);
    env.set ("LANG", "de_DE.UTF-8");
    const auto folder = TheVST::get_plugin_static_data_dir();
    folder.createDirectory();
    const auto german = folder.getChildFile ("Kettrima Handbuch.pdf");
    german.deleteFile();
    folder.getChildFile ("Kettrima Manual.pdf").replaceWithText ("english");

    RecordingOpener opener;
    Logging log (7);
    const auto lines_before = test::count_in_log ("Detected user language code: 'de'");
    EXPECT_FALSE (Manual::open (opener, log)) << "no German manual: nothing, not the English one";
    EXPECT_TRUE (opener.opened.isEmpty());
    EXPECT_EQ (test::count_in_log ("Detected user language code: 'de'"), lines_before + 1);

    german.replaceWithText ("deutsch");
    EXPECT_TRUE (Manual::open (opener, log));
    EXPECT_EQ (opener.opened, juce::StringArray ({ german.getFullPathName() }));
    german.deleteFile();
}
} // namespace ormo
