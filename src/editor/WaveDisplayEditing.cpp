/*
 * Turns mouse gestures on the wave display into edits of the fade, zoom and skew parameters and of
 * the selected curve's points, and tracks file drags over it. mouseDown picks one gesture by where
 * the press lands (fade grabs first, then curve points, then the ruler) and opens a named undo
 * transaction. mouseDrag dispatches on the state it left in drag_mode, drag_start_zoom01 and
 * drag_point, and mouseUp clears that state through _end_drag. Curve edits change the curve's
 * value tree under its state lock, through the curve's own undo manager.
 */
#include "editor/WaveDisplay.h"

#include "foundation/LockWithCounter.h"
#include "kick/VornCurve.h"
#include "kick/VornSynth.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <optional>

namespace ormo
{
namespace
{
// Stored in drag_mode; it stays -1 during ruler and point drags, which keep their own markers.
enum DragMode
{
    no_drag = -1,
    fade_1_drag = 1,
    fade_2_drag = 2,
    fade_out_drag = 3
};

constexpr double max_point_time = 1000.0;

FloatValue& value_of (const std::shared_ptr<PluginParam>& param)
{
    return *param->float_value;
}

void begin_gestures (std::initializer_list<std::shared_ptr<PluginParam>> params)
{
    for (const auto& p : params)
        value_of (p).begin_gesture();
}

void end_gestures (std::initializer_list<std::shared_ptr<PluginParam>> params)
{
    for (const auto& p : params)
        value_of (p).end_gesture();
}

void start_transaction (OrmoUndoManager* undo_manager, const juce::String& name)
{
    if (undo_manager != nullptr)
        undo_manager->start_new_transaction (name);
}

/** x^5, which keeps the sign: the fade length's response to a vertical drag. */
double fifth_power (double x)
{
    // A share of 0.5 adds 0.03125 to the length and a share of -1 takes 1 off, so small drags
    // fine-tune and large ones move fast.
    return x * x * x * x * x;
}
} // namespace

// Writes only when the 0..1 position differs, so a drag that leaves a parameter where it is sends
// it nothing.
void WaveDisplay::_set_position_if_changed (const std::shared_ptr<PluginParam>& param, float value)
{
    auto& v = value_of (param);
    const float position = v.convert_to_01 (value);
    if (position != v.get_value_01())
        v.set_value_01_as_part_of_gesture (position);
}

// Gives 1 at the curve area's top and 0 at the ruler's top, unclamped: with top 20 and ruler top
// 180, y 100 gives 1 - 80/160 = 0.5. An area of no height gives 0.
float WaveDisplay::_mouse_value (int y) const noexcept
{
    const int top = get_curve_top();
    const int hc = get_ruler_top() - top;
    return hc > 0 ? 1.0f - (float) (y - top) / (float) hc : 0.0f;
}

float WaveDisplay::_curve_time_at (int x) const noexcept
{
    return (float) juce::jlimit (0.0, max_point_time, get_axis().time_at (x));
}

void WaveDisplay::mouseDown (const juce::MouseEvent& e)
{
    drag_mode = no_drag;
    drag_point = -1;
    const auto m = e.getMouseDownPosition();

    const auto xs = _grab_xs();
    const int gs = _grab_size();
    for (size_t i = 0; i < xs.size(); ++i)
    {
        // Twice as wide as the drawn grab, about the same centre.
        const int left = _grab_left (xs[i]);
        // With a grab size of 20 and a left edge of 100, the box spans x 90..130 and y 0..20.
        if (! juce::Rectangle<int> (left + (gs - 2 * gs) / 2, 0, 2 * gs, gs).contains (m))
            continue;

        const auto& f1 = _fade_converter->fade_1_center_param;
        const auto& f2 = _fade_converter->fade_2_center_param;
        if (i == 0)
        {
            drag_mode = fade_1_drag;
            start_transaction (_undo_manager, "fade_1");
            begin_gestures ({ f1, f2, _fade_1_length });
            // The length at the press; _drag_fade adds the vertical drag to it, so a purely
            // sideways drag keeps the length.
            drag_start_length = _value_of (_fade_1_length);
        }
        else if (i == 1)
        {
            drag_mode = fade_2_drag;
            start_transaction (_undo_manager, "fade_2");
            begin_gestures ({ f2, _fade_2_length });
            drag_start_length = _value_of (_fade_2_length);
        }
        else
        {
            drag_mode = fade_out_drag;
            start_transaction (_undo_manager, "fade_out");
            begin_gestures ({ _fade_out_center, _fade_out_length });
            drag_start_length = _value_of (_fade_out_length);
        }
        return;
    }

    // A point drag begins no parameter gesture, and _end_drag finishes no transaction for it.
    if (_curve_is_selected())
    {
        drag_point = find_curve_point ((float) m.x, (float) m.y);
        if (drag_point >= 0)
        {
            start_transaction (selected_curve->undo_manager, "move curve point");
            return;
        }
    }

    if (_ruler_band().contains (m.toFloat()))
    {
        start_transaction (_undo_manager, "change scale");
        // A drag_start_zoom01 other than -1 is what marks a ruler drag for mouseDrag and
        // _end_drag.
        drag_start_zoom01 = value_of (_wd_zoom).get_value_01();
        drag_start_skew01 = value_of (_wd_skew).get_value_01();
        begin_gestures ({ _wd_zoom, _wd_skew });
    }
}

void WaveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    // The point index is checked against the curve's current count in case the curve holds fewer
    // points than at the press.
    if (drag_mode == fade_1_drag || drag_mode == fade_2_drag || drag_mode == fade_out_drag)
        _drag_fade (e);
    else if (drag_start_zoom01 != -1.0f)
        _drag_ruler (e);
    else if (drag_point >= 0 && selected_curve != nullptr && drag_point < selected_curve->get_num_points())
        _drag_point (e);
}

