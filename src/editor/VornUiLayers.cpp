/*
 * Wires each of the three sample layers' editor controls to its WaveState: drop targets, the
 * source label, previous/next stepping, the burger menu, copy buttons between neighbouring layers
 * and drops on the wave display. Every route that changes a sample ends in
 * WaveState::_set_new_wave. The layer's _on_wave_changed signal then drives update_wave_component,
 * which recolours the label and records the sample's folder in a history kept in plugin_settings
 * under ID::RECENTLY_USED_WAV_DIRS. The burger menu reads that history back, puts the factory
 * sample folders in front and adds pack folders; choosing a folder loads the first audio file
 * found there. Callbacks that run later hold weak or SafePointer references and check them before
 * acting.
 */
#include "editor/VornUi.h"

#include "editor/WaveDisplay.h"
#include "foundation/FileHelper.h"
#include "foundation/OrmoFile.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornPack.h"
#include "kick/VornProcessor.h"
#include "kick/WaveState.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/SettingKeys.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace ormo
{
namespace
{
// Layer indices run from 0 to 2, and the tables below are indexed by them; the UI ids use the
// number one higher, as layer_number builds it.
constexpr int num_layers = 3;
constexpr int max_remembered_folders = 10;
const char* const layer_titles[num_layers] = { "TRANSIENT", "BODY", "TAIL" };
/** The layer's sub-folder in factory sample folders and in packs. */
const char* const layer_folders[num_layers] = { "Transient", "Body", "Tail" };
const char* const init_transactions[num_layers] = { "Init Transient", "Init Body", "Init Tail" };
// Suffixes of the per-layer parameter names that _init_layer resets: layer 0 with "gain" gives
// "wave_1_gain".
const char* const layer_parameters[] = { "gain", "offset", "phase", "pitch" };

juce::String layer_number (int layer_index)
{
    return juce::String (layer_index + 1);
}

/** The stored path of the layer's sample in this machine's form. */
juce::String label_path (const WaveState& wave_state)
{
    const auto source = wave_state.value_tree.getChildWithName (WaveState::SRC_ID);
    return OrmoFile (source[WaveState::FILE_PATH_ID].toString()).get_local_path();
}

juce::String file_name_without_extension (const juce::String& path)
{
    // lastIndexOfAnyOf gives -1 when there is no separator, so +1 starts at 0 and the whole string
    // is kept. Both slash kinds count as separators.
    const auto name = path.substring (path.lastIndexOfAnyOf ("/\\") + 1);
    // Only the last dot cuts, so "C:\kicks\Deep.one.wav" yields "Deep.one"; a name with no dot
    // stays whole.
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

juce::Array<juce::File> audio_files_in (const juce::File& folder)
{
    return FileHelper::find_all_files_in_dir_matching_extensions (folder, false, FileHelper::audio_format_extensions());
}

void read_folder_history (juce::PropertiesFile& settings, juce::RecentlyOpenedFilesList& list)
{
    // The cap is set first so that every later addFile trims the list to max_remembered_folders,
    // dropping the oldest entries.
    list.setMaxNumberOfItems (max_remembered_folders);
    list.restoreFromString (settings.getValue (ID::RECENTLY_USED_WAV_DIRS, {}));
}

/** Adds separators only between items: never first, never two in a row, never last. */
struct SeparatedMenu
{
    // This only records that a separator is wanted. With no item yet nothing is recorded, and
    // repeated calls collapse into one.
    void separator() { _separator_due = menu.getNumItems() > 0; }

    void item (const juce::String& text, std::function<void()> action)
    {
        // std::exchange reads and clears the pending flag in one step, so the separator goes in
        // just before the next real item and a request at the end never shows.
        if (std::exchange (_separator_due, false))
            menu.addSeparator();
        menu.addItem (text, std::move (action));
    }

    juce::PopupMenu menu;

private:
    bool _separator_due = false;
};

/** A dragged file a layer may try: an existing file, not a folder, not a pack archive.
    Other programs may hand over relative names, which name nothing here. */
bool is_droppable_sample (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    // The extension test ignores case, so zip archives of any name are refused here; pack archives
    // are handled by _bind_pack_drop instead.
    return file.existsAsFile() && file.getFileExtension().toUpperCase() != ".ZIP";
}
} // namespace

void VornUi::add_wave_select_component (juce::String id, std::shared_ptr<WaveState> wave_state)
{
    auto* section = new FileDropLayout<V_Layout> (this);
    // The weak reference keeps the drop handler from holding the layer alive; if the layer is gone
    // by drop time, the drop does nothing.
    std::weak_ptr<WaveState> weak (wave_state);
    // Only the first dropped file decides. For an empty list, juce::StringArray gives files[0] as
    // an empty string, so the drop is refused.
    section->accept_files = [] (const juce::StringArray& files) { return is_droppable_sample (files[0]); };
    // The test repeats at drop time because the file can vanish between hovering and releasing.
    section->files_dropped = [this, weak] (const juce::StringArray& files) {
        if (auto layer = weak.lock(); layer != nullptr && is_droppable_sample (files[0]))
            layer->_set_new_wave (juce::File (files[0]).getFullPathName(), _undo_manager, false);
    };
    _uikit.add_initial_component (id, section, true);
}

void VornUi::connect_wave_select_component (int layer_index, juce::String label_id, std::shared_ptr<WaveState> wave_state)
{
    // The label is filled once now, before any change arrives; a null layer gets neither label
    // text nor a connection.
    update_wave_component (layer_index, label_id, wave_state);
    if (wave_state == nullptr)
        return;
    std::weak_ptr<WaveState> weak (wave_state);
    // lock() may yield null once the layer is gone, and update_wave_component ignores a null
    // layer.
    wave_state->_on_wave_changed.connect (this, [this, layer_index, label_id, weak] {
        update_wave_component (layer_index, label_id, weak.lock());
    });
}

void VornUi::update_wave_component (int layer_index, juce::String label_id, std::shared_ptr<WaveState> wave_state)
{
    if (wave_state == nullptr)
        return;
    const auto path = label_path (*wave_state);

    if (auto* label = _uikit.get_as<TextLabel> (label_id))
    {
        label->set_text (file_name_without_extension (path));
        // The label is bright only while the layer is heard and its file exists; a silenced layer
        // or a missing file dims it to "shade4". on_mute_or_solo_changed_sync applies the same
        // rule when mutes and solos change.
        const bool heard_with_file = _model->is_part_playing (layer_index) && wave_state->wave_file_exists();
        label->text_clr.set_name (heard_with_file ? "text_normal" : "shade4");
        label->repaint();
    }

    // The folder of every sample that reaches the layer becomes the newest history entry.
    if (! juce::File::isAbsolutePath (path))
        return;
    const auto folder = juce::File (path).getParentDirectory();
    // A folder with no audio files at its top level is not remembered, since choosing it from the
    // menu would load nothing.
    if (folder.isDirectory() && ! audio_files_in (folder).isEmpty())
        _add_to_folder_history (folder);
}

void VornUi::_add_to_folder_history (const juce::File& folder)
{
    // The history is rebuilt from the setting on each call and written straight back, so the
    // setting is its only store. Adding a folder already present moves it to the front rather than
    // duplicating it.
    auto& settings = _vorn_processor.plugin_settings;
    juce::RecentlyOpenedFilesList history;
    read_folder_history (settings, history);
    history.addFile (folder);
    settings.setValue (ID::RECENTLY_USED_WAV_DIRS, history.toString());
}

void VornUi::on_wave_burger_clicked (juce::String burger_id, std::shared_ptr<WaveState> wave_state)
{
    auto* button = _uikit.get_as<juce::Component> (burger_id);
    if (button == nullptr)
        return;
    // withDeletionCheck makes the menu dismiss itself if the editor is deleted while the menu is
    // open.
    make_wave_burger_menu (burger_id, wave_state)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button).withDeletionCheck (*this));
}

