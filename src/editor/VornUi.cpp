/*
 * Builds the kick editor. The constructor registers the components made in code under fixed ids
 * and hands the kit to the layout reader. It then binds widgets to parameters and only afterwards
 * runs the uix_*_init steps, which find widgets by id and connect their signals with this editor
 * as owner. Each timer step polls the processor and model for the tempo, the unsaved state, the
 * pitch text and the tooltip setting. Undo and redo hold the model's state lock, and the
 * destructor stops the pack job and cuts every connection before the members go.
 */
#include "editor/VornUi.h"

#include "editor/WaveDisplay.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornPack.h"
#include "kick/VornProcessor.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/BinaryImage.h"
#include "ui/EmbeddedResources.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/TabbedLayout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/SettingKeys.h"
#include "ui/UixHelper.h"
#include "widgets/FileExistsDialog.h"
#include "widgets/ImageActionButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/LevelDisplay.h"
#include "widgets/SvgActionButton.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"
#include "widgets/ToolTipWidget.h"
#include "widgets/UserMessageWidget.h"

namespace ormo
{
namespace
{
// The loader is a local; only the image it loaded is returned.
juce::Image embedded_image (const char* name)
{
    BinaryImage loaded;
    loaded.load (name);
    return loaded.image;
}

/** A picture button of an embedded vector drawing, never stretched. */
SvgActionButton* svg_button (PluginUi* editor, const char* name)
{
    const auto drawing = EmbeddedResources::find (name);
    return new SvgActionButton (editor, drawing.data, drawing.size, false);
}

/** A logo that links to a web page, at the opacities of both logos. */
ImageActionButton* logo_button (PluginUi* editor, const char* image_name, const juce::String& url)
{
    // Both logos come from this helper, so they share the same three opacity arguments.
    auto* logo = new ImageActionButton (editor, embedded_image (image_name), 0.8f, 0.9f, 1.0f);
    // Set here, not in the description, where the "//" of the address would begin a comment.
    logo->set_tooltip ("Click to open " + url);
    return logo;
}
} // namespace

VornUi::VornUi (VornProcessor& owner, juce::AudioProcessorValueTreeState& host_tree)
    : PluginUi (owner, host_tree, {}, {}),
      _vorn_processor (owner),
      _model (owner.model.get())
{
    log_msg ("VornUi ctor");
    // The default job; pack_job is public, so a test can set another one before a pack is created.
    pack_job = &VornPack::create_pack_from_folder_of_presets;

    // The components made in code, registered before the description places them by id.
    _uikit.add_initial_component ("plugin_ui", this, false);
    // Unlike the editor itself, which is registered with false, each component made here with new
    // is registered with true, in line with the kit owning it.
    _uikit.add_initial_component ("ogl_master", new OGL_Layout (this), true);
    _uikit.add_initial_component ("main_rows", new FileDropLayout<V_Layout> (this), true);
    _uikit.add_initial_component ("undo", new TextActionButton (this, "UNDO"), true);
    _uikit.add_initial_component ("redo", new TextActionButton (this, "REDO"), true);
    _uikit.add_initial_component ("ormo_logo", logo_button (this, EmbeddedResources::maker_logo, TheVST::_company_url), true);
    _uikit.add_initial_component ("vorn_logo", svg_button (this, EmbeddedResources::product_logo), true);

    // The wave display keeps references to members of the model's synth, so the model has to
    // outlive the editor.
    auto& synth = *_model->synth;
    _uikit.add_initial_component ("wave_display",
                                  new WaveDisplay (this, synth.rendered_kick, owner.playhead, synth.fade_converter,
                                                   synth.published_render_count, synth.sample_rate, *_model->param_registry,
                                                   _undo_manager),
                                  true);
    // Kept for descriptions that place them; the embedded one does not.
    _uikit.add_initial_component ("fx_pages", new TabbedLayout (this), true);
    _uikit.add_initial_component ("mod_pages", new TabbedLayout (this), true);
    _uikit.add_initial_component ("crt_slider_name", new TextLabel (this, {}), true);
    // Layers are numbered 1 to 3 in the ids: layer 2, for example, gets "wav_2_prev" and
    // "wav_2_next".
    for (const auto* layer : { "1", "2", "3" })
    {
        _uikit.add_initial_component (juce::String ("wav_") + layer + "_prev", svg_button (this, EmbeddedResources::previous_icon), true);
        _uikit.add_initial_component (juce::String ("wav_") + layer + "_next", svg_button (this, EmbeddedResources::next_icon), true);
    }
    // The menu buttons have a loop of their own: "wav_1_burger" to "wav_3_burger".
    for (const auto* layer : { "1", "2", "3" })
        _uikit.add_initial_component (juce::String ("wav_") + layer + "_burger", svg_button (this, EmbeddedResources::menu_icon), true);
    _uikit.add_initial_component ("patch_burger", svg_button (this, EmbeddedResources::menu_icon), true);
    _uikit.add_initial_component ("patch_prev", svg_button (this, EmbeddedResources::previous_icon), true);
    _uikit.add_initial_component ("patch_next", svg_button (this, EmbeddedResources::next_icon), true);
    _uikit.add_initial_component ("tarvo_logo", logo_button (this, EmbeddedResources::publisher_logo, TheVST::_publisher_url), true);
    _uikit.add_initial_component ("level_meter", new LevelDisplay (this, _model->peak_meter), true);
    _uikit.add_initial_component ("user_message", new UserMessageWidget (this), true);
    _uikit.add_initial_component ("tooltips", new ToolTipWidget (this, &owner.plugin_settings), true);

    // Layer ids count from 1, while wave_states counts from 0.
    add_wave_select_component ("wave_1_layout", _model->wave_states[0]);
    add_wave_select_component ("wave_2_layout", _model->wave_states[1]);
    add_wave_select_component ("wave_3_layout", _model->wave_states[2]);

    // The kit goes to the layout reader before anything looks widgets up by id.
    _layout_reader.add (_uikit);
    set_plugin_dimensions();
    start_uikit_updater();
    UixHelper::sync_to_state (_uikit, {}, *_model->param_registry);

    // Each init step checks its lookups, so a description that lacks an id only leaves that action
    // unbound.
    uix_undo_init();
    uix_main_init();
    uix_mod_init();
}

VornUi::~VornUi()
{
    log_msg ("VornUi dtor");
    // A running pack creation is asked to stop and waited for; its end reaches no one.
    _pack_progress.reset();
    // No binding may run while the components go.
    unlink_from_all();
    // The dialog goes only after every connection has been cut.
    _file_exists_dialog.reset();
}

void VornUi::on_layout_has_been_updated()
{
    // A new layout may bring new widgets, so the parameter binding done in the constructor runs
    // again over the whole kit.
    UixHelper::sync_to_state (_uikit, {}, *_model->param_registry);
}

// Each lookup may find no widget, because the description decides which ids exist; a missing
// widget is skipped.
void VornUi::on_timer_callback()
{
    // The tempo in use, rounded half up: 119.5 shows 120.
    if (auto* bpm = _uikit.get_as<TextLabel> ("bpm_value"))
        bpm->set_text (juce::String ((int) (_vorn_processor.playhead->bpm.load() + 0.5)));

    // Red while the state holds changes not saved yet; repainted only on a change.
    const juce::String save_colour = _model->the_state->has_unsaved_changes() ? "dialog_red" : "shade5";
    if (auto* save = _uikit.get_as<TextActionButton> ("save_patch"))
    {
        if (save->text_clr.get_name() != save_colour)
        {
            save->text_clr.set_name (save_colour);
            save->repaint();
        }
    }

    // The estimate of the last render; none before the first one.
    const auto& synth = *_model->synth;
    if (auto* note = _uikit.get_as<TextLabel> ("pitch_estimate"))
    {
        const auto& text = synth.get_pitch_note_text();
        note->set_text (text.isEmpty() ? juce::String ("?") : text);
    }
    if (auto* hz = _uikit.get_as<TextLabel> ("pitch_hz"))
    {
        const auto& text = synth.get_pitch_hz_text();
        hz->set_text ((text.isEmpty() ? juce::String ("???") : text) + "Hz");
    }

    // Another instance's editor may have changed the setting; the processor reloads it.
    if (auto* tooltips_on = _uikit.get_as<TextToggleButton> ("tooltips_on"))
        tooltips_on->setToggleState (_vorn_processor.plugin_settings.getBoolValue (ID::SHOW_TOOLTIPS, true), juce::dontSendNotification);
}

void VornUi::uix_undo_init()
{
    // Undo and redo act on mouse down.
    if (auto* undo = _uikit.get_as<Layoutable> ("undo"))
        undo->_observer._on_mouse_down.connect (this, [this] { _undo(); });
    if (auto* redo = _uikit.get_as<Layoutable> ("redo"))
        redo->_observer._on_mouse_down.connect (this, [this] { _redo(); });
    // Every change of the history refreshes both buttons.
    _undo_manager->_on_action.connect (this, [this] { _update_undo_buttons(); });
    // Fired once at once, so the buttons get their enabled state before any change: on an empty
    // history, both are disabled.
    _undo_manager->_on_action.emit();
}

void VornUi::uix_main_init()
{
    if (auto* version = _uikit.get_as<TextLabel> ("version"))
        version->set_text (version_text);

    _bind_layer_controls();
    _bind_logos();
    _bind_tempo_and_zoom();
    _bind_mute_and_solo();
    _bind_layer_copies();
    _bind_patches();
    _bind_wave_display_drop();
    _bind_pack_drop();

    if (auto* messages = _uikit.get_as<UserMessageWidget> ("user_message"))
        messages->listen_to (_vorn_processor.user_messages);

    if (auto* tooltips_on = _uikit.get_as<TextToggleButton> ("tooltips_on"))
    {
        // The setting is written and saved straight away, so other instances' editors can pick it
        // up on their timer step.
        tooltips_on->on_new_state.connect (this, [this] (bool show) {
            auto& settings = _vorn_processor.plugin_settings;
            settings.setValue (ID::SHOW_TOOLTIPS, show);
            // The check and the save run under the settings' own lock, so no other writer can
            // change the settings between them.
            const juce::ScopedLock lock (settings.getLock());
            if (settings.needsToBeSaved())
                settings.save();
        });
    }
}

void VornUi::uix_mod_init()
{
    // All sliders share one selection group. A change reports the new selection as a plain
    // Selectable, which may not be a slider.
    auto group = _selection_groups.get_or_create ("slider");
    group->_the_selected._on_change.connect (this, [this] (Selectable* selected) {
        // Only a curve's slider changes what the display shows and edits.
        auto* slider = dynamic_cast<LabeledSlider*> (selected);
        if (slider == nullptr || ! slider->_bound_param_id.startsWith ("crv_"))
            return;
        if (auto* display = _uikit.get_as<WaveDisplay> ("wave_display"))
        {
            // The curve is found by the slider's parameter id. The slider's parameter goes along,
            // so the display edits the same parameter the slider shows.
            display->selected_curve = _model->curves_by_param_id[slider->_bound_param_id];
            display->selected_curve_param = slider->_param;
        }
    });
}

void VornUi::_undo()
{
    // The model's state lock is held across both the check and the undo.
    const LockWithCounter::ScopedLock lock (*_model->state_lock);
    if (_undo_manager->canUndo())
    {
        // Logged before undo() runs, because afterwards the description would name the next step
        // in the history.
        log_msg ("undo: " + _undo_manager->getUndoDescription());
        _undo_manager->undo();
    }
}

void VornUi::_redo()
{
    const LockWithCounter::ScopedLock lock (*_model->state_lock);
    if (_undo_manager->canRedo())
    {
        // Logged before redo() for the same reason as in _undo.
        log_msg ("redo: " + _undo_manager->getRedoDescription());
        _undo_manager->redo();
    }
}

void VornUi::_update_undo_buttons()
{
    // Looked up as plain buttons, since only setEnabled is needed. After the last action has been
    // undone, canUndo is false and UNDO is disabled.
    if (auto* undo = _uikit.get_as<juce::Button> ("undo"))
        undo->setEnabled (_undo_manager->canUndo());
    if (auto* redo = _uikit.get_as<juce::Button> ("redo"))
        redo->setEnabled (_undo_manager->canRedo());
}
} // namespace ormo
