/*
 * Wires the editor's tempo, sync, auto-play and auto-zoom controls to the shared playhead and
 * model flags. Each toggle starts from its atomic flag and writes back on every change. The bpm
 * label runs a press, drag, release cycle: press stops host sync and records the start tempo, drag
 * sets the tempo from that start, and release sets it to -1 so later drags are ignored. Auto-zoom
 * sets the zoom parameter so the window spans the newest kick's audible samples.
 */
#include "editor/VornUi.h"

#include "editor/WaveDisplay.h"
#include "engine/Playhead.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"

#include <cmath>

namespace ormo
{
void VornUi::_bind_tempo_and_zoom()
{
    // Controls missing from the layout are skipped, and the rest still bind.
    if (auto* auto_zoom = _uikit.get_as<Layoutable> ("auto_zoom"))
        auto_zoom->_observer._on_mouse_down.connect (this, [this] { on_auto_zoom_clicked(); });
    if (auto* display = _uikit.get_as<WaveDisplay> ("wave_display"))
        display->on_auto_zoom_requested = [this] { on_auto_zoom_clicked(); };

    auto& playhead = *_vorn_processor.playhead;
    if (auto* sync = _uikit.get_as<TextToggleButton> ("tempo_sync"))
    {
        sync->setToggleState (playhead.sync_to_host.load(), juce::sendNotification);
        sync->on_new_state.connect (this, [this] (bool on) { _vorn_processor.playhead->sync_to_host.store (on); });
    }

    if (auto* bpm = _uikit.get_as<TextLabel> ("bpm_value"))
    {
        bpm->_observer._on_mouse_down.connect (this, [this] { _tempo_pressed(); });
        bpm->_observer.mouse_drag.connect (this, [this] (const juce::MouseEvent& e) { _tempo_dragged (e); });
        bpm->_observer._on_mouse_up.connect (this, [this] { tempo_start_bpm = -1.0; });
    }

    if (auto* play = _uikit.get_as<TextToggleButton> ("auto_play"))
    {
        play->setToggleState (_model->auto_play_on.load(), juce::sendNotification);
        play->on_new_state.connect (this, [this] (bool on) { _model->auto_play_on.store (on); });
    }
}

void VornUi::_tempo_pressed()
{
    // The block loop writes the tempo only while following the host: off first.
    auto& playhead = *_vorn_processor.playhead;
    playhead.sync_to_host.store (false);
    if (auto* sync = _uikit.get_as<TextToggleButton> ("tempo_sync"))
        sync->setToggleState (false, juce::sendNotification);
    tempo_start_bpm = playhead.bpm.load();
}

void VornUi::_tempo_dragged (const juce::MouseEvent& e)
{
    if (tempo_start_bpm < 0.0)
        return;
    // Up raises the tempo: the editor's whole height is 400 bpm, always counted from the press.
    const int dy = e.getDistanceFromDragStartY();
    // With a 400 px editor, dragging up 100 px gives dy -100 and delta +100, so 120 bpm becomes
    // 220; the sum is clamped to 20..999 and then truncated to whole bpm.
    const float delta = (float) (dy * -400) / (float) juce::jmax (1, getHeight());
    const double tempo = std::trunc (juce::jlimit (20.0, 999.0, tempo_start_bpm + (double) delta));
    _vorn_processor.playhead->bpm.store (tempo);
}

void VornUi::on_auto_zoom_clicked()
{
    // The kick's own rate: the model's may already be the next render's.
    const auto kick = _model->synth->get_newest_kick();
    if (kick == nullptr || ! (kick->sample_rate > 0.0))
        return;

    int audible = 0;
    // Scans back from the end. audible counts the samples up to and including the last one above
    // 1e-20 in magnitude, and a silent or empty kick leaves 0.
    for (int i = kick->samples.size(); --i >= 0;)
    {
        if (std::abs (kick->samples.getUnchecked (i)) > 1.0e-20f)
        {
            audible = i + 1;
            break;
        }
    }
    if (audible == 0)
        return;

    const auto zoom = _model->param_registry->get_param ("wd_zoom");
    if (zoom == nullptr)
        return;
    auto& value = *zoom->float_value;
    const auto& range = value._get_range();

    // The display shows (min + max - zoom) seconds: the audible kick and 1000 samples.
    const auto window = (float) ((double) (audible + 1000) / kick->sample_rate);
    // For 44100 audible samples at 44100 Hz the window is 45100 / 44100, about 1.023 s.
    const float z = juce::jlimit (range.start, range.end, range.end - window + range.start);

    // Makes the zoom change one undo step; without an undo manager the value is still set.
    if (_undo_manager != nullptr)
        _undo_manager->start_new_transaction ("Auto Zoom");
    value.set_value_01_as_part_of_gesture (value.convert_to_01 (z));
}
} // namespace ormo
