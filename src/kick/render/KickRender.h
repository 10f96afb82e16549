#pragma once

#include "kick/CurvePoints.h"
#include "kick/render/MoogFilter.h"
#include "kick/render/RenderWorkers.h"
#include "kick/SamplePlayback.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ormo
{
/** Renders the whole kick offline into one mono array: three sample layers with two
    cross-fades, the driven ladder low-pass (optionally only above a crossover), glue
    saturation, output level, fade-out, optional clip, all shaped over time by six
    curves; then estimates the kick's pitch.

    The caller fills the inputs (layer snapshots, curve snapshots with their amounts and
    the settings below) and calls `render`: the kick's synthesiser does so on the message
    thread (its timer, a state load there), on the host's thread (its prepare step, a state
    load there) and, while the host processes non-real-time, on the processing thread
    before notes start; one render at a time, under the synthesiser's render lock. Never
    on a real-time thread. The ladder is one
    serial chain, run on the calling thread; the rest of the work runs beside it on those
    of the process's render workers that no other render holds (every renderer of the
    process shares them), and the result does not depend on how the work was shared. */
class KickRender
{
public:
    enum CurveIndex
    {
        gain_curve = 0,
        glue_curve,
        pitch_curve,
        cutoff_curve,
        resonance_curve,
        drive_curve,
        num_curves
    };

    static constexpr int num_layers = 3;
    static constexpr int control_interval = 32;
    static constexpr int samples_before_rate_known = 100;

    /** The highest rate whose longest kick (11 s and one sample) still has an int length. */
    static constexpr double highest_rate = (double) (std::numeric_limits<int>::max() - 1) / 11.0;

    /** A rate the render works at: finite, above 0 and not above `highest_rate`; any
        other gives the 100 silent samples of an unknown rate. */
    static bool is_usable_rate (double rate) noexcept { return std::isfinite (rate) && rate > 0.0 && rate <= highest_rate; }

    /** One layer's decoded sample, taken for a render. */
    struct KickWave
    {
        std::shared_ptr<const SamplePlayback> playback;
    };

    /** One curve's time-sorted points, taken for a render, and its amount. */
    struct KickCurve
    {
        std::shared_ptr<const CurvePointArray> points;
        float amount = 0.0f;
    };

    struct Layer
    {
        float offset = 0.0f;
        float phase = 0.0f;
        float gain_db = 0.0f;
        float pitch = 0.0f;
    };

    /** Renders with at most that many of the process's render workers beside the calling
        thread, those that are free when the render starts; a negative number takes every
        free one. */
    explicit KickRender (int max_workers = -1);
    ~KickRender();

    /** Renders a new kick from the inputs; raises `render_count` and sets the pitch texts.
        One caller at a time, on any thread but a real-time one (see the class); never
        called while `busy`. Allocates and waits for the render workers. */
    std::shared_ptr<juce::Array<float>> render();

    /** What a render feeds its ladder, so that the ladder can be measured alone on the very
        signal it gets: every sample as the ladder takes it (after the crossover and the
        input saturator), the targets of every control interval, and what the ladder gave.
        With the filter bypassed the inputs are the mix, which the ladder does not take. */
    struct LadderFeed
    {
        double rate = 0.0;
        bool bypass = false;
        std::vector<float> inputs, outputs;
        std::vector<MoogFilter::Targets> targets;
    };

    /** `render`, the same samples, recording what the ladder is fed into `feed`. For
        measurements only: it allocates the record's room beforehand. */
    std::shared_ptr<juce::Array<float>> render_recording_ladder (LadderFeed& feed);

    /** The number of samples a render at this rate makes from the present inputs; 100 while
        the rate is not known or not usable. */
    int get_kick_length() const;

    /** The most threads a render works with, the calling one included. */
    int get_num_threads() const;

    /** The threads the last render took, the calling one included: fewer than
        `get_num_threads` while other renders held workers. */
    int get_last_num_threads() const noexcept { return _last_num_threads; }

    std::atomic<bool> busy { false };
    // Stored by the synthesiser on whichever thread changes the rate; read once per render.
    std::atomic<double> render_rate { -1.0 };
    KickWave waves[num_layers];
    KickCurve curves[num_curves];
    juce::NormalisableRange<float> cutoff_range { 10.0f, 25000.0f, 0.0f, 0.17629144f, false };
    float fade_1_center = 0.0f;
    float fade_1_length = 0.0f;
    float fade_2_center = 0.0f;
    float fade_2_length = 0.0f;
    float fade_out_center = 0.0f;
    float fade_out_length = 0.0f;
    float crossover_hz = 100.0f;
    bool punch_protect = true;
    bool clip = true;
    Layer layers[num_layers];
    bool layer_on[num_layers] = { true, true, true };
    int render_count = -1;
    MoogFilter filter;
    juce::String pitch_note_text;
    juce::String pitch_hz_text;

private:
    struct Scratch;

    void _render_samples (float* out, int num_samples);

    const int _max_workers;
    std::shared_ptr<Scratch> _scratch;
    std::optional<juce::SharedResourcePointer<RenderWorkers>> _workers;
    int _last_num_threads = 1;
    LadderFeed* _feed = nullptr;
};
} // namespace ormo