juce::PopupMenu VornUi::make_wave_burger_menu (const juce::String& burger_id, std::shared_ptr<WaveState> wave_state)
{
    SeparatedMenu menu;
    // A WaveState that is not one of the model's layers yields an empty menu.
    const int layer = _layer_index_of (wave_state);
    if (layer < 0)
        return {};

    // Item actions run after the menu closed; the deletion check drops them with the editor.
    juce::Component::SafePointer<VornUi> editor (this);
    std::weak_ptr<WaveState> weak (wave_state);
    // Builds the action for a folder item. Each action captures its own folder and checks, when
    // clicked, that the editor and the layer still exist.
    const auto choose = [editor, weak] (const juce::File& folder) {
        return [editor, weak, folder] {
            if (auto target = weak.lock(); editor != nullptr && target != nullptr)
                editor->choose_dir_for_wave_component (folder, target);
        };
    };

    menu.item ("OPEN FILE ... ", [editor, weak] {
        if (auto target = weak.lock(); editor != nullptr && target != nullptr)
            editor->_open_audio_file (target);
    });
    // The INIT item follows the number in burger_id, so "wav_2_burger" gives INIT BODY for index
    // 1; an id that matches no layer adds no INIT item.
    for (int i = 0; i < num_layers; ++i)
    {
        if (burger_id == "wav_" + layer_number (i) + "_burger")
        {
            menu.item ("INIT " + juce::String (layer_titles[i]), [editor, i] {
                if (editor != nullptr)
                    editor->_init_layer (i);
            });
        }
    }
    menu.separator();

    // The factory folders go in front of the remembered ones; the list is shown, not stored.
    const auto factory_folders = FileHelper::find_child_dirs (TheVST::get_plugin_static_data_dir().getChildFile ("Samples"));
    juce::RecentlyOpenedFilesList folders;
    read_folder_history (_vorn_processor.plugin_settings, folders);
    // Each addFile puts its folder at the front and removes any equal entry. The factory folders
    // therefore end up first, in reverse order, ahead of the remembered ones: factory F1,F2,F3
    // with history A,B reads F3,F2,F1,A,B. Because of the cap, factory folders push out the oldest
    // remembered entries.
    for (const auto& folder : factory_folders)
        folders.addFile (folder);

    const int num_factory = factory_folders.size();
    // More entries than factory folders means at least one remembered folder remains, so the reset
    // item is offered. The reset only clears the setting and leaves this open menu unchanged.
    if (folders.getNumFiles() > num_factory)
    {
        menu.item ("RESET FOLDER HISTORY", [editor] {
            if (editor != nullptr)
                editor->_vorn_processor.plugin_settings.setValue (ID::RECENTLY_USED_WAV_DIRS, juce::String());
        });
        menu.separator();
    }

    juce::StringArray shown_names;
    const auto paths = folders.getAllFilenames();
    for (int k = 0; k < paths.size(); ++k)
    {
        // In the example above, the separator comes before A at k == 3 and splits factory from
        // remembered folders. It is requested even if entry k is skipped, and SeparatedMenu drops
        // it if nothing follows.
        if (k == num_factory)
            menu.separator();
        // The setting is a text file anybody may edit: relative entries name nothing.
        if (! juce::File::isAbsolutePath (paths[k]))
            continue;
        const juce::File folder (paths[k]);
        if (! folder.isDirectory())
            continue;
        const auto name = folder.getFileName().toUpperCase();
        // Folders are compared by upper-cased name only, so a folder sharing its name with one
        // listed earlier is hidden even when its path differs.
        if (shown_names.contains (name))
            continue;
        shown_names.add (name);
        // A factory folder holds one sub-folder per layer, as a pack's "Samples" does.
        const bool is_factory = factory_folders.contains (folder);
        // A remembered folder is loaded from directly. For a factory folder the layer's sub-folder
        // is used instead, for example <factory>/Body for layer 1.
        menu.item (name, choose (is_factory ? folder.getChildFile (layer_folders[layer]) : folder));
    }

    const auto packs = VornPack::get_all_packs();
    if (! packs.isEmpty())
    {
        menu.separator();
        // A pack with no sub-folder for this layer still gets an item;
        // choose_dir_for_wave_component then leaves the layer unchanged.
        for (const auto& pack : packs)
            menu.item (pack.name.toUpperCase(), choose (pack.folder.getChildFile ("Samples").getChildFile (layer_folders[layer])));
    }
    return menu.menu;
}

