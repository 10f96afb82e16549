/*
 * Tests FileExistsDialog in several ways: how it computes a free versioned filename, how it draws
 * over a dimmed editor, and how its buttons act. It also checks that it swallows presses, that a
 * second show replaces the first, that bad requests are refused, and that a re-read of its layout
 * block leaves it shown. DialogTestEditor puts a white, editor-sized button under the dialog, so
 * any press that leaks through is counted. The fixture writes two patch files into a temporary
 * folder. Each test calls show() with a callback that only collects the chosen file. Members are
 * built in declaration order: looks, then the editor on the fixture's processor, then the dialog
 * on that editor.
 */
#include "kick/KickModelFixture.h"
#include "PaintedWidgets.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/plugin_ui/PluginUi.h"
#include "widgets/FileExistsDialog.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** An editor with the embedded layout description and the editor's layer, and in it
    a button that counts the presses reaching the editor below the dialog. */
class DialogTestEditor : public PluginUi
{
public:
    // The editor registers itself and an OGL_Layout layer in its own kit under the ids the
    // description uses, then puts the counting button in that layer.
    explicit DialogTestEditor (test::KickProcessor& owner) : PluginUi (owner, *owner.model->apvts, {}, {})
    {
        _uikit.add_initial_component ("plugin_ui", this, false);
        auto* layer = new OGL_Layout (this);
        _uikit.add_initial_component ("ogl_master", layer, true);
        addAndMakeVisible (layer);
        below.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
        // Increments only when a click reaches the button below the dialog.
        below.onClick = [this] { ++presses_below; };
        layer->addAndMakeVisible (below);
        setSize (1120, 800);
        // The button covers the whole 1120 x 800 editor, so a press anywhere that the dialog lets
        // through lands on it.
        below.setBounds (0, 0, 1120, 800);
    }

    // Overridden with an empty body, so a layout update does nothing further in this editor.
    void on_layout_has_been_updated() override {}

    juce::TextButton below;
    int presses_below = 0;
};

class FileExistsDialogTest : public test::KickModel
{
protected:
    void SetUp() override
    {
        // Both files hold the text "patch", which the button test rereads to show that nothing was
        // written. "Other Kick 3" ends in a number so that a second show can version it to 4.
        folder = test::make_temp_folder ("User Patches");
        kick = folder.getChildFile ("Kick.Kettrima");
        kick.replaceWithText ("patch");
        other = folder.getChildFile ("Other Kick 3.Kettrima");
        other.replaceWithText ("patch");
    }

    /** The centre of a kit element, in the editor's window. */
    juce::Point<float> centre_of (const juce::String& id)
    {
        // Looks the element up in the dialog's own kit, not the editor's.
        auto* c = dialog->kit.get_as<juce::Component> (id);
        EXPECT_NE (c, nullptr) << id;
        // Maps the element's bounds into editor coordinates. A missing id records a failure and
        // yields the origin.
        return c == nullptr ? juce::Point<float>() : editor.getLocalArea (c, c->getLocalBounds()).getCentre().toFloat();
    }

    /** Blending rounds either way: channels within one step. */
    static bool near (juce::Colour a, juce::Colour b)
    {
        // Allows one step per RGB channel, so 0x80 and 0x81 match; alpha must be equal.
        return std::abs (a.getRed() - b.getRed()) <= 1 && std::abs (a.getGreen() - b.getGreen()) <= 1
               && std::abs (a.getBlue() - b.getBlue()) <= 1 && a.getAlpha() == b.getAlpha();
    }

    // Dereferences without a null check, so it is only used with ids the dialog's block defines.
    juce::String label (const juce::String& id) { return dialog->kit.get_as<TextLabel> (id)->text; }

    void show (const juce::File& f)
    {
        // The callback records the chosen file and writes nothing to disk.
        dialog->show (f, [this] (const juce::File& chosen) { chosen_files.add (chosen); });
    }

    test::EditorLooks looks;
    DialogTestEditor editor { *processor };
    // Declared after the editor, so the editor exists when the dialog is constructed on it.
    std::unique_ptr<FileExistsDialog> dialog = std::make_unique<FileExistsDialog> (&editor);
    juce::Array<juce::File> chosen_files;
    juce::File folder, kick, other;
};
} // namespace

