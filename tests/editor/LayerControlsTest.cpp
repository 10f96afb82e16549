// The layer controls of the kick editor: the layer menu with its folder history, factory
// folders and packs, the file-name menu, next and previous, copies, drops and the file
// chooser, against fixture folders and a real kick instance.

#include "LayerEditorFixture.h"

#include "editor/WaveDisplay.h"
#include "foundation/ScopedEnvironment.h"
#include "kick/VornPack.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/V_Layout.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"

namespace ormo::test
{
namespace
{
/** The static data folder moved into the test's own folder, so that its "Samples" and
    "PACKS" hold only what a test puts there. */
struct LayerMenus : LayerEditorFixture
{
    // The environment change is made only after the base SetUp has succeeded, so a fixture that
    // already failed fatally is left as it is and the test stops at its first check.
    void SetUp() override
    {
        LayerEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The data home is pointed below the test's own files folder, and the env member holds the
        // change for as long as the fixture lives.
        env.set ("XDG_DATA_HOME", files.getChildFile ("data").getFullPathName().toStdString());
    }

    // The folder is asked for again on each call rather than kept, so every helper uses the folder
    // in effect at that moment.
    juce::File static_dir() { return TheVST::get_plugin_static_data_dir(); }

    /** Factory folders with one sample in each layer folder. */
    void make_factory (const std::vector<juce::String>& names)
    {
        // The whole Samples tree is deleted first, so each call replaces the factory set instead
        // of adding to it, and an empty list leaves no factory folders at all. For example,
        // {"Punch"} writes Samples/Punch/Transient/Punch Transient.wav, Samples/Punch/Body/Punch
        // Body.wav and Samples/Punch/Tail/Punch Tail.wav.
        static_dir().getChildFile ("Samples").deleteRecursively();
        for (const auto& name : names)
            for (const auto* sub : { "Transient", "Body", "Tail" })
                write_sample (static_dir().getChildFile ("Samples").getChildFile (name).getChildFile (sub).getChildFile (name + " " + sub + ".wav"));
    }

    /** Installed packs with the BODY folder of their samples. */
    void make_packs (const std::vector<juce::String>& names)
    {
        // PACKS is replaced as a whole too, and only a Body folder is written, so these packs hold
        // nothing for the transient or tail layer. For example, "Deep" gives
        // PACKS/Deep/Samples/Body/Deep - Body.wav.
        static_dir().getChildFile ("PACKS").deleteRecursively();
        for (const auto& name : names)
            write_sample (static_dir().getChildFile ("PACKS/" + name + "/Samples/Body/" + name + " - Body.wav"));
    }

    /** Remembered folders below the test's folder, newest first; "!" marks one that is gone. */
    void set_history (const std::vector<juce::String>& folders)
    {
        // The entries keep the order given and replace any stored history. The "!" is stripped
        // before the path is built, and no sample is written there, so the path is stored for a
        // folder that does not exist: "!gone/Missing" stores remembered/gone/Missing.
        juce::StringArray paths;
        for (auto folder : folders)
        {
            const bool gone = folder.startsWithChar ('!');
            const auto dir = files.getChildFile ("remembered").getChildFile (folder.trimCharactersAtStart ("!"));
            if (! gone)
                write_sample (dir.getChildFile ("a.wav"));
            paths.add (dir.getFullPathName());
        }
        // The stored setting is one string with one folder path per line.
        settings().setValue (ID::RECENTLY_USED_WAV_DIRS, paths.joinIntoString ("\n"));
    }

    ScopedEnvironment env;
};

// Hosts the editor in a real window so that clicks and key presses go through the framework's own
// menus and chooser window.
struct LayerMenusOnScreen : LayerEditorFixture
{
    void SetUp() override
    {
        LayerEditorFixture::SetUp();
        // Without a display no window is made and window stays null, so each test of this fixture
        // checks for a display before it touches window.
        if (HasFatalFailure() || ! has_display())
            return;
        // The window takes the editor's own size, so every control of the editor lies inside it.
        window = std::make_unique<TestWindow> (*editor, editor->getWidth(), editor->getHeight());
    }

    void TearDown() override
    {
        // Open menus are dismissed first, then the window is dropped, and only then does the base
        // fixture tear down, the reverse of the order in which they were set up.
        juce::PopupMenu::dismissAllActiveMenus();
        window.reset();
        LayerEditorFixture::TearDown();
    }

    // Gives the centre of the component in the editor's coordinates by mapping its local bounds
    // through the editor. The lookup is not checked for null, so the id must name an existing
    // component.
    juce::Point<float> centre_of (const juce::String& id)
    {
        auto* c = get<juce::Component> (id);
        return editor->getLocalArea (c, c->getLocalBounds()).getCentre().toFloat();
    }

    std::unique_ptr<TestWindow> window;
};

/** The framework's own chooser window while it is the modal component, else nothing. */
juce::FileChooserDialogBox* shown_chooser_window()
{
    // The cast gives null both when nothing is modal and when the modal component is of another
    // kind.
    return dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
}

// Searches depth first, testing each child before that child's own children, and returns the first
// match in child order, or null when the tree holds none.
template <typename Kind>
Kind* find_child (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Kind*> (child))
            return found;
        if (auto* found = find_child<Kind> (*child))
            return found;
    }
    return nullptr;
}

