/*
 * Keeps one rendered kick for the voices to play, and re-renders it whenever a parameter, a
 * layer's wave, a curve or the sample rate changes. The constructor looks up every parameter by id
 * and connects the ones the render reads so that a change only raises `needs_update`. Rendering
 * then happens on the timer, on `update_now`, or before offline notes. Each render copies the
 * parameter values and snapshots of the layers and curves into `renderer`, renders, publishes the
 * result through `rendered_kick` and announces its render count on the message thread.
 * `_render_lock` guards `renderer`; the offline path takes the model's state lock before it.
 */
#include "kick/VornSynth.h"

#include "engine/PluginProcessor.h"
#include "foundation/MessageThread.h"
#include "kick/render/KickRenderInputs.h"
#include "kick/VornModel.h"
#include "kick/VornVoice.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"

#include <mutex>

namespace ormo
{
namespace
{
    // A missing parameter, or one with no float value, reads as 0, so a switch whose parameter is
    // absent counts as off.
    float ranged (const std::shared_ptr<PluginParam>& param) noexcept
    {
        return param != nullptr && param->float_value != nullptr ? param->float_value->get_ranged_value() : 0.0f;
    }

    // Same order as the curve pointers gathered into `curves` below, so index i pairs each amount
    // with its curve.
    const char* const curve_amount_ids[KickRender::num_curves] = { "crv_gain", "crv_sat", "crv_pitch", "crv_cutoff", "crv_reso", "crv_dirt" };
} // namespace

VornFadeConverter::VornFadeConverter (std::shared_ptr<PluginParam> fade_1, std::shared_ptr<PluginParam> fade_2, float gap)
    : fade_1_center_param (std::move (fade_1)),
      fade_2_center_param (std::move (fade_2)),
      min_gap (gap)
{
}

float VornFadeConverter::absolute_center (float center_1, float center_2, float gap) noexcept
{
    // The second fade's center is stored relative to the first, plus the minimum gap; for example
    // 0.2 + 0.3 + 0.05 gives 0.55.
    return (center_1 + center_2) + gap;
}

float VornFadeConverter::get_fade_2_absolute_center() const noexcept
{
    // Reads both centers live, with the same formula `_fill_render_inputs` uses for the render.
    return absolute_center (ranged (fade_1_center_param), ranged (fade_2_center_param), min_gap);
}

VornSynth::VornSynth (PluginProcessor* owner, VornModel* kick_model)
    : Synth (*kick_model),
      processor (owner),
      model (kick_model)
{
    auto get = [this] (const juce::String& id) { return param_registry->get_param (id); };

    fade_1_center_param = get ("fade_1_center");
    fade_1_length_param = get ("fade_1_length");
    fade_2_center_param = get ("fade_2_center");
    fade_2_length_param = get ("fade_2_length");
    fade_out_center_param = get ("fade_out_center");
    fade_out_length_param = get ("fade_out_length");
    fade_converter = std::make_shared<VornFadeConverter> (fade_1_center_param, fade_2_center_param, fade_min_gap);
    fade_converter->state_lock = model->state_lock;
    master_gain_param = get ("master_gain");
    for (int i = 0; i < KickRender::num_curves; ++i)
        curve_amount_params[i] = get (curve_amount_ids[i]);
    punch_protect_on_param = get ("punch_protect_on");
    clip_on_param = get ("clip_on");
    auto get_per_layer = [&get] (std::shared_ptr<PluginParam> (&out)[KickRender::num_layers], const char* name) {
        for (int i = 0; i < KickRender::num_layers; ++i)
            out[i] = get ("wave_" + juce::String (i + 1) + "_" + name);
    };
    get_per_layer (wave_gain_params, "gain");
    get_per_layer (wave_phase_params, "phase");
    get_per_layer (wave_offset_params, "offset");
    get_per_layer (wave_pitch_params, "pitch");
    get_per_layer (wave_mute_params, "mute");
    get_per_layer (wave_solo_params, "solo");
    velocity_on_param = get ("velocity_on");

    curves = { model->gain_curve, model->sat_curve, model->pitch_curve, model->cutoff_curve, model->reso_curve, model->dirt_curve };

    // Ensures the first check below renders even though no parameter has changed yet.
    needs_update = true;

    // Every parameter the render reads, in member order; the output gain and the
    // velocity switch are read by the voices and never cause a render.
    auto connect = [this] (const std::shared_ptr<PluginParam>& param) {
        // Only parameters with a float value can signal a change; others are read but never
        // trigger a render.
        if (param != nullptr && param->float_value != nullptr)
            param->float_value->_on_value01_changed.connect (this, [this] (float v) { set_needs_update (v); });
    };
    for (const auto* param : { &fade_1_center_param, &fade_1_length_param, &fade_2_center_param, &fade_2_length_param,
                               &fade_out_center_param, &fade_out_length_param })
        connect (*param);
    for (const auto& param : curve_amount_params)
        connect (param);
    connect (punch_protect_on_param);
    connect (clip_on_param);
    for (const auto* group : { &wave_gain_params, &wave_phase_params, &wave_offset_params, &wave_pitch_params, &wave_mute_params, &wave_solo_params })
        for (const auto& param : *group)
            connect (param);

    for (const auto& layer : model->wave_states)
        if (layer != nullptr)
            layer->_on_wave_changed.connect (this, [this] { set_needs_update(); });
    for (const auto& curve : curves)
        if (curve != nullptr)
            curve->_on_points_changed.connect (this, [this] { set_needs_update(); });

    // The async notification in `_render_and_publish` holds this weak reference and does nothing
    // once the synth is gone.
    _weak_self = this;

    // The voices have a (silent) kick from the start.
    check_and_update_if_needed();
    startTimer (render_interval_ms);
}

VornSynth::~VornSynth()
{
    unlink_from_all();
    // The timer keeps running until the connections are removed, so a tick can still arrive here;
    // it only renders.
    stopTimer();
}

void VornSynth::set_needs_update (float)
{
    // The new value is ignored: the render reads every parameter afresh.
    needs_update = true;
}

void VornSynth::set_needs_update()
{
    needs_update = true;
}

void VornSynth::on_sample_rate_changed (double rate)
{
    // Takes effect at the next render, which the raised flag causes on the next timer tick or
    // offline note.
    _rate_for_next_render = rate;
    needs_update = true;
}

void VornSynth::on_voice_added (Voice* voice)
{
    // Only kick voices are tracked; other voice types are accepted but not listed.
    if (auto* kick_voice = dynamic_cast<VornVoice*> (voice))
        kick_voices.add (kick_voice);
}

float VornSynth::read_output_gain() const noexcept
{
    const auto& param = master_gain_param;
    // Unlike `ranged`, a missing gain parameter reads as 1, unity gain, so the output is not
    // muted.
    return param != nullptr && param->float_value != nullptr ? param->float_value->get_ranged_value() : 1.0f;
}

void VornSynth::on_render_next_subblock_start (StereoBuffer&, int) noexcept
{
    // Read once per sub-block so that every voice in it uses the same gain.
    _subblock_gain = read_output_gain();
    _in_subblock = true;
}

void VornSynth::on_render_next_subblock_end (StereoBuffer&, int) noexcept
{
    _in_subblock = false;
}

void VornSynth::timerCallback()
{
    check_and_update_if_needed();
}

void VornSynth::_fill_render_inputs (double rate)
{
    auto& r = renderer;
    r.render_rate = rate;
    r.fade_1_center = ranged (fade_1_center_param);
    r.fade_1_length = ranged (fade_1_length_param);
    // Turns the stored relative center into the absolute position the renderer expects.
    r.fade_2_center = VornFadeConverter::absolute_center (r.fade_1_center, ranged (fade_2_center_param), fade_converter->min_gap);
    r.fade_2_length = ranged (fade_2_length_param);
    r.fade_out_center = ranged (fade_out_center_param);
    r.fade_out_length = ranged (fade_out_length_param);
    for (int i = 0; i < KickRender::num_curves; ++i)
        r.curves[i].amount = ranged (curve_amount_params[i]);
    r.crossover_hz = 100.0f;
    // Switch parameters count as on above 0.1, so only a clear on value enables them.
    r.punch_protect = ranged (punch_protect_on_param) > 0.1f;
    r.clip = ranged (clip_on_param) > 0.1f;
    for (int i = 0; i < KickRender::num_layers; ++i)
    {
        r.layers[i].gain_db = ranged (wave_gain_params[i]);
        r.layers[i].offset = ranged (wave_offset_params[i]);
        // The stored phase is multiplied by the layer's own `phase_scale` factor.
        r.layers[i].phase = ranged (wave_phase_params[i]) * phase_scale[i];
        r.layers[i].pitch = ranged (wave_pitch_params[i]);
        r.layer_on[i] = model->is_part_playing (i);
    }

    RenderLayers layers;
    for (size_t i = 0; i < layers.size(); ++i)
        layers[i] = model->wave_states[i];
    RenderCurves render_curves;
    for (size_t i = 0; i < render_curves.size(); ++i)
        render_curves[i] = curves[i];
    // The layers and curves are snapshotted here, under the caller's locks, so the render that
    // follows does not read the live objects.
    take_render_snapshots (r, layers, render_curves);
}

void VornSynth::check_and_update_if_needed()
{
    // A timer tick never waits: while another thread renders, it skips, and the still-raised flag
    // lets a later tick try again.
    const juce::ScopedTryLock sl (_render_lock);
    if (sl.isLocked())
        _update_if_needed (processor != nullptr && processor->isNonRealtime());
}

void VornSynth::update_now()
{
    const juce::ScopedLock sl (_render_lock);
    // Waits for the lock and renders even when the inputs equal the published ones.
    _update_if_needed (false);
}

void VornSynth::update_for_offline_notes()
{
    // The kicks of earlier notes that nothing plays any more: a bounce that runs no
    // message loop frees them here, or it would keep every kick it rendered.
    rendered_kick.release_unused();

    // After a stall each note tries the lock once, until a try gets it again: a thread
    // that keeps it would otherwise cost every note the whole wait.
    auto& state_lock = *model->state_lock;
    const bool stalled = _state_lock_stalled.load (std::memory_order_relaxed);
    // Before a stall the note waits up to `host_state_wait_ms`; during one the deadline is now, so
    // the loop makes a single try.
    const auto give_up_at = juce::Time::getMillisecondCounterHiRes() + (stalled ? 0 : TheState::host_state_wait_ms);
    while (! state_lock.try_lock())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= give_up_at)
        {
            if (! stalled)
            {
                _state_lock_stalled.store (true, std::memory_order_relaxed);
                // Logged once per stall; the matching end line is logged when a later try
                // succeeds.
                model->log_error (offline_stall_line());
            }
            return;
        }
        juce::Thread::sleep (1);
    }
    std::unique_lock<LockWithCounter> state_guard (state_lock, std::adopt_lock);
    if (stalled)
    {
        _state_lock_stalled.store (false, std::memory_order_relaxed);
        model->log_msg (offline_stall_end_line());
    }

    // Taken after the state lock, the same order as the timer path, which needs no state lock.
    const juce::ScopedLock render_guard (_render_lock);
    const double rate = _rate_for_next_render.load();
    _fill_render_inputs (rate);
    // The state lock is released before rendering: only copying the inputs needs it, not the
    // render.
    state_guard.unlock();

    auto inputs = RenderInputsRecord::of (renderer);
    // Runs regardless of `needs_update` and `renderer.busy`, comparing against the published
    // inputs instead.
    if (! inputs.same_as (_published_inputs))
        _render_and_publish (rate, std::move (inputs));
}

