// Patches in the kick editor: SAVE with its question, the patch name field, the patch
// menu against fixture folders, the choosers, INIT, stepping through a folder, the
// revealed folders and the manual.

#include "FileActionsFixture.h"

#include "state/OrmoUndoManager.h"
#include "ui/Layoutable.h"
#include "widgets/TextLabel.h"

namespace ormo::test
{
namespace
{
struct Patches : FileActionsFixture
{
    juce::File user_patch (const juce::String& name) { return user_dir().getChildFile (name + ".Kettrima"); }

    /** A parameter change the saved bytes show. */
    void change_gain (float v01) { value ("master_gain").set_value_01_as_part_of_gesture (v01); }

    juce::MemoryBlock bytes_of (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    TextLabel* name_field() { return get<TextLabel> ("patch_name"); }

    /** A press on SAVE, as the button's mouse watcher reports it. */
    void press_save()
    {
        auto* save = get<Layoutable> ("save_patch");
        ASSERT_NE (save, nullptr);
        save->_observer._on_mouse_down.emit();
    }
};

juce::Component* patches_menu_window()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}
} // namespace

TEST_F (Patches, SaveWritesTheUserPatchAndAsksFirstWhenItExists)
{
    state().set_and_validate_patch_name ("Kick", false);
    press_save();
    ASSERT_TRUE (user_patch ("Kick").existsAsFile());
    EXPECT_FALSE (dialog_shown());
    EXPECT_FALSE (state().has_unsaved_changes());
    const auto first = bytes_of (user_patch ("Kick"));

    // Unsaved changes, then SAVE again: the dialog asks and nothing is written yet.
    change_gain (0.2f);
    const auto before = snapshot (*editor);
    press_save();
    ASSERT_TRUE (dialog_shown());
    EXPECT_EQ (dialog()->file, user_patch ("Kick"));
    EXPECT_EQ (bytes_of (user_patch ("Kick")), first);
    const auto asking = snapshot (*editor);
    write_png (asking, "save_asks_when_the_patch_exists");
    // The dialog dims the editor around its panel: the wave display is darker.
    EXPECT_LT (asking.getPixelAt (100, 300).getBrightness(), before.getPixelAt (100, 300).getBrightness() - 0.05f);

    dialog()->on_cancel();
    EXPECT_FALSE (dialog_shown());
    EXPECT_EQ (bytes_of (user_patch ("Kick")), first) << "CANCEL writes nothing";

    // The same dialog asks again; OVERWRITE replaces the file with the changed state.
    const auto* made = dialog();
    press_save();
    EXPECT_EQ (dialog(), made) << "one dialog per editor";
    dialog()->on_overwrite();
    EXPECT_FALSE (dialog_shown());
    EXPECT_NE (bytes_of (user_patch ("Kick")), first);
    EXPECT_FALSE (state().has_unsaved_changes());

    // VERSIONIZE saves the next free version under its own name.
    press_save();
    dialog()->on_versionize();
    EXPECT_TRUE (user_patch ("Kick 2").existsAsFile());
    EXPECT_EQ (state().get_patch_name(), "Kick 2");

    // A folder of the patch's name: no question and nothing saved.
    user_patch ("Folder").createDirectory();
    state().set_and_validate_patch_name ("Folder", false);
    press_save();
    EXPECT_FALSE (dialog_shown());
    EXPECT_TRUE (user_patch ("Folder").isDirectory());
}

TEST_F (Patches, TheFileIsThePatchNameWithTheExtensionAppendedInsideTheUserFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Kick 1.5", "Kick 1.5.Kettrima" }, // the dot stays part of the name
        { "Kick.wav", "Kick.wav.Kettrima" },
        { ".", "..Kettrima" },
        { "..", "...Kettrima" },
        { "~root", "~root.Kettrima" }, // not the home folder of a user "root"
    };
    for (const auto& [name, file] : cases)
    {
        SCOPED_TRACE (name);
        state().set_and_validate_patch_name (name, false);
        press_save();
        EXPECT_TRUE (FileHelper::child_inside (user_dir(), file).existsAsFile());
        EXPECT_EQ (state().get_patch_name(), name) << "a save keeps the whole name";
    }
    EXPECT_EQ (FileHelper::find_child_files (user_dir().getParentDirectory(), false, false).size(), 0)
        << "nothing lands beside the user folder";
}