// Scans the desktop's top-level components and returns the first whose dynamic type name contains
// "MenuWindow". typeid names are implementation-defined, so the match relies on the class name
// showing in that text.
juce::Component* shown_menu_window()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;
    return nullptr;
}
} // namespace

// Each case builds its own factory folders, history and packs, then compares the whole menu text
// with expected. Items are joined by "|" and each separator shows as "---".
TEST_F (LayerMenus, ItemsFollowInTheirOrderWithFactoryFoldersHistoryAndPacks)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> factory;
        std::vector<juce::String> history;
        std::vector<juce::String> packs;
        int layer;
        const char* expected;
    };
    // The numbers are padded to two digits so that text order matches numeric order: Kit01 through
    // Kit11.
    std::vector<juce::String> eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.push_back (juce::String ("Kit") + juce::String (i).paddedLeft ('0', 2));

    // In the case of eleven factory folders, only Kit11 down to Kit02 are listed. Kit01, the
    // history and the reset item are all left out, even though a remembered folder exists.
    const Case cases[] = {
        { "nothing to offer", {}, {}, {}, 1, "OPEN FILE ... |INIT BODY" },
        { "factory folders only, last sorted first", { "Punch", "Deep" }, {}, {}, 0, "OPEN FILE ... |INIT TRANSIENT|---|PUNCH|DEEP" },
        { "remembered folders after the factory ones; a name once, a gone folder never",
          { "Punch", "Deep" },
          { "one/Kicks", "two/Kicks", "!gone/Missing", "three/Snares" },
          {},
          2,
          "OPEN FILE ... |INIT TAIL|---|RESET FOLDER HISTORY|---|PUNCH|DEEP|---|KICKS|SNARES" },
        { "one factory folder, one remembered", { "Punch" }, { "one/Kicks" }, {}, 1,
          "OPEN FILE ... |INIT BODY|---|RESET FOLDER HISTORY|---|PUNCH|---|KICKS" },
        { "eleven factory folders: the last ten in sorted order, last first, nothing else",
          eleven,
          { "one/Kicks" },
          {},
          1,
          "OPEN FILE ... |INIT BODY|---|KIT11|KIT10|KIT09|KIT08|KIT07|KIT06|KIT05|KIT04|KIT03|KIT02" },
        { "packs last, sorted, in capitals", {}, { "one/Kicks" }, { "Deep", "alpha" }, 1,
          "OPEN FILE ... |INIT BODY|---|RESET FOLDER HISTORY|---|KICKS|---|ALPHA|DEEP" },
        { "packs without any folder", {}, {}, { "Deep" }, 0, "OPEN FILE ... |INIT TRANSIENT|---|DEEP" },
    };
    // The helpers delete and rewrite their folders and overwrite the history, so no case sees what
    // an earlier case left behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        make_factory (c.factory);
        make_packs (c.packs);
        set_history (c.history);
        // The setting is read before the menu is built, so the final check shows that building the
        // menu does not store its filtered list, for example with the gone folder dropped.
        const auto setting = settings().getValue (ID::RECENTLY_USED_WAV_DIRS);

        // Burger ids count layers from one: layer 2 gives "wav_3_burger".
        const auto burger = "wav_" + juce::String (c.layer + 1) + "_burger";
        const auto menu = editor->make_wave_burger_menu (burger, layer_ptr (c.layer));
        EXPECT_EQ (texts (menu), c.expected);

        // Every item has to be a plain entry that is enabled, unticked and without a submenu.
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
        {
            EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
            EXPECT_FALSE (it.getItem().isTicked) << it.getItem().text;
            EXPECT_EQ (it.getItem().subMenu, nullptr) << it.getItem().text;
        }
        EXPECT_EQ (settings().getValue (ID::RECENTLY_USED_WAV_DIRS), setting) << "the list shown is not stored";
    }

    // Another button's menu has no INIT item.
    EXPECT_FALSE (texts (editor->make_wave_burger_menu ("patch_burger", layer_ptr (1))).contains ("INIT"));
}