void WaveDisplay::_drag_fade (const juce::MouseEvent& e)
{
    const float t = (float) juce::jmin (get_axis().time_at (e.x), (double) window);
    const int dy = e.getOffsetFromDragStart().y;
    // Dragging down by half the height gives a share of 1, which adds 1 to the length; the length
    // never falls below 0.
    const double drag_share = 2.0 * dy / juce::jmax (getHeight(), 1);
    const float length = (float) juce::jmax (0.0, (double) drag_start_length + fifth_power (drag_share));

    const auto& f1_param = _fade_converter->fade_1_center_param;
    const auto& f2_param = _fade_converter->fade_2_center_param;

    if (drag_mode == fade_1_drag)
    {
        // Fade 1 moves up to fade 2's absolute centre less the gap; fade 2 stays put.
        const float f1 = _value_of (f1_param);
        const float f2 = _value_of (f2_param);
        // Fade 2's centre is stored relative to fade 1, so f1 + f2 is its absolute time, which
        // f2_new keeps. For example, f1 0.1, f2 0.2 and t 0.25 give c 0.25 and f2_new 0.05.
        const float c = juce::jmax (0.0f, juce::jmin (t, f1 + f2));
        const float f2_new = f1 + f2 - c;
        auto& center = value_of (f1_param);
        const float position = center.convert_to_01 (c);
        if (position != center.get_value_01())
        {
            // One change for the render, which reads both centres under the state lock.
            std::optional<LockWithCounter::ScopedLock> pair;
            if (_fade_converter->state_lock != nullptr)
                pair.emplace (*_fade_converter->state_lock);
            center.set_value_01_as_part_of_gesture (position);
            value_of (f2_param).set_value_01_as_part_of_gesture (value_of (f2_param).convert_to_01 (f2_new));
        }
        _set_position_if_changed (_fade_1_length, length);
    }
    else if (drag_mode == fade_2_drag)
    {
        // Fade 2 is stored as its distance past fade 1 plus min_gap: fade 1 at 0.1, a gap of 0.01
        // and t 0.3 store 0.19. A mouse before that earliest time stores 0.
        const float earliest = _value_of (f1_param) + _fade_converter->min_gap;
        const float absolute = juce::jmax (t, earliest);
        _set_position_if_changed (f2_param, absolute - earliest);
        _set_position_if_changed (_fade_2_length, length);
    }
    else
    {
        auto& center = value_of (_fade_out_center);
        center.set_value_01_as_part_of_gesture (center.convert_to_01 (t));
        _set_position_if_changed (_fade_out_length, length);
    }
}