void VornUi::_open_audio_file (std::shared_ptr<WaveState> wave_state)
{
    const auto current = wave_state->get_full_path_name_or_just_the_name();
    juce::StringArray patterns;
    // Each extension gets a leading '*', and the patterns are joined with ';' into one filter
    // string.
    for (const auto& extension : FileHelper::audio_format_extensions())
        patterns.add ("*" + extension);

    ChooserRequest request;
    request.kind = ChooserRequest::Kind::open_file;
    request.title = "Open Audio File";
    request.initial = juce::File::isAbsolutePath (current) ? juce::File (current) : juce::File();
    request.patterns = patterns.joinIntoString (";");

    std::weak_ptr<WaveState> weak (wave_state);
    choosers->launch (request, [weak] (const juce::File& chosen) {
        auto target = weak.lock();
        // An empty path means the chooser was cancelled; a file removed in the meantime is ignored
        // as well.
        if (target == nullptr || chosen.getFullPathName().isEmpty() || ! chosen.existsAsFile())
            return;
        // Picking the file that is already loaded makes no new wave, and so no undo step.
        if (chosen.getFullPathName() != target->get_full_path_name_or_just_the_name())
            target->_set_new_wave (chosen.getFullPathName(), target->undo_manager, false);
    });
}

void VornUi::_init_layer (int layer_index)
{
    // One named transaction holds all four resets, so a single undo restores the layer's settings.
    // Without an undo manager the resets still happen but are not recorded.
    if (_undo_manager != nullptr)
        _undo_manager->start_new_transaction (init_transactions[layer_index]);
    for (const auto* parameter : layer_parameters)
    {
        // Names are built like "wave_2_pitch"; a name the registry does not know is skipped.
        const auto param = _model->param_registry->get_param ("wave_" + layer_number (layer_index) + "_" + parameter);
        if (param == nullptr)
            continue;
        auto& value = *param->float_value;
        // Each reset runs as a begin/set/end gesture and sets the parameter's default in its 0..1
        // form.
        value.begin_gesture();
        value.set_value_01_as_part_of_gesture (value.get_default_value_01());
        value.end_gesture();
    }
    if (_undo_manager != nullptr)
        _undo_manager->finish_transaction();
}