TEST (FileExistsDialogVersions, TheNextFreeVersionCountsUpFromTheName)
{
    const auto folder = test::make_temp_folder ("versions");
    for (const char* taken : { "Kick.Kettrima", "Kick 3.Kettrima", "Kick 4.Kettrima", "Kick 09.Kettrima", "2024.Kettrima",
                               "Kick 3 hard.Kettrima", "Kick3.wav", "Kick 1.5.Kettrima", "Plain 7", "Gap 1.Kettrima",
                               "9999999999999999999999999.Kettrima", "Kick 99.Kettrima" })
        folder.getChildFile (taken).replaceWithText ("x");
    // "Kick 5" exists only as a folder.
    folder.getChildFile ("Kick 5.Kettrima").createDirectory(); // a folder of the name counts as taken
    folder.getChildFile ("Gap 3.Kettrima").replaceWithText ("x");

    // Expected results include these. "Kick 3" skips the taken 4 and the folder 5 and gives 6.
    // "Kick" with no number gets " 2". "Kick 3 hard" has no trailing number and so gets " 2".
    // "Kick3.wav" keeps its extension and the missing space. "Gap 1" stops at the first free 2
    // despite "Gap 3". "Kick 1.5" changes only its last run of digits.
    const std::pair<const char*, const char*> cases[] = {
        { "Kick 3.Kettrima", "Kick 6.Kettrima" },
        { "Kick.Kettrima", "Kick 2.Kettrima" },
        { "Kick 09.Kettrima", "Kick 9.Kettrima" },
        { "2024.Kettrima", "2025.Kettrima" },
        { "Kick 3 hard.Kettrima", "Kick 3 hard 2.Kettrima" },
        { "Kick3.wav", "Kick4.wav" },
        { "Kick 1.5.Kettrima", "Kick 1.6.Kettrima" },
        { "Plain 7", "Plain 8" },
        { "Gap 1.Kettrima", "Gap 2.Kettrima" },
        { "Kick 99.Kettrima", "Kick 100.Kettrima" },
        { "9999999999999999999999999.Kettrima", "10000000000000000000000000.Kettrima" },
    };
    for (const auto& [existing, expected] : cases)
    {
        SCOPED_TRACE (existing);
        // The result always stays in the folder of the file passed in.
        const auto result = FileExistsDialog::versioned_file (folder.getChildFile (existing));
        EXPECT_EQ (result.getParentDirectory(), folder);
        EXPECT_EQ (result.getFileName(), expected);
    }

    // Counting works on the digit string, so 25 nines do not overflow. Leading zeros are dropped:
    // "0099" gives "100" and "000" gives "1".
    const std::pair<const char*, const char*> counts[] = { { "0", "1" },       { "9", "10" },   { "0099", "100" }, { "000", "1" },
                                                            { "1999", "2000" }, { "12", "13" }, { "99999999999999999999", "100000000000000000000" } };
    for (const auto& [digits, next] : counts)
        EXPECT_EQ (FileExistsDialog::increment_digits (digits), next) << digits;
}

TEST_F (FileExistsDialogTest, ShowsTheFileOverTheDimmedEditor)
{
    EXPECT_FALSE (dialog->is_shown());
    // Before any show, the dialog already holds values and placeholder label text from its block.
    EXPECT_EQ (dialog->center_h, 0.59f) << "from the description's block";
    EXPECT_EQ (label ("filename"), "Here the filename which may be very long");

    show (kick);
    ASSERT_TRUE (dialog->is_shown());
    // Shown, the dialog covers the whole editor.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 1120, 800));
    // Only the last folder is shown, after a leading ".../".
    EXPECT_EQ (label ("dir"), ".../User Patches/");
    EXPECT_EQ (label ("filename"), "Kick.Kettrima");
    auto* overwrite = dialog->kit.get_as<TextActionButton> ("overwrite");
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (overwrite->text, "OVERWRITE");
    EXPECT_EQ (overwrite->text_clr.get_name(), "dialog_red");
    EXPECT_EQ (overwrite->text_h, 0.5f) << "the later text_h wins over the macro's";

    const auto image = test::snapshot (editor);
    test::write_png (image, "file_exists_dialog");
    // Outside the panel the white editor shows through the dark backdrop; the panel
    // (0.5 x 0.59 of the editor, centred) is the panel colour.
    const auto dimmed = juce::Colours::white.overlaidWith (test::colour_of ("trans_dark"));
    EXPECT_TRUE (near (image.getPixelAt (10, 10), dimmed)) << image.getPixelAt (10, 10).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (1110, 790), dimmed)) << image.getPixelAt (1110, 790).toDisplayString (true);
    // The panel is 0.5 × 1120 = 560 wide, centred at x 280..840, and 0.59 × 800 = 472 high,
    // centred at y 164..636. So x 275 and y 160 lie on the backdrop, while x 285 and y 170 lie
    // inside the panel.
    EXPECT_TRUE (near (image.getPixelAt (275, 400), dimmed)) << image.getPixelAt (275, 400).toDisplayString (true);
    EXPECT_EQ (image.getPixelAt (285, 400), test::colour_of ("panel_back_clr"));
    EXPECT_EQ (image.getPixelAt (560, 170), test::colour_of ("panel_back_clr"));
    EXPECT_TRUE (near (image.getPixelAt (560, 160), dimmed)) << image.getPixelAt (560, 160).toDisplayString (true);
    // Some text of the labels and buttons is drawn inside the panel.
    int text_pixels = 0;
    // Samples every second pixel of the panel's inner area and counts those differing from the
    // panel colour. More than 500 means labels and buttons drew text.
    for (int y = 170; y < 630; y += 2)
        for (int x = 285; x < 835; x += 2)
            text_pixels += image.getPixelAt (x, y) != test::colour_of ("panel_back_clr") ? 1 : 0;
    EXPECT_GT (text_pixels, 500);
}

