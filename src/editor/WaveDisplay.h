#pragma once

#include "editor/WaveTimeAxis.h"
#include "foundation/RealTimePtr.h"
#include "foundation/Signal.h"
#include "ui/Layoutable.h"
#include "ui/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace ormo
{
class OrmoUndoManager;
class ParamRegistry;
class Playhead;
class PluginParam;
class PluginUi;
class VornCurve;
struct RenderedKick;
struct VornFadeConverter;

/** The kick editor's large display: the last rendered kick, the weight of each of the
    three layers (TRANSIENT, BODY, TAIL) with a translucent fill, the fade-out, the
    three fade grabs, the selected curve with its points, a time ruler and a line at
    the next beat; while a sample file is dragged over it, the layer it would replace.
    It also edits all of them: grab drags, ruler drags for zoom and skew, a ruler
    double-click for the auto zoom, point drags, and double-clicks that add or remove
    curve points, each one named undo step.

    Geometry (W, H its size): the curve area runs from `top` = trunc (Hr x grab_h) to
    Hr = H - trunc (H x bottom_h); the grabs sit above it, the ruler below it.
    Time runs through the skewed axis of WaveTimeAxis.

    It polls instead of being told: every 50 ms it compares what it drew with the
    synthesiser's render counter, zoom, skew, the curve, its points, the curve's
    amount and the tempo, and repaints only on a change. Message thread only. */
class WaveDisplay : public juce::Component,
                    public Layoutable,
                    public juce::FileDragAndDropTarget,
                    public juce::Timer
{
public:
    static constexpr int timer_interval_ms = 50;
    static constexpr int num_layers = 3;

    /** Links the synthesiser's kick, fade converter and render counter, the processor's
        play-head and undo manager, and the seven parameters it reads; starts the timer.
        The synthesiser's sample rate is taken as the kick editor passes it, but each
        kick is drawn at the rate it carries, which always matches its samples. */
    WaveDisplay (PluginUi* ui,
                 RealTimePtr<RenderedKick>& kick,
                 std::shared_ptr<Playhead> playhead,
                 std::shared_ptr<VornFadeConverter> fade_converter,
                 int& render_count,
                 double& sample_rate,
                 ParamRegistry& registry,
                 OrmoUndoManager* undo_manager);
    ~WaveDisplay() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The text for the mouse's current position. */
    juce::String get_tooltip() override;

    /** The text for a position in the display's own pixels. */
    juce::String get_tooltip_at (juce::Point<int> position);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragMove (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void timerCallback() override;

    /** Rebuilds the eight paths from the newest kick and the current fades, zoom and skew. */
    void update_path();

    /** The index among the selected curve tree's children of the point whose hit box
        (1.5 dots wide, centred on it) holds the position; the earliest child wins; -1
        for none or without a selected curve and parameter. */
    int find_curve_point (float x, float y) const;

    /** An S-shaped picture of a linear cross-fade weight: 0 maps to 0 and 1 to 1. */
    static float fade_y_corrected (float x);

    /** The axis the paths were last built with. */
    WaveTimeAxis get_axis() const noexcept { return { window, skew, getWidth() }; }

    /** Hr, top and the height of a value 0..1 in the curve area, for the current size. */
    int get_ruler_top() const noexcept;
    int get_curve_top() const noexcept;
    float y_of_value (float v) const noexcept;

private:
    // Links to the model, fixed for the display's life.
    RealTimePtr<RenderedKick>& _kick;
    int& _render_count;
    std::shared_ptr<VornFadeConverter> _fade_converter;
    std::shared_ptr<Playhead> _playhead;
    OrmoUndoManager* const _undo_manager;

    std::shared_ptr<PluginParam> _wd_skew;
    std::shared_ptr<PluginParam> _wd_zoom;
    std::shared_ptr<PluginParam> _fade_1_length;
    std::shared_ptr<PluginParam> _fade_2_length;
    std::shared_ptr<PluginParam> _fade_out_center;
    std::shared_ptr<PluginParam> _fade_out_length;
    std::shared_ptr<PluginParam> _clip_on;

public:
    // Written by the kick editor.
    std::shared_ptr<VornCurve> selected_curve;
    std::shared_ptr<PluginParam> selected_curve_param;
    std::function<void()> on_auto_zoom_requested;
    Signal<juce::StringArray, int> files_dropped;

    // Layout parameters.
    float grab_h = 0.1f;
    float wave_thick = 2.0f;
    float curve_dot_size = 0.05f;
    float dot_thick = 2.0f;
    float curve_thick = 1.0f;
    float fade_thick = 3.0f;
    float grab_thick = 3.0f;
    float bottom_h = 0.1f;
    float next_beat_thick = 1.0f;

private:
    NamedColour _wave_clr { "wave_clr" };
    NamedColour _grab_1_clr { "grab_1_clr" };
    NamedColour _grab_2_clr { "grab_2_clr" };
    NamedColour _fade_grab_clr { "fade_grab_clr" };
    std::array<NamedColour, num_layers> _layer_clrs { NamedColour ("wave_1_clr"), NamedColour ("wave_2_clr"), NamedColour ("wave_3_clr") };
    NamedColour _point_fill_clr { "panel_back_clr" };
    NamedColour _curve_clr { "curve_clr" };
    NamedColour _ruler_back_clr { "shade5" };
    NamedColour _ruler_tick_clr { "shade9" };
    NamedColour _next_beat_clr { "red" };
    NamedColour _drop_back_clr { "shade2" };
    NamedColour _full_scale_clr { "panel_back_clr" };

public:
    // What the paths were built with and what was last painted.
    float skew = 1.0f;
    float zoom = 1.0f;
    float window = 0.0f;
    int path_render_count = -2;
    int painted_render_count = -1;
    VornCurve* painted_curve = nullptr;
    int painted_points_version = -1;
    float painted_curve_value = 0.0f;
    double painted_bpm = -1.0;
    float next_beat = -1.0f;
    juce::Rectangle<int> path_bounds;

    juce::Path wave_path;
    std::array<juce::Path, num_layers> layer_paths;
    std::array<juce::Path, num_layers> layer_fill_paths;
    juce::Path fade_out_path;

    // Gesture and file drag state; -1 (false) between gestures.
    int drag_mode = -1;
    float drag_start_length = -1.0f;
    int drag_point = -1;
    float drag_start_zoom01 = -1.0f;
    float drag_start_skew01 = -1.0f;
    bool drop_hover = false;
    int drop_layer = -1;

private:
    /** The x of the three grabs (fade 1, fade 2 at its absolute centre, fade-out). */
    std::array<float, 3> _grab_xs() const;
    int _grab_size() const noexcept;
    int _grab_left (float x) const noexcept;
    juce::Rectangle<float> _ruler_band() const noexcept;
    float _mouse_value (int y) const noexcept;
    float _curve_time_at (int x) const noexcept;
    bool _curve_is_selected() const noexcept { return selected_curve != nullptr && selected_curve_param != nullptr; }

    void _paint_grabs (juce::Graphics& g);
    void _paint_curve (juce::Graphics& g);
    void _paint_ruler (juce::Graphics& g);
    void _paint_next_beat (juce::Graphics& g);
    void _paint_drop_hint (juce::Graphics& g);

    void _drag_fade (const juce::MouseEvent& e);
    void _drag_ruler (const juce::MouseEvent& e);
    void _drag_point (const juce::MouseEvent& e);
    /** Ends the parameter gestures of a grab or ruler drag and its transaction; a
        mouse-up does it, and the destructor for a drag the mouse never released. */
    void _end_drag();
    void _add_or_remove_point (juce::Point<int> position);

    static float _value_of (const std::shared_ptr<PluginParam>& param);
    static void _set_position_if_changed (const std::shared_ptr<PluginParam>& param, float value);
};
} // namespace ormo