// Each folder, factory and pack item has to load the first audio file of the menu's layer folder
// as one undo step, and put that file's folder at the front of the history.
TEST_F (LayerMenus, FolderFactoryAndPackItemsLoadTheFirstAudioFileOfTheLayer)
{
    make_factory ({ "Punch" });
    // "0 first.wav" comes before "Punch Body.wav" in name order, so the PUNCH item is expected to
    // load it.
    write_sample (static_dir().getChildFile ("Samples/Punch/Body/0 first.wav"));
    make_packs ({ "Deep", "Empty" });
    // The Empty pack keeps its folder but loses its Body folder, so it offers nothing to layer 1.
    static_dir().getChildFile ("PACKS/Empty/Samples/Body").deleteRecursively();
    set_history ({ "one/Kicks" });
    // "0.wav" sorts before the "a.wav" that set_history wrote, so KICKS is expected to pick it.
    write_sample (files.getChildFile ("remembered/one/Kicks/0.wav"));
    const auto menu = editor->make_wave_burger_menu ("wav_2_burger", layer_ptr (1));

    const struct
    {
        const char* item;
        juce::File expected;
    } cases[] = {
        { "PUNCH", static_dir().getChildFile ("Samples/Punch/Body/0 first.wav") },
        { "DEEP", static_dir().getChildFile ("PACKS/Deep/Samples/Body/Deep - Body.wav") },
        { "KICKS", files.getChildFile ("remembered/one/Kicks/0.wav") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        const auto steps = undo_steps();
        action_of (menu, c.item)();
        EXPECT_EQ (path_of (1), c.expected.getFullPathName());
        EXPECT_EQ (undo_steps(), steps + 1);
        // After PUNCH the front of the history is a folder inside the static data folder: factory
        // folders are remembered like any other folder.
        EXPECT_EQ (history()[0], c.expected.getParentDirectory().getFullPathName());
    }

    // A pack without that layer's folder changes nothing; choosing a folder item again loads again.
    const auto steps = undo_steps();
    action_of (menu, "EMPTY")();
    EXPECT_EQ (undo_steps(), steps);
    // KICKS loads the same file it loaded before and still counts as a new undo step.
    action_of (menu, "KICKS")();
    EXPECT_EQ (undo_steps(), steps + 1);

    action_of (menu, "RESET FOLDER HISTORY")();
    // The "unset" default proves that the key is still stored, now with an empty value.
    EXPECT_EQ (settings().getValue (ID::RECENTLY_USED_WAV_DIRS, "unset"), "");
}

// Runs against the content actually installed, not against fixture folders, so it uses the plain
// fixture without the redirected data folder.
TEST_F (LayerEditorFixture, FactoryItemsOfTheInstalledContentOpenTheKitsFolderOfTheirLayer)
{
    // The factory content as the build installs it: one folder per kit, one sub-folder per layer.
    const auto samples = TheVST::get_plugin_static_data_dir().getChildFile ("Samples");
    const auto kits = samples.findChildFiles (juce::File::findDirectories, false);
    // A single kit could not show that the item picks the right kit, so at least two are required.
    ASSERT_GE (kits.size(), 2);
    const char* const layer_folders[] = { "Transient", "Body", "Tail" };
    for (int layer_index = 0; layer_index < 3; ++layer_index)
    {
        const auto menu = editor->make_wave_burger_menu ("wav_" + juce::String (layer_index + 1) + "_burger", layer_ptr (layer_index));
        for (const auto& kit : kits)
        {
            SCOPED_TRACE (kit.getFileName() + " " + layer_folders[layer_index]);
            auto wavs = kit.getChildFile (layer_folders[layer_index]).findChildFiles (juce::File::findFiles, false, "*.wav");
            ASSERT_FALSE (wavs.isEmpty()) << "the kit holds samples of this layer";
            // The expected file is the case-insensitive first name among the layer folder's .wav
            // files.
            const auto first = *std::min_element (wavs.begin(), wavs.end(), [] (const juce::File& a, const juce::File& b) {
                return a.getFileName().compareIgnoreCase (b.getFileName()) < 0;
            });
            // The paths of all three layers are taken before the pick, so the loop after it can
            // show that only the menu's own layer changed.
            const juce::String before[] = { path_of (0), path_of (1), path_of (2) };
            const auto steps = undo_steps();
            // The item text is the kit folder's name in capitals.
            action_of (menu, kit.getFileName().toUpperCase())();
            EXPECT_EQ (path_of (layer_index), first.getFullPathName());
            EXPECT_EQ (undo_steps(), steps + 1) << "the item loads again even the sample it had";
            for (int other = 0; other < 3; ++other)
            {
                if (other == layer_index)
                    continue;
                EXPECT_EQ (path_of (other), before[other]) << other;
            }
        }
    }
}

TEST_F (LayerMenus, AnInstalledPackOffersItsSamplesOfTheMenusLayer)
{
    // With no factory folders the pack is the last group of the menu, which the endsWith check
    // relies on.
    make_factory ({});
    const auto tail = write_sample (files.getChildFile ("pack source/b tail.wav"));
    const auto also_tail = write_sample (files.getChildFile ("pack source/a tail.wav"));
    const auto body = write_sample (files.getChildFile ("pack source/body.wav"));
    // The archive is named Fresh_KettrimaPack.zip, and the test expects the pack to show as FRESH
    // and to be installed under the folder Fresh.
    const auto archive = files.getChildFile ("Fresh_KettrimaPack.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (tail, 0, "Samples/Tail/b tail.wav");
        builder.addFile (also_tail, 0, "Samples/Tail/a tail.wav");
        builder.addFile (body, 0, "Samples/Body/body.wav");
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    EXPECT_FALSE (texts (editor->make_wave_burger_menu ("wav_3_burger", layer_ptr (2))).contains ("FRESH"));
    // An empty string is what the test takes as a successful install.
    ASSERT_EQ (VornPack::install_pack (archive), "");

    const auto pack_samples = VornPack::get_packs_dir().getChildFile ("Fresh/Samples");
    const struct
    {
        int layer;
        juce::String expected;
    } cases[] = {
        { 2, pack_samples.getChildFile ("Tail/a tail.wav").getFullPathName() },
        { 1, pack_samples.getChildFile ("Body/body.wav").getFullPathName() },
        { 0, path_of (0) }, // the pack has no TRANSIENT folder: nothing changes
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.layer);
        const auto menu = editor->make_wave_burger_menu ("wav_" + juce::String (c.layer + 1) + "_burger", layer_ptr (c.layer));
        EXPECT_TRUE (texts (menu).endsWith ("---|FRESH")) << texts (menu);
        action_of (menu, "FRESH")();
        EXPECT_EQ (path_of (c.layer), c.expected);
    }
}

// Eleven folders are loaded one after another, and the history is expected to keep the ten newest,
// newest first.
TEST_F (LayerEditorFixture, HistoryKeepsTheTenNewestFoldersNewestFirst)
{
    juce::StringArray expected;
    for (int i = 0; i < 11; ++i)
    {
        const auto folder = files.getChildFile ("folder " + juce::String (i));
        load (0, write_sample (folder.getChildFile ("k.wav")));
        // Inserting at the front mirrors the newest-first order. Removing index 10 then drops
        // "folder 0", the oldest, so the list runs from folder 10 down to folder 1.
        expected.insert (0, folder.getFullPathName());
    }
    expected.removeRange (10, 1);
    EXPECT_EQ (history(), expected);

    // A folder used again moves to the front, once.
    load (0, files.getChildFile ("folder 4/k.wav"));
    // Folder 4 is taken out and put back in front, so the list stays ten long with no duplicate.
    expected.removeString (files.getChildFile ("folder 4").getFullPathName());
    expected.insert (0, files.getChildFile ("folder 4").getFullPathName());
    EXPECT_EQ (history(), expected);

    // A folder without audio files is not remembered: the sample came from a file of another kind.
    const auto odd = files.getChildFile ("odd/k.bwf");
    odd.getParentDirectory().createDirectory();
    // The file holds WAV data under a .bwf name, so it loads while its folder holds no file
    // counted as audio.
    ASSERT_TRUE (write_sample (files.getChildFile ("tmp.wav")).moveFileTo (odd));
    load (0, odd);
    ASSERT_EQ (path_of (0), odd.getFullPathName());
    EXPECT_EQ (history(), expected);
}

TEST_F (LayerEditorFixture, OpeningTheEditorShowsTheNamesAndPutsTailsFolderFirst)
{
    const char* const folders[] = { "trans", "body", "tail" };
    for (int i = 0; i < 3; ++i)
        load (i, write_sample (files.getChildFile (folders[i]).getChildFile (juce::String ("kick ") + folders[i] + ".wav")));
    // The history is emptied so that only the opening of the editor fills it.
    settings().setValue (ID::RECENTLY_USED_WAV_DIRS, juce::String());

    open_editor();
    const auto h = history();
    ASSERT_GE (h.size(), 3);
    // The history runs in the reverse order of the layers: h[0] is the tail folder, h[1] the body
    // folder and h[2] the trans folder.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (h[i], files.getChildFile (folders[2 - i]).getFullPathName());
    for (int i = 0; i < 3; ++i)
    {
        auto* label = get<TextLabel> ("wave_" + juce::String (i + 1) + "_src");
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->text, juce::String ("kick ") + folders[i]);
        EXPECT_EQ (label->text_clr.get_name(), "text_normal");
    }

    // A deleted file greys its label at the next change of its layer; a bare name shows as it is.
    files.getChildFile ("body/kick body.wav").deleteFile();
    // The file is deleted before the change, so the label has to notice its absence at this change
    // and not earlier.
    layer (1)._set_new_wave ("kick body", nullptr, true);
    auto* body = get<TextLabel> ("wave_2_src");
    EXPECT_EQ (body->text, "kick body");
    EXPECT_EQ (body->text_clr.get_name(), "shade4");
}