TEST_F (FileExistsDialogTest, EachButtonActsOnItsPressAndHidesTheDialog)
{
    // Skips unless a display is available, since the test opens a real window.
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (editor, 1120, 800);
    struct Case
    {
        const char* button;
        juce::ModifierKeys mouse;
        const char* chosen; // empty: nothing chosen
    };
    // A right-button press on OVERWRITE chooses the file just as a left press does.
    const Case cases[] = {
        { "cancel", juce::ModifierKeys::leftButtonModifier, "" },
        { "overwrite", juce::ModifierKeys::leftButtonModifier, "Kick.Kettrima" },
        { "versionize", juce::ModifierKeys::leftButtonModifier, "Kick 2.Kettrima" },
        { "overwrite", juce::ModifierKeys::rightButtonModifier, "Kick.Kettrima" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.button);
        chosen_files.clear();
        show (kick);
        ASSERT_TRUE (dialog->is_shown());
        // Only a press is sent. The dialog must act and hide before any release.
        window.press (centre_of (c.button), c.mouse);
        EXPECT_FALSE (dialog->is_shown()) << "on the press, before any release";
        if (juce::String (c.chosen).isEmpty())
        {
            EXPECT_TRUE (chosen_files.isEmpty());
        }
        else
        {
            ASSERT_EQ (chosen_files.size(), 1);
            EXPECT_EQ (chosen_files[0], folder.getChildFile (c.chosen));
        }
        // The release comes after the dialog has hidden. The check on presses_below then shows
        // that it did not reach the button below either.
        window.release (centre_of (c.button));
    }
    EXPECT_EQ (editor.presses_below, 0);
    // The file still holds what SetUp wrote, because the callback only records.
    EXPECT_EQ (kick.loadFileAsString(), "patch") << "the dialog itself writes nothing";
}

TEST_F (FileExistsDialogTest, PressesOutsideTheButtonsReachNothing)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (editor, 1120, 800);
    show (kick);
    // Two points lie on the backdrop near opposite corners and one lies inside the panel. None of
    // them is on a button.
    for (const auto where : { juce::Point<float> (20, 20), juce::Point<float> (560, 200), juce::Point<float> (1100, 780) })
    {
        window.click (where);
        EXPECT_TRUE (dialog->is_shown());
    }
    EXPECT_EQ (editor.presses_below, 0);
    EXPECT_TRUE (chosen_files.isEmpty());

    // on_cancel hides the dialog directly, without a click.
    dialog->on_cancel();
    window.click ({ 20, 20 });
    EXPECT_EQ (editor.presses_below, 1) << "once hidden, the editor takes its presses again";
}

TEST_F (FileExistsDialogTest, ASecondShowReplacesFileAndActionAndBadRequestsShowNothing)
{
    show (kick);
    juce::Array<juce::File> second;
    // The second show replaces the callback, so the first one's list stays empty when the dialog
    // acts.
    dialog->show (other, [&] (const juce::File& f) { second.add (f); });
    EXPECT_TRUE (dialog->is_shown());
    EXPECT_EQ (label ("filename"), "Other Kick 3.Kettrima");
    EXPECT_EQ (dialog->getParentComponent()->getIndexOfChildComponent (dialog.get()), 1) << "where it was";
    dialog->on_versionize();
    EXPECT_TRUE (chosen_files.isEmpty());
    ASSERT_EQ (second.size(), 1);
    // "Other Kick 3" becomes 4 because no "Other Kick 4" exists in the folder.
    EXPECT_EQ (second[0].getFileName(), "Other Kick 4.Kettrima");

    // Missing files, folders and an empty action show nothing.
    const std::pair<juce::File, bool> refused[] = {
        { folder.getChildFile ("missing.Kettrima"), true }, { folder, true }, { juce::File(), true }, { kick, false } };
    for (const auto& [f, with_action] : refused)
    {
        if (with_action)
            show (f);
        else
            dialog->show (f, {});
        EXPECT_FALSE (dialog->is_shown()) << f.getFullPathName();
    }
    EXPECT_TRUE (chosen_files.isEmpty());
}

TEST_F (FileExistsDialogTest, AReadingOfItsBlockKeepsItShown)
{
    show (kick);
    // Re-parses the dialog's kit with the editor's reader while the dialog is shown.
    editor._layout_reader._parse (dialog->kit);
    EXPECT_TRUE (dialog->is_shown());
    EXPECT_EQ (label ("filename"), "Kick.Kettrima");
    // OVERWRITE passes the shown file unchanged to the callback.
    dialog->on_overwrite();
    ASSERT_EQ (chosen_files.size(), 1);
    EXPECT_EQ (chosen_files[0], kick);

    // A second re-parse, this time after the dialog has hidden.
    editor._layout_reader._parse (dialog->kit);
    EXPECT_FALSE (dialog->is_shown()) << "a hidden dialog stays hidden";
}
} // namespace ormo