void WaveDisplay::_drag_ruler (const juce::MouseEvent& e)
{
    const auto d = e.getOffsetFromDragStart();
    // The full height moves zoom across its whole 0..1 range, and sideways movement moves skew
    // three times as fast, so 100 px on a 600 px display adds 0.5.
    const float zoom01 = juce::jlimit (0.0f, 1.0f, drag_start_zoom01 + (float) d.y / (float) juce::jmax (getHeight(), 1));
    const float skew01 = juce::jlimit (0.0f, 1.0f, drag_start_skew01 + 3.0f * (float) d.x / (float) juce::jmax (getWidth(), 1));
    for (const auto& [param, position] : { std::pair { &_wd_zoom, zoom01 }, std::pair { &_wd_skew, skew01 } })
    {
        auto& v = value_of (*param);
        if (position != v.get_value_01())
            v.set_value_01_as_part_of_gesture (position);
    }
}

void WaveDisplay::_drag_point (const juce::MouseEvent& e)
{
    const auto curve = selected_curve;
    const double t = _curve_time_at (e.x);
    // Stored as an offset from the curve's painted amount, held to -1..1; find_curve_point adds
    // the amount back.
    const double v = juce::jlimit (-1.0f, 1.0f, _mouse_value (e.y) - painted_curve_value);

    const LockWithCounter::ScopedLock lock (*curve->state_lock);
    auto point = curve->value_tree.getChild (drag_point);
    // An index no longer in the tree leaves the drag without effect.
    if (! point.isValid())
        return;
    point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, curve->undo_manager);
    point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, v, curve->undo_manager);
}

void WaveDisplay::mouseUp (const juce::MouseEvent&)
{
    _end_drag();
}

void WaveDisplay::_end_drag()
{
    const auto& f1 = _fade_converter->fade_1_center_param;
    const auto& f2 = _fade_converter->fade_2_center_param;
    // Ends only the gestures the current mode began; with no drag in progress it just resets the
    // state.
    const bool grab_drag = drag_mode == fade_1_drag || drag_mode == fade_2_drag || drag_mode == fade_out_drag;
    if (drag_mode == fade_1_drag)
        end_gestures ({ f1, f2, _fade_1_length });
    else if (drag_mode == fade_2_drag)
        end_gestures ({ f2, _fade_2_length });
    else if (drag_mode == fade_out_drag)
        end_gestures ({ _fade_out_center, _fade_out_length });

    const bool ruler_drag = drag_start_zoom01 != -1.0f;
    if (ruler_drag)
    {
        end_gestures ({ _wd_zoom, _wd_skew });
        drag_start_zoom01 = -1.0f;
        drag_start_skew01 = -1.0f;
    }

    // One finish for the single transaction mouseDown opened on the display's undo manager.
    if ((grab_drag || ruler_drag) && _undo_manager != nullptr)
        _undo_manager->finish_transaction();

    drag_mode = no_drag;
    drag_point = -1;
}

void WaveDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    // The ruler is tested first, so a double-click there never touches points; without a callback
    // it does nothing.
    if (_ruler_band().contains (position.toFloat()))
    {
        if (on_auto_zoom_requested)
        {
            on_auto_zoom_requested();
            // Joins the transaction that the auto zoom opened.
            auto& v = value_of (_wd_skew);
            v.set_value_01_as_part_of_gesture (0.7f);
        }
        return;
    }

    if (_curve_is_selected())
        _add_or_remove_point (position);
}

