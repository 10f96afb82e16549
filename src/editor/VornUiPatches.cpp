/*
 * Handles the patch name field, the patch burger menu, and stepping through, loading and saving
 * patch files. Saving by name writes into the user patch folder; before replacing a file it asks
 * through a FileExistsDialog that is made once and shared. Save As and Load use choosers that
 * start in _model->last_patch_dir and update it afterwards. The burger menu lists actions, then
 * pack, factory and user patch folders as submenus, each entry loading its file into the_state.
 * Every deferred callback checks a SafePointer to the editor first.
 */
#include "editor/VornUi.h"

#include "editor/Manual.h"
#include "foundation/FileHelper.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornPack.h"
#include "kick/VornProcessor.h"
#include "state/TheState.h"
#include "widgets/FileExistsDialog.h"
#include "widgets/TextLabel.h"

namespace ormo
{
namespace
{
/** Adds separators only between items: never first, never two in a row, never last. */
struct PatchMenu
{
    void separator() { _separator_due = menu.getNumItems() > 0; }

    void item (const juce::String& text, std::function<void()> action)
    {
        _separator_before_next();
        menu.addItem (text, std::move (action));
    }

    /** A submenu only when it holds an item. */
    void submenu (const juce::String& title, const juce::PopupMenu& sub)
    {
        // A skipped empty submenu leaves any pending separator waiting for the next real entry.
        if (sub.getNumItems() == 0)
            return;
        _separator_before_next();
        menu.addSubMenu (title, sub);
    }

    juce::PopupMenu menu;

private:
    void _separator_before_next()
    {
        if (std::exchange (_separator_due, false))
            menu.addSeparator();
    }

