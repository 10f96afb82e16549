#pragma once

#include "engine/Synth.h"
#include "foundation/LockWithCounter.h"
#include "foundation/RealTimePtr.h"
#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "kick/render/KickRender.h"
#include "kick/render/KickRenderInputs.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

namespace ormo
{
class PluginParam;
class PluginProcessor;
class VornCurve;
class VornModel;
class VornVoice;

/** One published kick: the rendered mono samples and the rate they were rendered at
    (not above 0 for the silent kick made before the rate is known). Never changed
    once published. */
struct RenderedKick
{
    juce::Array<float> samples;
    double sample_rate = -1.0;
};

/** Turns the two relative fade centres into the absolute centre of the second
    cross-fade, so the render and the wave display place it alike, always at least
    `min_gap` seconds after the first. */
struct VornFadeConverter
{
    VornFadeConverter (std::shared_ptr<PluginParam> fade_1_center, std::shared_ptr<PluginParam> fade_2_center, float gap);

    /** (fade 1 centre + fade 2 centre) + min_gap, in seconds, in float. Any thread. */
    float get_fade_2_absolute_center() const noexcept;

    /** The rule on plain values. */
    static float absolute_center (float fade_1_center, float fade_2_center, float gap) noexcept;

    std::shared_ptr<PluginParam> fade_1_center_param;
    std::shared_ptr<PluginParam> fade_2_center_param;
    float min_gap = 0.0001f;

