#include "editor/VornUi.h"

#include "editor/WaveDisplay.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "state/OrmoUndoManager.h"
#include "ui/FileDropLayout.h"
#include "ui/OGL_Layout.h"
#include "ui/TabbedLayout.h"
#include "ui/UixHelper.h"
#include "ui/V_Layout.h"

namespace ormo
{
VornUi::VornUi (VornProcessor& owner, juce::AudioProcessorValueTreeState& host_tree)
    : PluginUi (owner, host_tree, {}, {}),
      _vorn_processor (owner),
      _model (owner.model.get())
{
    log_msg ("VornUi ctor");

    // The components made in code, registered before the description places them by id.
    _uikit.add_initial_component ("plugin_ui", this, false);
    _uikit.add_initial_component ("ogl_master", new OGL_Layout (this), true);
    _uikit.add_initial_component ("main_rows", new FileDropLayout<V_Layout> (this), true);

    auto& synth = *_model->synth;
    _uikit.add_initial_component ("wave_display",
                                  new WaveDisplay (this, synth.rendered_kick, owner.playhead, synth.fade_converter,
                                                   synth.published_render_count, synth.sample_rate, *_model->param_registry,
                                                   _undo_manager),
                                  true);
    // Kept for descriptions that place them; the embedded one does not.
    _uikit.add_initial_component ("fx_pages", new TabbedLayout (this), true);
    _uikit.add_initial_component ("mod_pages", new TabbedLayout (this), true);

    add_wave_select_component ("wave_1_layout", _model->wave_states[0]);
    add_wave_select_component ("wave_2_layout", _model->wave_states[1]);
    add_wave_select_component ("wave_3_layout", _model->wave_states[2]);

    _layout_reader.add (_uikit);
    set_plugin_dimensions();
    start_uikit_updater();
    UixHelper::sync_to_state (_uikit, {}, *_model->param_registry);

    uix_undo_init();
    uix_main_init();
    uix_mod_init();
}

VornUi::~VornUi()
{
    log_msg ("VornUi dtor");
    // No binding may run while the components go.
    unlink_from_all();
}

void VornUi::on_layout_has_been_updated()
{
    UixHelper::sync_to_state (_uikit, {}, *_model->param_registry);
}

void VornUi::on_timer_callback() {}

void VornUi::add_wave_select_component (juce::String id, std::shared_ptr<WaveState> wave_state)
{
    juce::ignoreUnused (wave_state);
    _uikit.add_initial_component (id, new FileDropLayout<V_Layout> (this), true);
}

void VornUi::uix_undo_init()
{
    if (auto* undo = _uikit.get_as<Layoutable> ("undo"))
        undo->_observer._on_mouse_down.connect (this, [this] { _undo(); });
    if (auto* redo = _uikit.get_as<Layoutable> ("redo"))
        redo->_observer._on_mouse_down.connect (this, [this] { _redo(); });
    _undo_manager->_on_action.connect (this, [this] { _update_undo_buttons(); });
    _undo_manager->_on_action.emit();
}

void VornUi::uix_main_init() {}

void VornUi::uix_mod_init() {}

void VornUi::_undo()
{
    const LockWithCounter::ScopedLock lock (*_model->state_lock);
    if (_undo_manager->canUndo())
    {
        log_msg ("undo: " + _undo_manager->getUndoDescription());
        _undo_manager->undo();
    }
}

void VornUi::_redo()
{
    const LockWithCounter::ScopedLock lock (*_model->state_lock);
    if (_undo_manager->canRedo())
    {
        log_msg ("redo: " + _undo_manager->getRedoDescription());
        _undo_manager->redo();
    }
}

void VornUi::_update_undo_buttons()
{
    if (auto* undo = _uikit.get_as<juce::Button> ("undo"))
        undo->setEnabled (_undo_manager->canUndo());
    if (auto* redo = _uikit.get_as<juce::Button> ("redo"))
        redo->setEnabled (_undo_manager->canRedo());
}
} // namespace ormo