TEST_F (Patches, TheNameFieldShowsTheNameRenamesAsOneUndoStepAndSaves)
{
    auto* field = name_field();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->text, state().get_patch_name());

    // What the user types: at most 36 of the allowed characters.
    field->showEditor();
    auto* typing = field->getCurrentTextEditor();
    ASSERT_NE (typing, nullptr);
    typing->setText ({}, false);
    typing->insertTextAtCaret ("Deep#Kick/1;2*");
    EXPECT_EQ (typing->getText(), "DeepKick12");
    typing->setText ({}, false);
    typing->insertTextAtCaret (juce::String::repeatedString ("a", 40));
    EXPECT_EQ (typing->getText().length(), 36);
    typing->setText ({}, false);
    typing->insertTextAtCaret ("Snare 2.5+-_");
    const auto undo_before = undo_steps();
    field->hideEditor (false);

    EXPECT_EQ (state().get_patch_name(), "Snare 2.5+-_");
    EXPECT_EQ (undo_steps(), undo_before + 1);
    EXPECT_EQ (undo().getUndoDescription(), "change patchname");
    EXPECT_TRUE (user_patch ("Snare 2.5+-_").existsAsFile()) << "a rename saves at once";

    // A rename onto an existing user patch asks first.
    write_patch (user_patch ("Taken"));
    field->on_text_edited.emit ("Taken");
    EXPECT_TRUE (dialog_shown());
    dialog()->on_cancel();

    // A blank edit gives PRESET and saves it.
    field->on_text_edited.emit ("   ");
    EXPECT_EQ (state().get_patch_name(), "PRESET");
    EXPECT_TRUE (user_patch ("PRESET").existsAsFile());
    EXPECT_EQ (field->text, "PRESET");

    // Every change of the name reaches the field: undo, a load.
    undo().undo();
    EXPECT_EQ (field->text, state().get_patch_name());
    ASSERT_TRUE (state().set_plugin_state_from_file (user_patch ("Taken"), true, true, {}));
    EXPECT_EQ (field->text, "Taken");
}

TEST_F (Patches, TheMenuListsItsItemsPacksFactoryFoldersAndUserPatches)
{
    const auto with_pack = [this] (const juce::String& name, bool with_patch) {
        const auto patches = static_dir().getChildFile ("PACKS/" + name + "/Patches");
        patches.createDirectory();
        if (with_patch)
            write_patch (patches.getChildFile (name + " Kick.Kettrima"));
    };
    const juce::String fixed = "SAVE|LOAD PATCH ...|SAVE PATCH AS ...|---|INIT PATCH|---|REVEAL USER PATCH DIR|"
                               "REVEAL RENDERED KICKS DIR|OPEN MANUAL|---";

    // Nothing installed, no user patches: no pack items beyond install and create.
    make_factory_patches ({ "INIT.Kettrima" });
    EXPECT_EQ (tree (editor->make_patch_menu()), fixed + "|INSTALL PACK ...|CREATE PACK ...");

    // Factory folders (sorted without regard to case, INIT itself no item), the user's
    // patches (files of other extensions left out, any case of the extension kept),
    // installed packs, a pack without patches listed by nothing but REVEAL PACKS DIR.
    make_factory_patches ({ "INIT.Kettrima", "Kicks/b.Kettrima", "Kicks/A.Kettrima", "bass/Sub.Kettrima" });
    static_dir().getChildFile ("Factory Patches/Empty").createDirectory();
    static_dir().getChildFile ("Factory Patches/Empty/readme.txt").replaceWithText ("x");
    write_patch (user_patch ("Mine"));
    user_dir().getChildFile ("notes.txt").replaceWithText ("x");
    write_patch (user_dir().getChildFile ("Loud.KETTRIMA"));
    with_pack ("Deep", true);
    with_pack ("Bare", false);
    with_pack ("alpha", true);
    EXPECT_EQ (tree (editor->make_patch_menu()),
               fixed + "|REVEAL PACKS DIR|INSTALL PACK ...|CREATE PACK ...|---|ALPHA[alpha Kick]|DEEP[Deep Kick]|---|"
                       "BASS[Sub]|KICKS[A|b]|USER[Loud|Mine]");

    const auto menu = editor->make_patch_menu(); // the iterator keeps a reference
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
    {
        EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
        EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
    }

    // A submenu item loads its patch and remembers it.
    action_at (editor->make_patch_menu(), { "KICKS", "b" })();
    EXPECT_EQ (state().get_patch_name(), "b");
    EXPECT_EQ (state().current_patch_file, static_dir().getChildFile ("Factory Patches/Kicks/b.Kettrima").getFullPathName());
    action_at (editor->make_patch_menu(), { "DEEP", "Deep Kick" })();
    EXPECT_EQ (state().get_patch_name(), "Deep Kick");
}