TEST_F (LayerEditorFixture, NextAndPreviousStepThroughTheFolderAndWrap)
{
    // notes.txt is never stepped to. Sorted without regard to case, the order is a, B, c.
    for (const auto* name : { "a.wav", "B.wav", "c.wav", "notes.txt" })
        write_sample (files.getChildFile ("abc").getChildFile (name));
    const auto single = write_sample (files.getChildFile ("single/only.wav"));
    const auto abc = [&] (const char* name) { return files.getChildFile ("abc").getChildFile (name).getFullPathName(); };
    // odd.bwf is in the folder but is not among the files stepped through. Starting from it, both
    // directions land on the first audio file.
    ASSERT_TRUE (write_sample (files.getChildFile ("odd.wav")).moveFileTo (files.getChildFile ("abc/odd.bwf")));
    // This path differs from the real file only in letter case. The step loads the path as the
    // folder lists it, and counts as an undo step because the stored text changes.
    const auto single_in_capitals = single.getParentDirectory().getFullPathName() + "/ONLY.WAV";

    const struct
    {
        const char* what;
        juce::String from;
        bool forwards;
        juce::String expected;
    } cases[] = {
        { "next", abc ("a.wav"), true, abc ("B.wav") },
        { "next wraps", abc ("c.wav"), true, abc ("a.wav") },
        { "previous wraps", abc ("a.wav"), false, abc ("c.wav") },
        { "previous", abc ("c.wav"), false, abc ("B.wav") },
        { "a single file stays", single.getFullPathName(), true, single.getFullPathName() },
        { "a single file stays backwards", single.getFullPathName(), false, single.getFullPathName() },
        { "a bare name stays", "only", true, "only" },
        { "a file of another kind: the first audio file", abc ("odd.bwf"), true, abc ("a.wav") },
        { "a file of another kind backwards: the first audio file too", abc ("odd.bwf"), false, abc ("a.wav") },
        { "a single file stored in other capitals: the listed path loads", single_in_capitals, true, single.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case sets the starting path directly, so the case does not depend on the one before
        // it.
        layer (2)._set_new_wave (c.from, nullptr, true);
        ASSERT_EQ (path_of (2), c.from);
        const auto steps = undo_steps();
        if (c.forwards)
            editor->on_next_wave_clicked (layer_ptr (2));
        else
            editor->on_prev_wave_clicked (layer_ptr (2));
        EXPECT_EQ (path_of (2), c.expected);
        // An undo step is expected only when the path text changes: a single file or a bare name
        // gives 0, while the capitals case gives 1.
        EXPECT_EQ (undo_steps(), steps + (c.expected == c.from ? 0 : 1));
    }

    // Through the buttons.
    layer (0)._set_new_wave (abc ("a.wav"), nullptr, true);
    // Through the buttons: next takes a to B, then previous twice goes B to a to c.
    get<Layoutable> ("wav_1_next")->_observer._on_mouse_down.emit();
    EXPECT_EQ (path_of (0), abc ("B.wav"));
    get<Layoutable> ("wav_1_prev")->_observer._on_mouse_down.emit();
    get<Layoutable> ("wav_1_prev")->_observer._on_mouse_down.emit();
    EXPECT_EQ (path_of (0), abc ("c.wav"));
}

TEST_F (LayerEditorFixture, FileNameMenuOffersTheFolderAndPicksAnotherFile)
{
    // Written in the order b, a, a.aif, notes.txt so that the expected menu order cannot come from
    // creation order.
    for (const auto* name : { "b.wav", "a.wav", "a.aif", "notes.txt" })
        write_sample (files.getChildFile ("menu").getChildFile (name));
    load (1, files.getChildFile ("menu/b.wav"));

    const auto menu = editor->make_wave_label_menu (layer_ptr (1));
    // The menu drops extensions and leaves out notes.txt, so a.aif and a.wav both show as "a".
    // Action 0 loads a.aif below, which puts it before a.wav.
    EXPECT_EQ (texts (menu), "a|a|b");
    juce::Array<int> ids;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        ids.add (it.getItem().itemID);
        // No item is ticked, not even b, the current file.
        EXPECT_FALSE (it.getItem().isTicked);
    }
    // Item ids run from 1 in menu order.
    EXPECT_EQ (ids, juce::Array<int> ({ 1, 2, 3 }));

    // The current file changes nothing; another one is one undo step.
    const auto steps = undo_steps();
    juce::PopupMenu::MenuItemIterator pick (menu);
    std::vector<std::function<void()>> actions;
    while (pick.next())
        actions.push_back (pick.getItem().action);
    // actions[2] is b, the file already loaded, so no undo step is expected.
    actions[2]();
    EXPECT_EQ (undo_steps(), steps);
    actions[0]();
    EXPECT_EQ (path_of (1), files.getChildFile ("menu/a.aif").getFullPathName());
    EXPECT_EQ (undo_steps(), steps + 1);

    // A bare name has no folder to offer.
    layer (1)._set_new_wave ("b", nullptr, true);
    EXPECT_EQ (editor->make_wave_label_menu (layer_ptr (1)).getNumItems(), 0);
}