    bool _separator_due = false;
};

/** The user patch file of a name: the name with the patch extension appended (a dot
    in the name stays part of it), inside the folder or no file at all. */
juce::File user_patch_file_of (const juce::String& patch_name)
{
    return FileHelper::child_inside (TheVST::get_user_presets_dir(), patch_name + TheVST::_preset_suffix);
}

bool has_patch_extension (const juce::File& file)
{
    // The suffix test ignores case.
    return file.getFileName().endsWithIgnoreCase (TheVST::_preset_suffix);
}
} // namespace

void VornUi::_bind_patches()
{
    auto& state = *_model->the_state;
    if (auto* name = _uikit.get_as<TextLabel> ("patch_name"))
    {
        name->set_text (state.get_patch_name());
        // The field limits its own input to patch_name_max_length characters drawn from
        // patch_name_chars.
        name->max_len = (float) patch_name_max_length;
        name->allowed_chars = patch_name_chars;
        // The field is looked up again on each name change, so a missing component is simply
        // skipped.
        state._on_patch_name_change.connect (this, [this] {
            if (auto* field = _uikit.get_as<TextLabel> ("patch_name"))
                field->set_text (_model->the_state->get_patch_name());
        });
        name->on_text_edited.connect (this, [this] (juce::String text) {
            // Editing the name validates it into the state and then saves under the new name at
            // once, asking first if that file already exists.
            _model->the_state->set_and_validate_patch_name (text, true);
            _on_save();
        });
    }

    if (auto* burger = _uikit.get_as<Layoutable> ("patch_burger"))
        burger->_observer._on_mouse_down.connect (this, [this] { on_patch_burger_clicked(); });
    if (auto* prev = _uikit.get_as<Layoutable> ("patch_prev"))
        prev->_observer._on_mouse_down.connect (this, [this] { load_next_or_previous_patch (false); });
    if (auto* next = _uikit.get_as<Layoutable> ("patch_next"))
        next->_observer._on_mouse_down.connect (this, [this] { load_next_or_previous_patch (true); });
    if (auto* save = _uikit.get_as<Layoutable> ("save_patch"))
        save->_observer._on_mouse_down.connect (this, [this] { _on_save(); });
}

void VornUi::_on_save()
{
    auto& state = *_model->the_state;
    const auto file = user_patch_file_of (state.get_patch_name());
    if (file.getFullPathName().isEmpty())
    {
        log_error ("can't save the patch '" + state.get_patch_name() + "' - its name gives no file in the user patch folder");
        return;
    }
    // A file that does not exist yet is written without asking.
    if (! file.exists())
    {
        state.save_state_as_file (file, false, true);
        return;
    }
    // A folder bearing the patch file's name stops the save without a message.
    if (file.isDirectory())
        return;

    // The dialog is made once and reused. Its callback may run after the editor is gone, hence the
    // check.
    if (_file_exists_dialog == nullptr)
        _file_exists_dialog = std::make_shared<FileExistsDialog> (this);
    juce::Component::SafePointer<VornUi> editor (this);
    _file_exists_dialog->show (file, [editor] (const juce::File& chosen) {
        if (editor != nullptr)
            editor->_model->the_state->save_state_as_file (chosen, false, true);
    });
}

void VornUi::load_next_or_previous_patch (bool next)
{
    // Only a remembered file with exactly the patch extension is a place to step from.
    const juce::String remembered = _model->the_state->current_patch_file;
    // The extension compare is exact and case-sensitive; a relative path or another extension
    // falls back to the initial patch file as the starting point.
    const bool usable = juce::File::isAbsolutePath (remembered) && juce::File (remembered).getFileExtension() == TheVST::_preset_suffix;
    const auto start = usable ? remembered : TheVST::get_inital_patch_file().getFullPathName();

    const juce::StringArray extensions { TheVST::_preset_suffix };
    // FileHelper returns the neighbouring patch file; an empty or relative result loads nothing.
    const auto target = next ? FileHelper::find_next_file (start, extensions) : FileHelper::find_prev_file (start, extensions);
    if (target.isEmpty() || ! juce::File::isAbsolutePath (target))
        return;
    const juce::File file (target);
    if (file.existsAsFile())
        _model->the_state->set_plugin_state_from_file (file, true, true, {});
}

juce::PopupMenu VornUi::create_patch_submenu_for_dir (juce::File dir)
{
    juce::PopupMenu menu;
    juce::Component::SafePointer<VornUi> editor (this);
    // Files are filtered by TheVST::_preset_suffix. Each item shows the name without extension and
    // loads that file when chosen.
    const auto files = FileHelper::filter_with_wildcards (FileHelper::find_child_files (dir, false, true), { TheVST::_preset_suffix });
    for (const auto& file : files)
    {
        menu.addItem (file.getFileNameWithoutExtension(), [editor, file] {
            if (editor != nullptr)
                editor->_model->the_state->set_plugin_state_from_file (file, true, true, {});
        });
    }
    return menu;
}

juce::PopupMenu VornUi::make_patch_menu()
{
    PatchMenu menu;
    juce::Component::SafePointer<VornUi> editor (this);
    // Turns a member function into a menu action that runs only while the editor still exists.
    const auto run = [editor] (void (VornUi::*action)()) {
        return [editor, action] {
            if (editor != nullptr)
                (editor.getComponent()->*action)();
        };
    };

    menu.item ("SAVE", run (&VornUi::_on_save));
    menu.item ("LOAD PATCH ...", run (&VornUi::load_patch_with_chooser));
    menu.item ("SAVE PATCH AS ...", run (&VornUi::save_patch_as_with_chooser));
    menu.separator();
    menu.item ("INIT PATCH", run (&VornUi::init_patch));
    menu.separator();
    menu.item ("REVEAL USER PATCH DIR", [editor] {
        if (editor != nullptr)
            editor->opener->reveal (TheVST::get_user_presets_dir());
    });
    menu.item ("REVEAL RENDERED KICKS DIR", [editor] {
        if (editor != nullptr)
            editor->opener->reveal (TheVST::get_rendered_files_dir());
    });
    menu.item ("OPEN MANUAL", run (&VornUi::open_manual));
    menu.separator();

    // Packs are looked up once per menu build. The reveal item and the separator before the pack
    // submenus appear only when a pack is installed.
    const auto packs = VornPack::get_all_packs();
    if (! packs.isEmpty())
        menu.item ("REVEAL PACKS DIR", run (&VornUi::reveal_packs_dir));
    menu.item ("INSTALL PACK ...", run (&VornUi::install_pack_with_chooser));
    menu.item ("CREATE PACK ...", run (&VornUi::create_pack_with_chooser));
    if (! packs.isEmpty())
        menu.separator();
    // Each pack contributes its "Patches" folder, which is left out when it is empty.
    for (const auto& pack : packs)
        menu.submenu (pack.name.toUpperCase(), create_patch_submenu_for_dir (pack.folder.getChildFile ("Patches")));
    menu.separator();

    // Patches lying directly in the factory folder (the start-up patch) get no item.
    for (const auto& folder : FileHelper::find_child_dirs (TheVST::get_plugin_static_data_dir().getChildFile ("Factory Patches")))
        menu.submenu (folder.getFileName().toUpperCase(), create_patch_submenu_for_dir (folder));
    menu.submenu ("USER", create_patch_submenu_for_dir (TheVST::get_user_presets_dir()));
    return menu.menu;
}

void VornUi::on_patch_burger_clicked()
{
    auto* button = _uikit.get_as<juce::Component> ("patch_burger");
    if (button == nullptr)
        return;
    make_patch_menu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button).withDeletionCheck (*this));
}

juce::File VornUi::_patch_chooser_start_folder()
{
    auto& folder = _model->last_patch_dir;
    // The fallback is written into the model through the reference, so a vanished folder is
    // replaced by the documents folder for later choosers too.
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return folder;
}

void VornUi::_remember_patch_folder_of (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // It is called after loads and saves whether or not they succeeded, so the next chooser starts
    // in the last folder used.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        _model->last_patch_dir = folder;
}