TEST_F (Patches, LoadAndInitReportByLogAndErrorAndTheChooserStartsInTheLastFolder)
{
    const auto folder = files.getChildFile ("mine");
    const auto good = write_patch (folder.getChildFile ("Good.Kettrima"));
    const auto missing = folder.getChildFile ("Gone.Kettrima");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    editor->load_patch_with_chooser();
    EXPECT_EQ (last_request().kind, ChooserRequest::Kind::open_file);
    EXPECT_EQ (last_request().title, "Load Preset");
    EXPECT_EQ (last_request().initial, documents);
    EXPECT_EQ (last_request().patterns, "*.Kettrima");
    choosers->cancel();
    EXPECT_EQ (model().last_patch_dir, documents);

    editor->load_patch_with_chooser();
    choosers->answer (good);
    EXPECT_EQ (state().get_patch_name(), "Good");
    EXPECT_EQ (count_in_log ("Preset Good has been imported from " + good.getFullPathName()), 1);
    EXPECT_EQ (state().current_patch_file, good.getFullPathName());
    EXPECT_EQ (model().last_patch_dir, folder);

    editor->load_patch_with_chooser();
    EXPECT_EQ (last_request().initial, folder);
    choosers->answer (missing);
    EXPECT_EQ (error(), "Can't access file " + missing.getFullPathName());
    EXPECT_GE (count_in_log ("Can't access file " + missing.getFullPathName()), 1);
    EXPECT_EQ (state().current_patch_file, good.getFullPathName());

    // INIT loads the start-up patch and remembers nothing.
    make_factory_patches ({ "INIT.Kettrima" });
    editor->init_patch();
    EXPECT_EQ (state().get_patch_name(), "INIT");
    EXPECT_EQ (count_in_log ("Preset INIT has been imported from " + TheVST::get_inital_patch_file().getFullPathName()), 1);
    EXPECT_EQ (state().current_patch_file, good.getFullPathName());

    TheVST::get_inital_patch_file().deleteFile();
    editor->init_patch();
    EXPECT_EQ (error(), "Can't access file " + TheVST::get_inital_patch_file().getFullPathName());
}

TEST_F (Patches, SaveAsSuggestsAFreeNameAddsTheExtensionAndAsksBeforeReplacing)
{
    const auto folder = files.getChildFile ("saves");
    folder.createDirectory();
    model().last_patch_dir = folder;
    state().set_and_validate_patch_name ("Kick", false);

    const struct
    {
        const char* existing;
        const char* expected;
    } steps[] = { { nullptr, "Kick.Kettrima" }, { "Kick.Kettrima", "Kick(2).Kettrima" }, { "Kick(2).Kettrima", "Kick(3).Kettrima" } };
    for (const auto& step : steps)
    {
        if (step.existing != nullptr)
            write_patch (folder.getChildFile (step.existing));
        editor->save_patch_as_with_chooser();
        EXPECT_EQ (last_request().kind, ChooserRequest::Kind::save_file);
        EXPECT_EQ (last_request().title, "Save Patch Kick");
        EXPECT_EQ (last_request().initial, folder.getChildFile (step.expected));
        EXPECT_TRUE (last_request().warn_about_overwriting);
        choosers->cancel();
    }

    // Names ending in a number in parentheses count on; names stay inside the folder.
    write_patch (folder.getChildFile ("Hit(7).Kettrima"));
    EXPECT_EQ (VornUi::save_as_suggestion (folder, "Hit(7)"), folder.getChildFile ("Hit(8).Kettrima"));
    EXPECT_EQ (VornUi::save_as_suggestion (folder, "~x"), juce::File (folder.getFullPathName() + "/~x.Kettrima"));
    EXPECT_EQ (VornUi::save_as_suggestion (folder, "..").getParentDirectory(), folder);

    // The chosen name without the extension gets it; the state remembers no file.
    const auto remembered = state().current_patch_file;
    const auto elsewhere = files.getChildFile ("other");
    elsewhere.createDirectory();
    editor->save_patch_as_with_chooser();
    choosers->answer (elsewhere.getChildFile ("Boom"));
    const auto saved = elsewhere.getChildFile ("Boom.Kettrima");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_EQ (info(), "Current state has been exported as file '" + saved.getFullPathName() + "'");
    EXPECT_EQ (state().current_patch_file, remembered);
    EXPECT_EQ (model().last_patch_dir, elsewhere);

    // The extension leads to a file the chooser did not ask about: the dialog asks.
    const auto old_bytes = saved.loadFileAsString();
    change_gain (0.9f);
    editor->save_patch_as_with_chooser();
    choosers->answer (elsewhere.getChildFile ("Boom"));
    ASSERT_TRUE (dialog_shown());
    EXPECT_EQ (saved.loadFileAsString(), old_bytes);
    dialog()->on_overwrite();
    EXPECT_NE (saved.loadFileAsString(), old_bytes);
}

