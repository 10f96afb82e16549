#pragma once

#include "editor/ChooserDialogs.h"
#include "editor/DesktopOpener.h"
#include "editor/ExternalFileDrag.h"
#include "ui/plugin_ui/PluginUi.h"
#include "widgets/ProgressWidget.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

namespace ormo
{
class FileExistsDialog;
class VornModel;
class VornProcessor;
class WaveState;

/** The kick editor window. It makes its fixed components in code and registers them
    in the kit "plugin_ui", lets the embedded layout description place them and build
    every other widget, binds the widgets with a sync_to id to their parameters, then
    connects the rest to their actions by id. Every 50 ms it shows the tempo, the
    unsaved marker, the pitch estimate and the tooltips setting.

    Made by the kick processor each time the host opens the editor; the processor and
    its model outlive it. Message thread only. */
class VornUi : public PluginUi
{
public:
    VornUi (VornProcessor& owner, juce::AudioProcessorValueTreeState& host_tree);

    /** Cuts every connection to the editor before any component goes. */
    ~VornUi() override;

    /** Binds the kit's widgets to their parameters again. */
    void on_layout_has_been_updated() override;

    /** The editor's 50 ms step. */
    void on_timer_callback() override;

    /** A layer section: a drop layout over a column, owned by the kit. */
    void add_wave_select_component (juce::String id, std::shared_ptr<WaveState> wave_state);

    /** UNDO and REDO, and their enabled state after every change of the history. */
    void uix_undo_init();

    /** The actions behind the widgets, by id. */
    void uix_main_init();

    /** A selected curve slider puts its curve into the wave display. */
    void uix_mod_init();

    // The sample layers: sections, file names, menus, stepping, copies and drops.

    /** Shows the layer's file name now and after every change of its sample. */
    void connect_wave_select_component (int layer_index, juce::String label_id, std::shared_ptr<WaveState> wave_state);

    /** The file-name label's text and colour, and the layer's folder in the history. */
    void update_wave_component (int layer_index, juce::String label_id, std::shared_ptr<WaveState> wave_state);

    /** Shows the layer menu at the menu button. */
    void on_wave_burger_clicked (juce::String burger_id, std::shared_ptr<WaveState> wave_state);

    /** The layer menu: open a file, reset the layer, the folder history, the factory
        sample folders and the packs, each item with its own action. */
    juce::PopupMenu make_wave_burger_menu (const juce::String& burger_id, std::shared_ptr<WaveState> wave_state);

    /** The folder's first audio file becomes the layer's sample. */
    void choose_dir_for_wave_component (juce::File folder, std::shared_ptr<WaveState> wave_state);

    /** Shows the menu of the audio files beside the layer's sample at the label. */
    void on_wave_label_clicked (std::shared_ptr<WaveState> wave_state, juce::Component* label);

    /** That menu: item i + 1 picks the folder's i-th audio file. Empty when the
        sample has no folder with audio files. */
    juce::PopupMenu make_wave_label_menu (std::shared_ptr<WaveState> wave_state);

    void on_next_wave_clicked (std::shared_ptr<WaveState> wave_state);
    void on_prev_wave_clicked (std::shared_ptr<WaveState> wave_state);

    /** Greys the sections of the layers that cannot be heard, colours the others. */
    void on_mute_or_solo_changed_sync();

    /** Fits the wave display's time window to the audible part of the kick. */
    void on_auto_zoom_clicked();

    // Patches: SAVE, the patch menu, stepping through a folder, the patch name.

    /** Loads the patch after (or before) the remembered patch file in its folder. */
    void load_next_or_previous_patch (bool next);

    /** One item per patch file of the folder, loading it. */
    juce::PopupMenu create_patch_submenu_for_dir (juce::File dir);

    /** The patch menu as a press of the menu button shows it, built anew each time. */
    juce::PopupMenu make_patch_menu();

