/*
 * Checks the plug-in's fixed texts, its two web addresses and the folders it derives under the XDG
 * data location. The fixture points XDG_DATA_HOME at a fresh temporary folder for each test. That
 * lets every path be compared with one built the same way by hand, and lets folder creation be
 * observed. Only the user presets and rendered files getters create their folders; the other
 * getters return paths without touching the disk.
 */
#include "foundation/ScopedEnvironment.h"
#include "foundation/TheVST.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace ormo;

namespace
{
/** Points the data location at a fresh folder for each test. */
class TheVSTFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data = test::make_temp_folder ("data");
        // Set before any getter runs, so each path is computed from this folder.
        env.set ("XDG_DATA_HOME", data.getFullPathName().toStdString());
    }

    juce::File product_dir() const
    {
        // The expected chain below the data location: Application Support, then the company
        // folder, then the product folder.
        return data.getChildFile ("Application Support").getChildFile ("Quilmora").getChildFile ("Kettrima");
    }

    test::ScopedEnvironment env;
    juce::File data;
};
} // namespace

TEST (TheVST, StaticTexts)
{
    const std::pair<juce::String, const char*> texts[] = {
        { TheVST::_plugin_name, "Kettrima" },
        { TheVST::_full_name, "Quilmora_Kettrima" },
        { TheVST::_preset_suffix, ".Kettrima" },
        { TheVST::_preset_format_identifier, "Kettrima_Plugin" },
        { TheVST::_log_file_name, "Kettrima_logfile.txt" },
        { TheVST::_logfile_subfolder, "Quilmora" },
        { TheVST::_pack_identifier, "_KettrimaPack" },
        { TheVST::_company_url, "https://www.quilmora.com" },
        { TheVST::_publisher_url, "https://www.tarvo-audio.com" },
        { TheVST::_company_name, "Quilmora" },
    };
    for (const auto& [actual, expected] : texts)
        EXPECT_EQ (actual, juce::String (expected));
}

TEST (TheVST, WebPagesAreTwoDistinctSecureAddresses)
{
    for (const auto& address : { TheVST::_company_url, TheVST::_publisher_url })
    {
        const juce::URL url (address);
        EXPECT_TRUE (url.isWellFormed()) << address;
        EXPECT_EQ (url.getScheme(), "https") << address;
        EXPECT_TRUE (url.getDomain().contains (".")) << address;
    }
    // The two addresses must point at different hosts.
    EXPECT_NE (juce::URL (TheVST::_company_url).getDomain(), juce::URL (TheVST::_publisher_url).getDomain());
}

TEST_F (TheVSTFolders, PathsSitBelowTheDataLocation)
{
    // The static and user data folders resolve to the same product folder.
    const std::pair<juce::File, juce::File> cases[] = {
        { TheVST::get_plugin_static_data_dir(), product_dir() },
        { TheVST::get_plugin_user_data_dir(), product_dir() },
        { TheVST::get_inital_patch_file(), product_dir().getChildFile ("Factory Patches/INIT.Kettrima") },
        { TheVST::get_user_presets_dir(), product_dir().getChildFile ("User Patches") },
        { TheVST::get_rendered_files_dir(), product_dir().getChildFile ("Rendered Kicks") },
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual.getFullPathName(), expected.getFullPathName());
}

TEST_F (TheVSTFolders, OnlyTheUserFoldersAreCreatedWithTheirWholeChain)
{
    TheVST::get_plugin_static_data_dir();
    TheVST::get_plugin_user_data_dir();
    EXPECT_FALSE (TheVST::get_inital_patch_file().exists());
    // None of the lookups above creates even the first folder of the chain.
    EXPECT_FALSE (data.getChildFile ("Application Support").exists());

    for (auto* get : { &TheVST::get_user_presets_dir, &TheVST::get_rendered_files_dir })
    {
        const auto first = get();
        EXPECT_TRUE (first.isDirectory());
        // A single call creates the whole chain down to the product folder.
        EXPECT_EQ (first.getParentDirectory(), product_dir());

        // A second call finds the folder and leaves what is in it alone.
        first.getChildFile ("kept.txt").replaceWithText ("x");
        EXPECT_EQ (get(), first);
        EXPECT_TRUE (first.getChildFile ("kept.txt").existsAsFile());
    }
    // The factory patch folder stays absent; only the two user folders are ever created.
    EXPECT_FALSE (product_dir().getChildFile ("Factory Patches").exists());
}

TEST_F (TheVSTFolders, PlainFileInTheWayIsReturnedAndLeftAlone)
{
    for (auto* get : { &TheVST::get_user_presets_dir, &TheVST::get_rendered_files_dir })
    {
        // Picks the folder name belonging to the getter under test by comparing function pointers.
        auto blocker = product_dir().getChildFile (get == &TheVST::get_user_presets_dir ? "User Patches" : "Rendered Kicks");
        // create makes an empty file together with any missing parent folders, so the product
        // folder exists and the name is already taken by a file.
        ASSERT_TRUE (blocker.create().wasOk());
        blocker.replaceWithText ("not a folder");

        // The getter returns the path even though it is a file, and does not replace it with a
        // folder.
        EXPECT_EQ (get(), blocker);
        EXPECT_TRUE (blocker.existsAsFile());
        EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    }
}