void WaveDisplay::_add_or_remove_point (juce::Point<int> position)
{
    const auto curve = selected_curve;
    const int hit = find_curve_point ((float) position.x, (float) position.y);
    if (hit >= 0)
    {
        start_transaction (curve->undo_manager, "remove curve point");
        const LockWithCounter::ScopedLock lock (*curve->state_lock);
        curve->value_tree.removeChild (hit, curve->undo_manager);
        return;
    }

    start_transaction (curve->undo_manager, "add curve point");
    const double t = _curve_time_at (position.x);
    const double v = juce::jlimit (-1.0f, 1.0f, _mouse_value (position.y) - painted_curve_value);
    const LockWithCounter::ScopedLock lock (*curve->state_lock);
    // Filled before it joins the tree, so its properties need no undo manager. appendChild records
    // the addition as one step, at the end of the children rather than in time order.
    auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
    point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, nullptr);
    point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, v, nullptr);
    curve->value_tree.appendChild (point, curve->undo_manager);
}

int WaveDisplay::find_curve_point (float x, float y) const
{
    if (! _curve_is_selected())
        return -1;

    const auto axis = get_axis();
    // With a height of 200 and curve_dot_size 0.05, a dot is 10 px, so the box is 15 px and
    // reaches 7.5 px on each side of the point.
    const float ds = (float) getHeight() * curve_dot_size;
    const float box = 1.5f * ds;
    for (int i = 0; i < selected_curve->get_num_points(); ++i)
    {
        const auto point = selected_curve->value_tree.getChild (i);
        const auto t = (float) point.getProperty (VornCurve::VORN_CURVE_TIME_ID);
        const auto v = (float) point.getProperty (VornCurve::VORN_CURVE_VALUE_ID);
        const float x0 = axis.x_of (t) - 0.75f * ds;
        const float y0 = y_of_value (juce::jlimit (0.0f, 1.0f, v + painted_curve_value)) - 0.75f * ds;
        if (juce::Rectangle<float> (x0, y0, box, box).contains (x, y))
            return i;
    }
    return -1;
}

bool WaveDisplay::isInterestedInFileDrag (const juce::StringArray& files)
{
    // A dropped name that is no absolute path names no file we could find.
    const auto path = files.isEmpty() ? juce::String() : files[0];
    // An empty list gives an empty path, which is refused. Only the first file is checked, and
    // .zip is refused in any letter case.
    if (! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    return file.existsAsFile() && file.getFileExtension().toUpperCase() != ".ZIP";
}

void WaveDisplay::fileDragEnter (const juce::StringArray& files, int x, int)
{
    if (! isInterestedInFileDrag (files))
        return;
    drop_hover = true;
    // Three equal columns, one per layer: with a width of 600, x 450 gives 1350 / 600 = 2. The
    // right edge gives 3, which is clamped to 2.
    drop_layer = juce::jlimit (0, num_layers - 1, 3 * x / juce::jmax (getWidth(), 1));
    repaint();
}

void WaveDisplay::fileDragMove (const juce::StringArray&, int x, int)
{
    // No interest check here; only fileDragEnter sets drop_hover, which filesDropped requires.
    const int layer = juce::jlimit (0, num_layers - 1, 3 * x / juce::jmax (getWidth(), 1));
    if (layer != drop_layer)
    {
        drop_layer = layer;
        repaint();
    }
}

void WaveDisplay::fileDragExit (const juce::StringArray&)
{
    drop_hover = false;
    repaint();
}

void WaveDisplay::filesDropped (const juce::StringArray& files, int, int)
{
    if (! drop_hover)
        return;
    if (files_dropped.emit (files, drop_layer))
        return; // a receiver destroyed the display
    // Clears the hover and repaints, as when the drag leaves.
    fileDragExit (files);
}
} // namespace ormo