TEST_F (Patches, NextAndPreviousStepThroughTheRememberedPatchesFolder)
{
    make_factory_patches ({ "INIT.Kettrima", "Z Last.Kettrima" });
    const auto folder = files.getChildFile ("abc");
    for (const auto* name : { "a.Kettrima", "B.Kettrima", "c.Kettrima", "notes.txt" })
        write_patch (folder.getChildFile (name));

    // Nothing remembered: the step starts from the start-up patch.
    state().current_patch_file = {};
    editor->load_next_or_previous_patch (true);
    EXPECT_EQ (state().get_patch_name(), "Z Last");
    editor->load_next_or_previous_patch (true);
    EXPECT_EQ (state().get_patch_name(), "INIT");

    editor->load_patch_with_chooser();
    choosers->answer (folder.getChildFile ("B.Kettrima"));
    const struct
    {
        bool next;
        const char* expected;
    } steps[] = { { true, "c" }, { true, "a" }, { false, "c" }, { false, "B" }, { false, "a" } };
    for (const auto& step : steps)
    {
        editor->load_next_or_previous_patch (step.next);
        EXPECT_EQ (state().get_patch_name(), step.expected);
    }

    // SAVE AS and INIT leave the remembered patch: the next step goes on from a.
    model().last_patch_dir = files;
    editor->save_patch_as_with_chooser();
    choosers->answer (files.getChildFile ("elsewhere.Kettrima"));
    editor->init_patch();
    editor->load_next_or_previous_patch (true);
    EXPECT_EQ (state().get_patch_name(), "B");

    // The buttons step too.
    get<Layoutable> ("patch_next")->_observer._on_mouse_down.emit();
    EXPECT_EQ (state().get_patch_name(), "c");
    get<Layoutable> ("patch_prev")->_observer._on_mouse_down.emit();
    EXPECT_EQ (state().get_patch_name(), "B");
}

TEST_F (Patches, RevealItemsAndTheManualGoToTheDesktop)
{
    const auto menu = editor->make_patch_menu();
    action_at (menu, { "REVEAL USER PATCH DIR" })();
    action_at (menu, { "REVEAL RENDERED KICKS DIR" })();
    ASSERT_EQ (opener->calls.size(), 2u);
    EXPECT_EQ (opener->calls[0], "reveal " + user_dir().getFullPathName());
    EXPECT_EQ (opener->calls[1], "reveal " + TheVST::get_rendered_files_dir().getFullPathName());
    EXPECT_TRUE (TheVST::get_rendered_files_dir().isDirectory());

    static_dir().getChildFile ("Kettrima Handbuch.pdf").replaceWithText ("de");
    static_dir().getChildFile ("Kettrima Manual.pdf").replaceWithText ("en");
    const std::pair<const char*, const char*> cases[] = {
        { "de_DE.UTF-8", "Kettrima Handbuch.pdf" },
        { "DE", "Kettrima Handbuch.pdf" },
        { "en_US", "Kettrima Manual.pdf" },
        { "fr_FR@euro", "Kettrima Manual.pdf" },
    };
    for (const auto& [locale, manual] : cases)
    {
        SCOPED_TRACE (locale);
        ScopedEnvironment language;
        language.set ("LC_ALL", std::string (locale));
        opener->calls.clear();
        action_at (editor->make_patch_menu(), { "OPEN MANUAL" })();
        ASSERT_EQ (opener->calls.size(), 1u);
        EXPECT_EQ (opener->calls[0], "document " + static_dir().getChildFile (manual).getFullPathName());
    }

    // No manual: nothing is opened.
    static_dir().getChildFile ("Kettrima Manual.pdf").deleteFile();
    ScopedEnvironment language;
    language.set ("LC_ALL", std::string ("en_GB"));
    opener->calls.clear();
    editor->open_manual();
    EXPECT_TRUE (opener->calls.empty());
}

TEST_F (Patches, TheButtonsAndTheLogoActOnAnyPress)
{
    KETTRIMA_NEEDS_DISPLAY();
    state().set_and_validate_patch_name ("Pressed", false);
    publish_kick ({ 0.5f, -0.25f });
    TestWindow window (*editor, editor->getWidth(), editor->getHeight());
    auto centre_of = [this] (const juce::String& id) {
        auto* c = get<juce::Component> (id);
        return editor->getLocalArea (c, c->getLocalBounds()).getCentre().toFloat();
    };
    window.click (centre_of ("save_patch"));
    EXPECT_TRUE (user_patch ("Pressed").existsAsFile());

    window.click (centre_of ("vorn_logo"), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (drag->files.size(), 1u);
    EXPECT_EQ (drag->files[0], TheVST::get_rendered_files_dir().getChildFile ("Pressed_.wav"));
    EXPECT_EQ (drag->sources[0], get<juce::Component> ("vorn_logo"));

    // Any button opens the menu at the menu button.
    window.click (centre_of ("patch_burger"), juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (run_message_loop_until ([] { return patches_menu_window() != nullptr; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    run_message_loop_until ([] { return patches_menu_window() == nullptr; }, 2000);
}
} // namespace ormo::test