    /** Shows the patch menu at the menu button. */
    void on_patch_burger_clicked();

    void load_patch_with_chooser();
    void save_patch_as_with_chooser();
    void init_patch();
    void open_manual();

    /** The file SAVE PATCH AS ... suggests: name + ".Kettrima", else the first free of
        name(2), name(3), ... (a name ending in "(n)" counts on from n). A file
        without a path when the name leads out of the folder. */
    static juce::File save_as_suggestion (const juce::File& folder, const juce::String& patch_name);

    /** The characters and the length a patch name may be typed with. */
    static constexpr const char* patch_name_chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-";
    static constexpr int patch_name_max_length = 36;

    // Packs.

    void reveal_packs_dir();
    void install_pack_with_chooser();
    void create_pack_with_chooser();

    /** A dragged path the editor installs as a pack: an existing file whose name
        without extension ends in the pack identifier and whose extension is ".zip"
        in any letter case. */
    static bool is_pack_archive (const juce::String& path);

    // The logos.

    /** Writes the rendered kick as a WAV file and drags it out from the logo. */
    void on_vorn_logo_pressed();

    /** The file choosers; tests put a recording double here. */
    std::unique_ptr<ChooserDialogs> choosers = std::make_unique<FrameworkChooserDialogs>();

    /** Browser, documents and folders; tests put a recording double here. */
    std::unique_ptr<DesktopOpener> opener = std::make_unique<XdgOpener>();

    /** The drag of the rendered kick; tests put a recording double here. */
    std::unique_ptr<ExternalFileDrag> file_drag = std::make_unique<FrameworkExternalFileDrag>();

    using PackResult = std::pair<juce::File, juce::String>;

    /** Turns a folder of patches into a pack on the progress window's thread. */
    std::function<PackResult (const juce::File&, Progress&)> pack_job;

private:
    friend struct VornUiTestAccess;

    /** Made by the first save that meets an existing file, kept until the editor closes. */
    std::shared_ptr<FileExistsDialog> _file_exists_dialog;

    /** The running pack creation; closing the editor cancels it and waits. */
    std::unique_ptr<ProgressWidget<PackResult>> _pack_progress;

    VornProcessor& _vorn_processor;
    VornModel* _model;

public:
    /** The tempo when the tempo label was pressed; -1 outside a tempo drag. */
    double tempo_start_bpm = -1.0;

    static constexpr const char* version_text = "1.3";

private:
    /** Saves the state as the user patch of the current patch name; when that file
        exists, the file-exists dialog asks first. */
    void _on_save();

    void _bind_layer_controls();
    void _bind_layer_copies();
    void _bind_wave_display_drop();
    void _bind_mute_and_solo();
    void _bind_tempo_and_zoom();
    void _bind_patches();
    void _bind_pack_drop();
    void _bind_logos();
    void _save_patch_as (juce::File chosen);
    void _pack_job_ended (bool finished);
    void _store_pack (const juce::File& pack, const juce::File& target);
    juce::File _patch_chooser_start_folder();
    void _remember_patch_folder_of (const juce::File& file);
    void _report_load (bool ok, const juce::File& file);
    void _open_audio_file (std::shared_ptr<WaveState> wave_state);
    void _init_layer (int layer_index);
    void _step_wave (const std::shared_ptr<WaveState>& wave_state, bool forwards);
    void _exclusive_solo_pressed (int layer_index);
    void _reset_other_solos (int layer_index);
    void _tempo_pressed();
    void _tempo_dragged (const juce::MouseEvent& e);
    int _layer_index_of (const std::shared_ptr<WaveState>& wave_state) const;
    void _add_to_folder_history (const juce::File& folder);

    /** The layer whose solo was pressed without a modifier, until its click opens
        the transaction the resets join; -1 otherwise. */
    int _exclusive_solo_layer = -1;

    void _undo();
    void _redo();
    void _update_undo_buttons();
};
} // namespace ormo
