#pragma once

#include "ui/PluginUi.h"

#include <memory>

namespace ormo
{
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

    VornProcessor& _vorn_processor;
    VornModel* _model;
    /** The tempo when the tempo label was pressed; -1 outside a tempo drag. */
    double tempo_start_bpm = -1.0;

    static constexpr const char* version_text = "1.3";

private:
    void _undo();
    void _redo();
    void _update_undo_buttons();
};
} // namespace ormo