void VornUi::_report_load (bool ok, const juce::File& file)
{
    // A success is only logged, while a failure is shown to the user.
    if (ok)
        log_msg ("Preset " + _model->the_state->get_patch_name() + " has been imported from " + file.getFullPathName());
    else
        set_user_err_msg ("Can't access file " + file.getFullPathName());
}

void VornUi::load_patch_with_chooser()
{
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::open_file;
    request.title = "Load Preset";
    request.initial = _patch_chooser_start_folder();
    request.patterns = "*" + TheVST::_preset_suffix;
    juce::Component::SafePointer<VornUi> editor (this);
    choosers->launch (request, [editor] (const juce::File& chosen) {
        if (editor == nullptr || chosen.getFullPathName().isEmpty())
            return;
        const bool ok = editor->_model->the_state->set_plugin_state_from_file (chosen, true, true, {});
        editor->_report_load (ok, chosen);
        editor->_remember_patch_folder_of (chosen);
    });
}

juce::File VornUi::save_as_suggestion (const juce::File& folder, const juce::String& patch_name)
{
    const auto& suffix = TheVST::_preset_suffix;
    auto first = FileHelper::child_inside (folder, patch_name + suffix);
    // A name whose file does not exist yet is suggested as it is; an empty file from child_inside
    // is returned unchanged too.
    if (first.getFullPathName().isEmpty() || ! first.exists())
        return first;

    // "Kick(4)" counts on from 4: "Kick(5)"; a short run of digits only, so it stays an int.
    auto prefix = patch_name;
    int number = 2;
    const auto open = patch_name.lastIndexOfChar ('(');
    // Only a name that ends in ')' counts on from its number. Otherwise numbering starts at 2
    // after the whole name, so "Kick" gives "Kick(2)".
    if (patch_name.endsWithChar (')') && open >= 0)
    {
        const auto digits = patch_name.substring (open + 1, patch_name.length() - 1);
        // Up to nine digits keep getIntValue and the +1 within int: "Kick(999999999)" becomes
        // "Kick(1000000000)". "Kick()", or ten digits, keep the whole name as prefix, giving
        // "Kick()(2)".
        if (digits.isNotEmpty() && digits.length() <= 9 && digits.containsOnly ("0123456789"))
        {
            number = digits.getIntValue() + 1;
            prefix = patch_name.substring (0, open);
        }
    }
    // Counts up until a free name is found, or until child_inside gives an empty file.
    for (;; ++number)
    {
        auto file = FileHelper::child_inside (folder, prefix + "(" + juce::String (number) + ")" + suffix);
        if (file.getFullPathName().isEmpty() || ! file.exists())
            return file;
    }
}

void VornUi::save_patch_as_with_chooser()
{
    const auto name = _model->the_state->get_patch_name();
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::save_file;
    request.title = "Save Patch " + name;
    request.initial = save_as_suggestion (_patch_chooser_start_folder(), name);
    request.patterns = "*" + TheVST::_preset_suffix;
    request.warn_about_overwriting = true;
    juce::Component::SafePointer<VornUi> editor (this);
    choosers->launch (request, [editor] (const juce::File& chosen) {
        if (editor != nullptr && chosen.getFullPathName().isNotEmpty())
            editor->_save_patch_as (chosen);
    });
}

void VornUi::_save_patch_as (juce::File chosen)
{
    // The save choosers here add no extension; the chooser asked about the name as
    // typed, so a file the extension makes up that exists is asked about again.
    const auto save = [this] (const juce::File& file) {
        if (_model->the_state->save_state_as_file (file, false, true))
            set_user_info_msg ("Current state has been exported as file '" + file.getFullPathName() + "'");
        // The folder is remembered even when writing fails.
        _remember_patch_folder_of (file);
    };
    if (has_patch_extension (chosen))
    {
        save (chosen);
        return;
    }
    // "Deep" becomes the sibling "Deep" + TheVST::_preset_suffix. If that file is missing it is
    // written, if it is a folder nothing happens, and otherwise the dialog asks.
    chosen = chosen.getSiblingFile (chosen.getFileName() + TheVST::_preset_suffix);
    if (! chosen.exists())
    {
        save (chosen);
        return;
    }
    if (chosen.isDirectory())
        return;
    if (_file_exists_dialog == nullptr)
        _file_exists_dialog = std::make_shared<FileExistsDialog> (this);
    juce::Component::SafePointer<VornUi> editor (this);
    _file_exists_dialog->show (chosen, [editor, save] (const juce::File& file) {
        if (editor != nullptr)
            save (file);
    });
}

void VornUi::init_patch()
{
    const auto file = TheVST::get_inital_patch_file();
    // Loads TheVST::get_inital_patch_file; a failure shows the usual can't-access message through
    // _report_load.
    _report_load (_model->the_state->set_plugin_state_from_file (file, false, true, {}), file);
}

void VornUi::open_manual()
{
    Manual::open (*opener, *this);
}
} // namespace ormo