TEST_F (LayerEditorFixture, InitBodyPutsItsFourValuesBackInOneUndoStep)
{
    // The four body controls INIT BODY has to restore. The layer 3 gain and the layer 2 solo set
    // below have to stay as they are.
    const juce::StringArray body { "wave_2_gain", "wave_2_offset", "wave_2_phase", "wave_2_pitch" };
    for (const auto& id : body)
        value (id).set_value_01_wo_um (0.9f);
    value ("wave_3_gain").set_value_01_wo_um (0.9f);
    value ("wave_2_solo").set_value_01_wo_um (1.0f);
    const auto sample = path_of (1);
    const auto steps = undo_steps();

    // The four values go back to their defaults in one step named "Init Body", and the sample is
    // kept.
    action_of (editor->make_wave_burger_menu ("wav_2_burger", layer_ptr (1)), "INIT BODY")();
    for (const auto& id : body)
        EXPECT_FLOAT_EQ (value (id).get_value_01(), value (id).get_default_value_01()) << id;
    EXPECT_FLOAT_EQ (value ("wave_3_gain").get_value_01(), 0.9f);
    EXPECT_FLOAT_EQ (value ("wave_2_solo").get_value_01(), 1.0f);
    EXPECT_EQ (path_of (1), sample);
    EXPECT_EQ (undo_steps(), steps + 1);
    EXPECT_EQ (undo().getUndoDescription(), "Init Body");

    // One undo brings back all four values. The comparison allows a small tolerance instead of
    // exact equality.
    undo().undo();
    for (const auto& id : body)
        EXPECT_NEAR (value (id).get_value_01(), 0.9f, 1.0e-5f) << id;
}