void VornUi::choose_dir_for_wave_component (juce::File folder, std::shared_ptr<WaveState> wave_state)
{
    // A pack or factory layer folder that does not exist ends here with no change.
    if (wave_state == nullptr || ! folder.isDirectory())
        return;
    const auto files = audio_files_in (folder);
    // The first file FileHelper returns is loaded; a folder with no audio files changes nothing.
    if (! files.isEmpty())
        wave_state->_set_new_wave (files.getFirst().getFullPathName(), wave_state->undo_manager, false);
}

void VornUi::on_wave_label_clicked (std::shared_ptr<WaveState> wave_state, juce::Component* label)
{
    auto menu = make_wave_label_menu (wave_state);
    // An empty menu, or a click that came with no label component, shows nothing.
    if (menu.getNumItems() == 0 || label == nullptr)
        return;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (label).withDeletionCheck (*this));
}

juce::PopupMenu VornUi::make_wave_label_menu (std::shared_ptr<WaveState> wave_state)
{
    juce::PopupMenu menu;
    if (wave_state == nullptr)
        return menu;
    const auto current = wave_state->get_full_path_name_or_just_the_name();
    // Only a path starting with '~' or '/' is listed from its folder; any other value leaves the
    // menu empty.
    if (! (current.startsWithChar ('~') || current.startsWithChar ('/')))
        return menu;
    const auto folder = juce::File (current).getParentDirectory();
    if (! folder.isDirectory())
        return menu;

    juce::Component::SafePointer<VornUi> editor (this);
    std::weak_ptr<WaveState> weak (wave_state);
    // The menu lists the current file's siblings with audio extensions, the current file included.
    const auto files = audio_files_in (folder);
    for (int i = 0; i < files.size(); ++i)
    {
        juce::PopupMenu::Item item (files[i].getFileNameWithoutExtension());
        // IDs start at 1 because the framework reserves 0 for a dismissed menu.
        item.itemID = i + 1;
        item.action = [editor, weak, path = files[i].getFullPathName()] {
            auto target = weak.lock();
            // Choosing the file that is already loaded does nothing.
            if (editor != nullptr && target != nullptr && path != target->get_full_path_name_or_just_the_name())
                target->_set_new_wave (path, target->undo_manager, false);
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

void VornUi::on_next_wave_clicked (std::shared_ptr<WaveState> wave_state)
{
    _step_wave (wave_state, true);
}

void VornUi::on_prev_wave_clicked (std::shared_ptr<WaveState> wave_state)
{
    _step_wave (wave_state, false);
}

void VornUi::_step_wave (const std::shared_ptr<WaveState>& wave_state, bool forwards)
{
    if (wave_state == nullptr)
        return;
    const auto current = wave_state->get_full_path_name_or_just_the_name();
    const auto extensions = FileHelper::audio_format_extensions();
    // FileHelper returns the neighbouring audio file. A result equal to the current path leaves
    // the layer as it is.
    const auto neighbour = forwards ? FileHelper::find_next_file (current, extensions) : FileHelper::find_prev_file (current, extensions);
    if (neighbour != current)
        wave_state->_set_new_wave (neighbour, wave_state->undo_manager, false);
}

int VornUi::_layer_index_of (const std::shared_ptr<WaveState>& wave_state) const
{
    // Returns the index 0..2 whose model slot holds this very WaveState, or -1 for null or for a
    // layer the model does not hold.
    for (int i = 0; i < num_layers; ++i)
        if (wave_state != nullptr && _model->wave_states[(size_t) i] == wave_state)
            return i;
    return -1;
}

void VornUi::_bind_layer_controls()
{
    const auto& layers = _model->wave_states;
    // Label ids use the form "wave_N_src", while the buttons use "wav_N_..."; N is the index plus
    // 1.
    for (int i = 0; i < num_layers; ++i)
        connect_wave_select_component (i, "wave_" + layer_number (i) + "_src", layers[(size_t) i]);

    // The lambdas read _model->wave_states[i] at click time rather than capturing the pointer, so
    // they act on whatever WaveState the slot holds then.
    for (int i = 0; i < num_layers; ++i)
        if (auto* prev = _uikit.get_as<Layoutable> ("wav_" + layer_number (i) + "_prev"))
            prev->_observer._on_mouse_down.connect (this, [this, i] { on_prev_wave_clicked (_model->wave_states[(size_t) i]); });
    for (int i = 0; i < num_layers; ++i)
        if (auto* next = _uikit.get_as<Layoutable> ("wav_" + layer_number (i) + "_next"))
            next->_observer._on_mouse_down.connect (this, [this, i] { on_next_wave_clicked (_model->wave_states[(size_t) i]); });
    for (int i = 0; i < num_layers; ++i)
    {
        const auto id = "wave_" + layer_number (i) + "_src";
        if (auto* label = _uikit.get_as<Layoutable> (id))
            label->_observer._on_mouse_down.connect (this, [this, i, id] {
                // The label component is looked up at click time and may be null, which
                // on_wave_label_clicked handles.
                on_wave_label_clicked (_model->wave_states[(size_t) i], _uikit.get_as<juce::Component> (id));
            });
    }
    for (int i = 0; i < num_layers; ++i)
    {
        const auto id = "wav_" + layer_number (i) + "_burger";
        if (auto* burger = _uikit.get_as<Layoutable> (id))
            burger->_observer._on_mouse_down.connect (this, [this, i, id] { on_wave_burger_clicked (id, _model->wave_states[(size_t) i]); });
    }
}

void VornUi::_bind_layer_copies()
{
    // Only neighbouring layers copy, in both directions: "wave1_wave2" copies layer 0 into layer
    // 1.
    const struct
    {
        const char* id;
        int from;
        int to;
    } copies[] = { { "wave1_wave2", 0, 1 }, { "wave2_wave1", 1, 0 }, { "wave2_wave3", 1, 2 }, { "wave3_wave2", 2, 1 } };

    for (const auto& copy : copies)
    {
        if (auto* button = _uikit.get_as<TextActionButton> (copy.id))
        {
            button->_observer._on_mouse_down.connect (this, [this, from = copy.from, to = copy.to] {
                // The destination decodes the file anew from the source's path.
                const auto& source = _model->wave_states[(size_t) from];
                const auto& target = _model->wave_states[(size_t) to];
                // The copy is recorded with the destination layer's own undo manager.
                target->_set_new_wave (source->get_full_path_name_or_just_the_name(), target->undo_manager, false);
            });
        }
    }
}

void VornUi::_bind_wave_display_drop()
{
    auto* display = _uikit.get_as<WaveDisplay> ("wave_display");
    if (display == nullptr)
        return;
    display->files_dropped.connect (this, [this] (juce::StringArray files, int layer_index) {
        // The display supplies the layer index with the drop. Out-of-range indices and empty lists
        // are ignored, and only the first file is used.
        if (files.isEmpty() || layer_index < 0 || layer_index >= num_layers)
            return;
        const auto path = files[0];
        if (! juce::File::isAbsolutePath (path) || ! juce::File (path).existsAsFile())
            return;
        const auto& target = _model->wave_states[(size_t) layer_index];
        target->_set_new_wave (path, target->undo_manager, false);
    });
}
} // namespace ormo