juce::String VornSynth::offline_stall_line()
{
    return "offline notes play the last kick: the state lock was held for more than " + juce::String (TheState::host_state_wait_ms)
           + " ms; each note tries it once until it is free again";
}

juce::String VornSynth::offline_stall_end_line()
{
    return "offline notes render their kick again: the state lock is free";
}

juce::String VornSynth::get_pitch_note_text() const
{
    const juce::ScopedLock sl (_render_lock);
    return renderer.pitch_note_text;
}

juce::String VornSynth::get_pitch_hz_text() const
{
    const juce::ScopedLock sl (_render_lock);
    return renderer.pitch_hz_text;
}

void VornSynth::_update_if_needed (bool only_when_changed)
{
    // Returns before clearing the flag, so a change during a busy render is kept for the next
    // check.
    if (renderer.busy.load())
        return;
    if (! needs_update.exchange (false))
        return;

    // A change from here on raises the flag again and causes the next render.
    const double rate = _rate_for_next_render.load();
    _fill_render_inputs (rate);
    auto inputs = RenderInputsRecord::of (renderer);
    if (only_when_changed && inputs.same_as (_published_inputs))
        return;
    _render_and_publish (rate, std::move (inputs));
}

void VornSynth::_render_and_publish (double rate, RenderInputsRecord inputs)
{
    // The rendered samples are swapped into a new kick object instead of copied, and `set_next`
    // hands that object to the voices.
    auto samples = renderer.render();

    auto kick = std::make_shared<RenderedKick>();
    kick->samples.swapWith (*samples);
    kick->sample_rate = rate;
    rendered_kick.set_next (kick);
    _published_inputs = std::move (inputs);

    const int count = renderer.render_count;
    if (MessageThread::check())
    {
        _tell_rendered (count);
        return;
    }

    // One message in flight at most, carrying the newest count when it runs: a bounce
    // with no message loop renders before every changed note and must not pile them up.
    _count_to_tell.store (count);
    // Only the first caller posts a message; later ones just update `_count_to_tell`, which the
    // message reads when it runs.
    if (_tell_posted.exchange (true))
        return;
    auto weak = _weak_self;
    juce::MessageManager::callAsync ([weak] {
        if (auto* self = dynamic_cast<VornSynth*> (weak.get()))
        {
            // Cleared before telling, so a render from another thread during the emit posts a new
            // message.
            self->_tell_posted = false;
            self->_tell_rendered (self->_count_to_tell.load());
        }
    });
}

void VornSynth::_tell_rendered (int count)
{
    // A count posted from another thread may arrive after a newer one.
    if (count <= published_render_count)
        return;
    published_render_count = count;
    on_kick_rendered.emit (count);
}
} // namespace ormo