TEST_F (LayerEditorFixture, SectionsTakeAnyExistingFileButArchivesAndFolders)
{
    auto* section = get<FileDropLayout<V_Layout>> ("wave_2_layout");
    ASSERT_NE (section, nullptr);
    const auto sample = write_sample (files.getChildFile ("drop/k.wav"));
    const auto other = write_sample (files.getChildFile ("drop/other.wav"));
    const auto text = files.getChildFile ("drop/notes.txt");
    text.replaceWithText ("no audio");
    // Three letter-case forms of the .zip extension, each a small text file, so all three cases
    // have to be turned down whatever their case.
    for (const auto* archive : { "p.zip", "p.ZIP", "p.Zip" })
        files.getChildFile ("drop").getChildFile (archive).replaceWithText ("PK");

    // Turned down: an empty list, an empty path, a missing file, a folder, archives and a relative
    // name. The text file is accepted because it exists, and the last case is accepted because its
    // first file is the sample.
    const std::pair<juce::StringArray, bool> cases[] = {
        { {}, false },
        { { "" }, false },
        { { files.getChildFile ("drop/missing.wav").getFullPathName() }, false },
        { { files.getChildFile ("drop").getFullPathName() }, false },
        { { files.getChildFile ("drop/p.zip").getFullPathName() }, false },
        { { files.getChildFile ("drop/p.ZIP").getFullPathName() }, false },
        { { files.getChildFile ("drop/p.Zip").getFullPathName() }, false },
        { { "k.wav" }, false },
        { { text.getFullPathName() }, true },
        { { sample.getFullPathName(), files.getChildFile ("drop/p.zip").getFullPathName() }, true },
    };
    for (const auto& [dragged, accepted] : cases)
    {
        SCOPED_TRACE (dragged.joinIntoString (","));
        EXPECT_EQ (section->isInterestedInFileDrag (dragged), accepted);
        // The drop zone shows exactly when the drag is of interest. The exit after each case hides
        // it again before the next case.
        section->fileDragEnter (dragged, 1, 1);
        EXPECT_EQ (section->is_drop_zone_shown(), accepted);
        section->fileDragExit (dragged);
    }

    // Only the first file counts; one that does not decode changes nothing.
    section->filesDropped ({ sample.getFullPathName(), other.getFullPathName() }, 1, 1);
    EXPECT_EQ (path_of (1), sample.getFullPathName());
    const auto steps = undo_steps();
    // The text file is accepted while dragged, but it does not decode, so the drop leaves both the
    // path and the undo count alone.
    section->filesDropped ({ text.getFullPathName() }, 1, 1);
    EXPECT_EQ (path_of (1), sample.getFullPathName());
    EXPECT_EQ (undo_steps(), steps);

    // On the wave display the layer comes with the drop.
    auto* display = get<WaveDisplay> ("wave_display");
    ASSERT_NE (display, nullptr);
    // The second argument chooses the layer: 2 loads into the layer read by path_of (2).
    display->files_dropped.emit ({ other.getFullPathName() }, 2);
    EXPECT_EQ (path_of (2), other.getFullPathName());
    const auto tail_steps = undo_steps();
    // None of these loads: 3 is past layer index 2, a folder is no audio file, and an empty list
    // holds no file.
    display->files_dropped.emit ({ sample.getFullPathName() }, 3);
    display->files_dropped.emit ({ files.getChildFile ("drop").getFullPathName() }, 0);
    display->files_dropped.emit ({}, 0);
    EXPECT_EQ (undo_steps(), tail_steps);
}