    /** The instance's state lock, held while an edit moves fade 1 and fade 2 together: the
        render reads both centres under it (offline on the processing thread), so it never
        sees one moved without the other. */
    std::shared_ptr<LockWithCounter> state_lock;
};

/** The kick's synthesiser. On the audio side its base does all note handling for the
    kick voices. On the message thread it keeps the rendered kick up to date: every
    change of a rendered parameter, curve, layer or the sample rate only raises
    `needs_update`; a 50 ms timer renders when it is raised and no render runs, and
    publishes the new kick through `rendered_kick` (the release pool frees old kicks
    on the message thread). The voices read the kick at note-on; the editor polls
    `published_render_count` and reads the kick, the pitch texts and the fade converter.

    While the host processes non-real-time the processing thread does not wait for the
    timer: before notes start it renders whatever changed itself, and the notes take that
    kick for certain (update_for_offline_notes). In real time nothing of this runs. */
class VornSynth : public Synth,
                  public juce::Timer,
                  public Receiver
{
public:
    static constexpr int render_interval_ms = 50;
    static constexpr float fade_min_gap = 0.0001f;
    /** Phase scaling of the layers: TRANSIENT x 0.002 s, BODY and TAIL x 0.02 s. */
    static constexpr float phase_scale[KickRender::num_layers] = { 0.002f, 0.02f, 0.02f };

    /** Renders the silent kick once and starts the timer. Message thread. */
    VornSynth (PluginProcessor* processor, VornModel* model);
    ~VornSynth() override;

    /** Renders and publishes when a render is due and none runs. Message thread (the
        timer); a render running on another thread is not waited for. While the host
        processes non-real-time, inputs the published kick was rendered from are not
        rendered again (the processing thread renders them before its notes). */
    void check_and_update_if_needed();

    /** Renders and publishes at once when a render is due, after waiting for one that
        runs. The host's prepare step and the end of a state load call it on their own
        threads, so that no note waits for the timer. Any thread but the audio thread. */
    void update_now();

    /** While the host processes non-real-time, before a sub-block in which notes start:
        renders and publishes here when the kick's inputs as they stand (parameters, curves,
        layers, rate) differ from those of the published kick, whatever the message thread
        does, so these notes start with the kick of their block. Reads the inputs under the
        state lock, so a state being applied is read whole; a lock another thread holds
        longer than host_state_wait_ms leaves the published kick (that thread may be
        waiting for the host, and the host for this block): the stall is logged once, and
        later notes try the lock once, without the wait, until a try gets it. First frees
        the kicks this synthesiser published that nothing plays any more, since a bounce
        may run no message loop to do it. Processing thread, never in real time: waits,
        allocates and frees. */
    void update_for_offline_notes();

    /** The log lines of a stall of the offline notes and of its end. */
    static juce::String offline_stall_line();
    static juce::String offline_stall_end_line();

    /** Whether the notes of the sub-block being rendered take the newest kick for certain
        (waiting for the hand-over) because the host processes non-real-time. Set by the
        model before each sub-block. Rendering thread: no allocation, no lock. */
    void set_offline_subblock (bool offline) noexcept { _offline_subblock.store (offline, std::memory_order_relaxed); }
    bool is_offline_subblock() const noexcept { return _offline_subblock.load (std::memory_order_relaxed); }

    /** Any thread: only raises the flag (the value is not used). */
    void set_needs_update (float value01);
    void set_needs_update();

    /** The rate of the next render; the thread that prepares playback. */
    void on_sample_rate_changed (double rate) override;
    void on_stop_all_sound() override {}
    void on_voice_added (Voice* voice) override;

    /** The output gain is read once per sub-block for all its voices. Audio thread: no
        allocation, no lock, no log, no signal. */
    void on_render_next_subblock_start (StereoBuffer& output, int num_samples) noexcept override;
    void on_render_next_subblock_end (StereoBuffer& output, int num_samples) noexcept override;

    /** The output gain for a voice: inside a sub-block the one read at its start, else the
        parameter's value now (1 without the parameter). Audio thread: no allocation, no lock. */
    float get_output_gain() const noexcept { return _in_subblock ? _subblock_gain : read_output_gain(); }
    float read_output_gain() const noexcept;

    void timerCallback() override;

    /** The newest kick for the message thread (waits for the hand-over's spin flag). */
    std::shared_ptr<RenderedKick> get_newest_kick() const { return rendered_kick.get_next(); }

    /** The pitch of the newest render. Message thread (waits while a render runs). */
    juce::String get_pitch_note_text() const;
    juce::String get_pitch_hz_text() const;

    PluginProcessor* const processor;
    VornModel* const model;
    KickRender renderer;
    RealTimePtr<RenderedKick> rendered_kick;
    Signal<int> on_kick_rendered;
    /** The render counter as of the last publication. Message thread: a render on another
        thread publishes its kick at once and its count through the message thread. */
    int published_render_count = -1;

    std::shared_ptr<PluginParam> fade_1_center_param;
    std::shared_ptr<PluginParam> fade_1_length_param;
    std::shared_ptr<PluginParam> fade_2_center_param;
    std::shared_ptr<PluginParam> fade_2_length_param;
    std::shared_ptr<PluginParam> fade_out_center_param;
    std::shared_ptr<PluginParam> fade_out_length_param;
    std::shared_ptr<VornFadeConverter> fade_converter;
    std::shared_ptr<PluginParam> master_gain_param;
    std::shared_ptr<PluginParam> curve_amount_params[KickRender::num_curves];
    std::shared_ptr<PluginParam> punch_protect_on_param;
    std::shared_ptr<PluginParam> clip_on_param;
    std::shared_ptr<PluginParam> wave_gain_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> wave_phase_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> wave_offset_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> wave_pitch_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> wave_mute_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> wave_solo_params[KickRender::num_layers];
    std::shared_ptr<PluginParam> velocity_on_param;

    std::array<std::shared_ptr<VornCurve>, KickRender::num_curves> curves;
    std::atomic<bool> needs_update { true };

    /** The voices as kick voices, in the order added; for the choke. */
    juce::Array<VornVoice*> kick_voices;

private:
    void _fill_render_inputs (double rate);
    /** With `only_when_changed`, a due render whose inputs equal the published kick's is
        left out (offline, the processing thread may have rendered them already). */
    void _update_if_needed (bool only_when_changed);
    void _render_and_publish (double rate, RenderInputsRecord inputs);
    void _tell_rendered (int render_count);

    // Audio thread only, like the hooks that set them.
    bool _in_subblock = false;
    float _subblock_gain = 1.0f;
    std::atomic<bool> _offline_subblock { false };

    // Written by the thread that prepares playback, taken by the next render, so the
    // rate kept with a kick is the one it was rendered at.
    std::atomic<double> _rate_for_next_render { -1.0 };

    // One render at a time, whichever thread renders; the renderer's inputs, counter
    // and pitch texts belong to its holder, and so does the record of the inputs the
    // published kick was rendered from. Taken after the state lock on every path that
    // holds both.
    juce::CriticalSection _render_lock;
    RenderInputsRecord _published_inputs;
    juce::WeakReference<Receiver> _weak_self;

    // A stall of the state lock met by the offline notes; the processing thread's.
    std::atomic<bool> _state_lock_stalled { false };

    // The count a render off the message thread tells, and whether a message to tell
    // it is in flight.
    std::atomic<int> _count_to_tell { -1 };
    std::atomic<bool> _tell_posted { false };
};
} // namespace ormo