TEST_F (LayerEditorFixture, CopyButtonsHandTheSourcePathToTheNeighbour)
{
    const juce::File samples[] = { write_sample (files.getChildFile ("copy/t.wav")), write_sample (files.getChildFile ("copy/b.wav")),
                                   write_sample (files.getChildFile ("copy/l.wav")) };
    const struct
    {
        const char* id;
        int from;
        int to;
    } cases[] = { { "wave1_wave2", 0, 1 }, { "wave2_wave1", 1, 0 }, { "wave2_wave3", 1, 2 }, { "wave3_wave2", 2, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // All three layers are reloaded for each case, so every copy starts from the same three
        // samples.
        for (int i = 0; i < 3; ++i)
            load (i, samples[i]);
        auto* button = get<TextActionButton> (c.id);
        ASSERT_NE (button, nullptr);
        button->_observer._on_mouse_down.emit();
        EXPECT_EQ (path_of (c.to), samples[c.from].getFullPathName());
        for (int i = 0; i < 3; ++i)
        {
            if (i == c.to)
                continue;
            EXPECT_EQ (path_of (i), samples[i].getFullPathName()) << i;
        }
    }

    // A source that is only a name, or whose file went, copies nothing.
    layer (0)._set_new_wave ("t", nullptr, true);
    const auto steps = undo_steps();
    get<TextActionButton> ("wave1_wave2")->_observer._on_mouse_down.emit();
    samples[2].deleteFile();
    get<TextActionButton> ("wave3_wave2")->_observer._on_mouse_down.emit();
    // Layer 2 still holds l.wav from the last case. After l.wav is deleted, wave3_wave2 copies
    // nothing, and neither button adds an undo step.
    EXPECT_EQ (path_of (1), samples[2].getFullPathName());
    EXPECT_EQ (undo_steps(), steps);
}

TEST_F (LayerEditorFixture, OpenFileAsksForOneAudioFileAndACancelChangesNothing)
{
    // A reference is kept before ownership moves into the editor, so the test can still read the
    // requests and answer them.
    auto recording = std::make_unique<RecordingChooserDialogs>();
    auto& chooser = *recording;
    editor->choosers = std::move (recording);
    const auto current = write_sample (files.getChildFile ("open/current.wav"));
    // The name carries an inner ".flac" but ends in .wav.
    const auto other = write_sample (files.getChildFile ("open/other.flac.wav"));
    load (0, current);
    // The item text ends in a space, and the lookup has to match it exactly.
    const auto open = action_of (editor->make_wave_burger_menu ("wav_1_burger", layer_ptr (0)), "OPEN FILE ... ");

    open();
    ASSERT_EQ (chooser.requests.size(), 1u);
    const auto& request = chooser.requests[0];
    EXPECT_EQ (request.kind, ChooserRequest::Kind::open_file);
    EXPECT_EQ (request.title, "Open Audio File");
    // The chooser starts at the current file itself.
    EXPECT_EQ (request.initial, current);
    EXPECT_EQ (request.patterns, "*.wav;*.aiff;*.aif;*.flac;*.ogg;*.mp3");

    const auto steps = undo_steps();
    // None of these answers loads anything: a cancel as an empty File, the file already loaded, a
    // folder, and a file that does not exist.
    const std::pair<const char*, juce::File> unchanged[] = {
        { "cancelled", juce::File() },
        { "the same file", current },
        { "a folder", files.getChildFile ("open") },
        { "a file that is gone", files.getChildFile ("open/gone.wav") },
    };
    for (const auto& [what, answer] : unchanged)
    {
        SCOPED_TRACE (what);
        open();
        // Each open has to show the chooser again, so every answer goes to a fresh request.
        ASSERT_TRUE (chooser.is_showing());
        chooser.answer (answer);
        EXPECT_EQ (path_of (0), current.getFullPathName());
        EXPECT_EQ (undo_steps(), steps);
    }
    open();
    chooser.answer (other);
    EXPECT_EQ (path_of (0), other.getFullPathName());
    EXPECT_EQ (undo_steps(), steps + 1);

    // A bare name gives the chooser no start.
    layer (0)._set_new_wave ("kick", nullptr, true);
    open();
    EXPECT_EQ (chooser.requests.back().initial, juce::File());
    // The pending request is cancelled so that no open chooser is left behind when the test ends.
    chooser.cancel();
}

TEST_F (LayerMenusOnScreen, TheLayerMenuOpensAtItsButtonAndAPickRunsItsItem)
{
    // Skips the test when there is no display, before window is used, since SetUp made no window
    // then.
    KETTRIMA_NEEDS_DISPLAY();
    value ("wave_2_gain").set_value_01_wo_um (0.9f);
    window->click (centre_of ("wav_2_burger"));
    ASSERT_TRUE (run_message_loop_until ([] { return shown_menu_window() != nullptr; }, 2000));
    auto* menu = shown_menu_window();
    auto* button = get<juce::Component> ("wav_2_burger");
    // The menu has to open within 40 pixels of its button, measured horizontally.
    EXPECT_NEAR (menu->getScreenX(), button->getScreenX(), 40) << "at its button";

    // Down to the first item, down to INIT BODY, return.
    auto* peer = menu->getPeer();
    ASSERT_NE (peer, nullptr);
    // The first press moves to OPEN FILE and the second to INIT BODY, following the item order
    // checked in the first test.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    // The pick runs through the message loop, so the test waits for the gain to change instead of
    // checking at once.
    ASSERT_TRUE (run_message_loop_until ([&] { return value ("wave_2_gain").get_value_01() != 0.9f; }, 2000));
    EXPECT_FLOAT_EQ (value ("wave_2_gain").get_value_01(), value ("wave_2_gain").get_default_value_01());
    EXPECT_EQ (undo().getUndoDescription(), "Init Body");
    EXPECT_TRUE (run_message_loop_until ([] { return shown_menu_window() == nullptr; }, 2000));

    // Closing the editor with the menu open dismisses it without an action.
    window->click (centre_of ("wav_2_burger"));
    ASSERT_TRUE (run_message_loop_until ([] { return shown_menu_window() != nullptr; }, 2000));
    const auto steps = undo_steps();
    // The window goes before the editor closes, and the open menu has to disappear without running
    // an item.
    window.reset();
    close_editor();
    EXPECT_TRUE (run_message_loop_until ([] { return shown_menu_window() == nullptr; }, 2000));
    EXPECT_EQ (undo_steps(), steps);
}
TEST_F (LayerMenusOnScreen, APressOnEachFileNameOpensItsLayersFileMenuAtTheLabel)
{
    KETTRIMA_NEEDS_DISPLAY();
    // Each layer plays "b" of a folder of its own, which also holds "a".
    const auto in_folder = [this] (int layer, const char* name) {
        return files.getChildFile ("layer " + juce::String (layer + 1)).getChildFile (juce::String (name) + ".wav");
    };
    for (int i = 0; i < 3; ++i)
    {
        write_sample (in_folder (i, "a"));
        load (i, write_sample (in_folder (i, "b")));
    }

    const struct
    {
        const char* label;
        int layer;
    } labels[] = { { "wave_1_src", 0 }, { "wave_2_src", 1 }, { "wave_3_src", 2 } };
    for (const auto& l : labels)
    {
        SCOPED_TRACE (l.label);
        window->click (centre_of (l.label));
        ASSERT_TRUE (run_message_loop_until ([] { return shown_menu_window() != nullptr; }, 2000));
        const auto menu = shown_menu_window()->getScreenBounds();
        const auto label = get<juce::Component> (l.label)->getScreenBounds();
        EXPECT_NEAR (menu.getX(), label.getX(), 40) << "at its label";
        // The menu may open just below or just above the label, within 8 pixels either way.
        EXPECT_TRUE (std::abs (menu.getY() - label.getBottom()) <= 8 || std::abs (menu.getBottom() - label.getY()) <= 8)
            << "just below or above the label: menu " << menu.toString() << ", label " << label.toString();

        // The first item, "a", of the folder of this label's layer.
        auto* peer = shown_menu_window()->getPeer();
        ASSERT_NE (peer, nullptr);
        // One press down selects "a", the first name of the folder.
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
        peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (run_message_loop_until ([&] { return path_of (l.layer) != in_folder (l.layer, "b").getFullPathName(); }, 2000));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (path_of (i), in_folder (i, i == l.layer ? "a" : "b").getFullPathName()) << "layer " << i + 1;
        EXPECT_TRUE (run_message_loop_until ([] { return shown_menu_window() == nullptr; }, 2000));
        // b is loaded back, so the next label starts from the same state as this one.
        load (l.layer, in_folder (l.layer, "b"));
    }
}

TEST_F (LayerMenusOnScreen, OpenFileThroughTheFrameworksChooserWindow)
{
    KETTRIMA_NEEDS_DISPLAY();
    // When the platform has its own chooser, the framework's window never appears, so there would
    // be nothing to drive.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own chooser is installed: the framework's window is not used";
    const auto current = write_sample (files.getChildFile ("open/current.wav"));
    const auto other = write_sample (files.getChildFile ("open/other.wav"));
    load (0, current);
    const auto open = action_of (editor->make_wave_burger_menu ("wav_1_burger", layer_ptr (0)), "OPEN FILE ... ");

    const struct
    {
        const char* what;
        // A null entry types nothing, so the start file stays in the name box.
        const char* typed; // nothing typed: the start file stays in the name box
        // Passed to exitModalState: 0 cancels and 1 confirms.
        int modal_result;
        juce::File expected;
        int new_steps;
    } cases[] = {
        { "another file typed, then cancelled", "other.wav", 0, current, 0 },
        { "the start file confirmed", nullptr, 1, current, 0 },
        { "a file that is not there confirmed", "gone.wav", 1, current, 0 },
        { "another file typed and confirmed", "other.wav", 1, other, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Layer 0 is reset to the current file before each case, so every case opens from the same
        // folder.
        load (0, current);
        const auto steps = undo_steps();
        open();
        auto* dialog = shown_chooser_window();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), "Open Audio File");
        auto* browser = find_child<juce::FileBrowserComponent> (*dialog);
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot(), current.getParentDirectory()) << "it starts in the sample's folder";
        if (c.typed != nullptr)
            browser->setFileName (c.typed);
        // Opening returns at once, and nothing changes until the dialog ends.
        EXPECT_EQ (path_of (0), current.getFullPathName()) << "nothing waits for the user";

        dialog->exitModalState (c.modal_result);
        // The result is handled through the message loop, so the test waits until the chooser no
        // longer reports itself as showing.
        ASSERT_TRUE (run_message_loop_until ([this] { return ! editor->choosers->is_showing(); }));
        EXPECT_EQ (path_of (0), c.expected.getFullPathName());
        EXPECT_EQ (undo_steps(), steps + c.new_steps);
        // The loop runs a little longer to show that no dialog comes back after it closed.
        run_message_loop_for (50);
        EXPECT_EQ (shown_chooser_window(), nullptr);
    }

    // The editor closed while its chooser shows: the window goes and nothing changes.
    load (0, current);
    const auto steps = undo_steps();
    open();
    ASSERT_NE (shown_chooser_window(), nullptr);
    // The window goes before the editor closes, and the chooser window then has to disappear
    // without loading anything or adding an undo step.
    window.reset();
    close_editor();
    EXPECT_TRUE (run_message_loop_until ([] { return shown_chooser_window() == nullptr; }, 2000));
    EXPECT_EQ (undo_steps(), steps);
    EXPECT_EQ (path_of (0), current.getFullPathName());
}
} // namespace ormo::test
