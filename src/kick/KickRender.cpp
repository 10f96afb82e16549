#include "kick/KickRender.h"

#include "kick/CrossoverSplit.h"
#include "kick/FastMath.h"
#include "kick/PitchEstimator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace ormo
{
namespace
{
    constexpr float one_twelfth = 0.083333336f;

    inline float limit (float x, float bound) noexcept { return std::min (std::max (x, -bound), bound); }

    bool is_playable (const std::shared_ptr<const SamplePlayback>& playback) noexcept
    {
        return playback != nullptr && SamplePlayback::is_playable_rate (playback->sample_rate)
               && playback->length >= 0 && playback->start >= 0
               && playback->samples.size() >= playback->length + SamplePlayback::num_trailing_zeros;
    }

    const SamplePlayback& empty_playback()
    {
        static const auto empty = SamplePlayback::make_empty();
        return *empty;
    }

    const SamplePlayback& playable (const std::shared_ptr<const SamplePlayback>& playback)
    {
        return is_playable (playback) ? *playback : empty_playback();
    }

    /** A cross-fade of a length centred on a time. */
    struct Fade
    {
        Fade (float centre_, float length_, double rate) noexcept
            : centre ((double) centre_), hard (length_ == 0.0f), scale (2.0 / (double) length_)
        {
            // Samples before `first_moving` are surely before the fade, those after
            // `last_moving` surely past it (a sample of margin for the rounding of t).
            const auto half = 0.5 * (double) length_;
            const auto from = std::floor ((centre - half) * rate) - 1.0;
            const auto to = std::ceil ((centre + half) * rate) + 1.0;
            first_moving = from > 0.0 ? (from < 2.0e9 ? (int) from : 2000000000) : 0;
            last_moving = to > 0.0 ? (to < 2.0e9 ? (int) to : 2000000000) : 0;

            // A length that is negative or not a number leaves nothing settled.
            if (! (std::isfinite (centre) && std::isfinite ((double) length_) && length_ >= 0.0f))
            {
                first_moving = 0;
                last_moving = 2000000000;
            }
        }

        double centre;
        bool hard;
        double scale;
        int first_moving = 0;
        int last_moving = 0;
    };

    /** One cross-fade's pair of gains at time t. */
    inline void fade_pair (double t, const Fade& fade, float& a, float& b) noexcept
    {
        if (fade.hard)
        {
            const bool before = t <= fade.centre;
            a = before ? 1.0f : 0.0f;
            b = before ? 0.0f : 1.0f;
            return;
        }

        const auto x = (t - fade.centre) * fade.scale;

        if (x <= -1.0)
        {
            a = 1.0f;
            b = 0.0f;
        }
        else if (x >= 1.0)
        {
            a = 0.0f;
            b = 1.0f;
        }
        else
        {
            a = (float) (0.5 - 0.5 * x);
            b = (float) (0.5 + 0.5 * x);
        }
    }

    /** The fade pairs for a run of increasing times; a fade is monotonic in time, so a
        run whose two ends agree on a settled side is settled throughout. */
    inline void fade_block (int j0, const double* t, int n, const Fade& fade, float* a, float* b) noexcept
    {
        if (j0 + n - 1 < fade.first_moving || j0 > fade.last_moving)
        {
            const bool before = j0 + n - 1 < fade.first_moving;
            std::fill (a, a + n, before ? 1.0f : 0.0f);
            std::fill (b, b + n, before ? 0.0f : 1.0f);
            return;
        }

        float a_first, b_first, a_last, b_last;
        fade_pair (t[0], fade, a_first, b_first);
        fade_pair (t[n - 1], fade, a_last, b_last);

        const bool settled_first = (a_first == 1.0f && b_first == 0.0f) || (a_first == 0.0f && b_first == 1.0f);

        if (settled_first && a_first == a_last && b_first == b_last)
        {
            std::fill (a, a + n, a_first);
            std::fill (b, b + n, b_first);
            return;
        }

        for (int k = 0; k < n; ++k)
            fade_pair (t[k], fade, a[k], b[k]);
    }

    /** Glue, output level, fade-out and clip for a run of samples: with glue s_v the
        signal y becomes tanh (10^s_v · y), blended with the dry signal below s_v = 0.1
        (s_v = 0 is the dry signal itself); then level × that × fade × 5, limited to ±1
        with the clip. */
    void glue_block (const float* y, const float* glue, const float* glue_drive, const float* level,
                     const float* fade, bool clip, float* out, int n) noexcept
    {
        int k = 0;

        bool all_dry = true;
        for (int i = 0; i < n; ++i)
            all_dry = all_dry && glue[i] == 0.0f;

        if (all_dry)
        {
            for (; k < n; ++k)
            {
                const auto value = level[k] * y[k] * fade[k] * 5.0f;
                out[k] = clip ? limit (value, 1.0f) : value;
            }

            return;
        }

       #if ORMO_FAST_MATH_SSE2
        const auto zero = _mm_setzero_ps();
        const auto tenth = _mm_set1_ps (0.1f); // (double) s_v < 0.1 exactly when s_v < 0.1f
        const auto ten = _mm_set1_ps (10.0f);
        const auto five = _mm_set1_ps (5.0f);
        const auto one = _mm_set1_ps (1.0f);
        const auto minus_one = _mm_set1_ps (-1.0f);

        for (; k + 4 <= n; k += 4)
        {
            const auto dry = _mm_loadu_ps (y + k);
            const auto s_v = _mm_loadu_ps (glue + k);
            const auto wet = fast_tanh (_mm_mul_ps (_mm_loadu_ps (glue_drive + k), dry));
            const auto blend = _mm_add_ps (dry, _mm_mul_ps (_mm_mul_ps (ten, s_v), _mm_sub_ps (wet, dry)));

            const auto below_tenth = _mm_cmplt_ps (s_v, tenth);
            auto s = _mm_or_ps (_mm_and_ps (below_tenth, blend), _mm_andnot_ps (below_tenth, wet));
            const auto is_dry = _mm_cmpeq_ps (s_v, zero);
            s = _mm_or_ps (_mm_and_ps (is_dry, dry), _mm_andnot_ps (is_dry, s));

            auto value = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (level + k), s), _mm_loadu_ps (fade + k)), five);

            if (clip)
                value = _mm_min_ps (_mm_max_ps (value, minus_one), one);

            _mm_storeu_ps (out + k, value);
        }
       #endif

        for (; k < n; ++k)
        {
            const auto s_v = glue[k];
            const auto dry = y[k];
            auto s = dry;

            if (s_v != 0.0f)
            {
                s = fast_tanh (glue_drive[k] * dry);

                if ((double) s_v < 0.1)
                    s = dry + 10.0f * s_v * (s - dry);
            }

            auto value = level[k] * s * fade[k] * 5.0f;

            if (clip)
                value = limit (value, 1.0f);

            out[k] = value;
        }
    }

    /** One layer as the sample loop reads it. */
    struct LayerReader
    {
        const float* data = nullptr;
        double length = 0.0;
        double position_at_zero = 0.0; // (offset + phase) × rate − start
        double position_per_step = 0.0; // the layer's rate / the render's rate
        float gain = 0.0f;
        float pitch_exponent = 0.0f;
        double acc = 0.0;
        bool active = false;

        /** The layer's value at its present play position, times its gain; 0 outside the
            stored samples. Allocates nothing. */
        inline float read() const noexcept
        {
            const auto pos = position_at_zero + acc * position_per_step;

            // Written so that a NaN position reads as outside.
            if (! (pos >= 0.0 && pos <= length))
                return 0.0f;

            const auto n = (int) pos;
            const auto f = pos - (double) n;
            const auto* s = data + n;
            const auto x0 = s[0];
            const auto x1 = s[1];
            const auto x2 = s[2];
            const auto x3 = s[3];
            const auto c1 = 0.5f * (x2 - x0);
            const auto c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
            const auto c3 = 1.5f * (x1 - x2) + 0.5f * (x3 - x0);
            return (float) ((double) x1 + f * ((double) c1 + f * ((double) c2 + f * (double) c3))) * gain;
        }

        /** Play positions only grow: once past the end the layer stays silent. */
        bool is_past_end() const noexcept { return position_at_zero + acc * position_per_step > length; }
    };
} // namespace

KickRender::KickRender() = default;

int KickRender::get_kick_length() const
{
    const double rate = render_rate;

    if (! (std::isfinite (rate) && rate > 0.0))
        return samples_before_rate_known;

    // NaN layer times are ignored, so the kick stays within 11 s and one sample.
    double longest = 0.0;

    for (int i = 0; i < num_layers; ++i)
    {
        const auto& playback = playable (waves[i].playback);
        const auto ratio = std::pow (2.0f, layers[i].pitch * one_twelfth);
        const auto seconds = ((double) playback.length + (double) playback.start + 100.0)
                             / ((double) ratio * playback.sample_rate);

        if (seconds > longest)
            longest = seconds;
    }

    const auto n = std::trunc (std::min (longest + 5.0, 10.0) * rate + 1.0) + std::trunc (rate);
    return (int) n;
}

std::shared_ptr<juce::Array<float>> KickRender::render()
{
    const bool was_busy = busy.exchange (true);
    auto result = std::make_shared<juce::Array<float>>();

    {
        juce::ScopedNoDenormals no_denormals;
        ++render_count;

        const double rate = render_rate;

        if (! (std::isfinite (rate) && rate > 0.0))
        {
            result->insertMultiple (0, 0.0f, samples_before_rate_known);
            ++render_count;
        }
        else
        {
            const auto num_samples = get_kick_length();
            result->insertMultiple (0, 0.0f, num_samples);
            _render_samples (result->getRawDataPointer(), num_samples);

            const auto hz = PitchEstimator::estimate (*result, rate);
            pitch_note_text = PitchEstimator::note_text (hz);
            pitch_hz_text = PitchEstimator::hz_text (hz);
        }
    }

    busy.exchange (was_busy);
    return result;
}

void KickRender::_render_samples (float* out, int num_samples)
{
    const double rate = render_rate;
    const double inv_rate = 1.0 / rate;

    CurveTimeIterator gain_curve_values (curves[gain_curve].points, curves[gain_curve].amount, true);
    CurveTimeIterator glue_curve_values (curves[glue_curve].points, curves[glue_curve].amount, true);
    CurveTimeIterator pitch_curve_values (curves[pitch_curve].points, curves[pitch_curve].amount, true);
    CurveTimeIterator cutoff_curve_values (curves[cutoff_curve].points, curves[cutoff_curve].amount, true);
    CurveTimeIterator resonance_curve_values (curves[resonance_curve].points, curves[resonance_curve].amount, true);
    CurveTimeIterator drive_curve_values (curves[drive_curve].points, curves[drive_curve].amount, true);

    const bool cutoff_has_points = curves[cutoff_curve].points != nullptr && ! curves[cutoff_curve].points->isEmpty();

    LayerReader readers[num_layers];

    for (int i = 0; i < num_layers; ++i)
    {
        const auto& playback = playable (waves[i].playback);
        auto& reader = readers[i];
        const auto gain_db = layers[i].gain_db;
        const auto gain = gain_db > -100.0f ? std::pow (10.0f, gain_db * 0.05f) : 0.0f;

        reader.data = playback.samples.begin();
        reader.length = (double) playback.length;
        reader.position_at_zero = ((double) layers[i].offset + (double) layers[i].phase) * playback.sample_rate
                                  - (double) playback.start;
        reader.position_per_step = playback.sample_rate * inv_rate;
        reader.gain = gain;
        reader.pitch_exponent = layers[i].pitch * one_twelfth;
        // A layer that is off or at no gain contributes exact zeros without being read.
        reader.active = layer_on[i] && gain != 0.0f;
    }

    CrossoverSplit crossover (crossover_hz, rate);
    const Fade fade_1 (fade_1_center, fade_1_length, rate);
    const Fade fade_2 (fade_2_center, fade_2_length, rate);
    const Fade fade_out (fade_out_center, fade_out_length, rate);

    filter.set_sample_rate (rate);
    filter.reset();

    // Everything of one control interval that does not depend on the ladder, computed a
    // block ahead: while the ladder runs through one block, the crossover already splits
    // the next one beside it.
    struct Block
    {
        int j0 = 0;
        int n = 0;
        float c = 0.0f, r = 0.0f, d = 0.0f; // cutoff, resonance and drive values at its start
        float v_glue[control_interval];
        float glue_drive[control_interval];
        float level[control_interval];
        float ao[control_interval];
        float mix[control_interval];
        float high[control_interval];
        float low[control_interval];
    };

    Block blocks[2];

    // Powers reused while their exponent stays the same (the usual flat curve).
    float last_pc = std::numeric_limits<float>::quiet_NaN();
    float last_increment[num_layers] = {};
    float last_glue = std::numeric_limits<float>::quiet_NaN();
    float last_glue_drive = 1.0f;
    float last_level = 1.0f;

    const auto prepare = [&] (Block& block, int j0) {
        const auto n = std::min (control_interval, num_samples - j0);
        block.j0 = j0;
        block.n = n;

        double t[control_interval];
        float tf[control_interval];

        for (int k = 0; k < n; ++k)
        {
            t[k] = (double) (j0 + k) / rate;
            tf[k] = (float) t[k];
        }

        block.c = cutoff_curve_values.value_at (tf[0]);
        block.r = resonance_curve_values.value_at (tf[0]);
        block.d = drive_curve_values.value_at (tf[0]);

        float v_gain[control_interval];
        float v_pitch[control_interval];
        gain_curve_values.values_at (tf, v_gain, n);
        glue_curve_values.values_at (tf, block.v_glue, n);
        pitch_curve_values.values_at (tf, v_pitch, n);

        float a1[control_interval], b1[control_interval];
        float a2[control_interval], b2[control_interval];
        float bo[control_interval];
        fade_block (j0, t, n, fade_1, a1, b1);
        fade_block (j0, t, n, fade_2, a2, b2);
        fade_block (j0, t, n, fade_out, block.ao, bo);

        // The play-position steps of the layers that still sound: a power per layer, rounded
        // once (the rounding of the exponent matters, it adds up over a whole kick), and
        // computed once only while the pitch curve holds its value.
        float pc[control_interval];
        float increments[num_layers][control_interval];
        bool pitch_held = true;

        for (int k = 0; k < n; ++k)
        {
            pc[k] = 6.0f * v_pitch[k] - 3.0f;
            pitch_held = pitch_held && pc[k] == last_pc;
        }

        for (int i = 0; i < num_layers; ++i)
        {
            if (! readers[i].active)
                continue;

            const auto exponent = readers[i].pitch_exponent;
            auto* increment = increments[i];

            if (pitch_held)
            {
                std::fill (increment, increment + n, last_increment[i]);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    increment[k] = exact_exp2 (exponent + pc[k]);

                last_increment[i] = increment[n - 1];
            }
        }

        last_pc = pc[n - 1];

        for (int k = 0; k < n; ++k)
        {
            const auto s_v = block.v_glue[k];

            if (s_v != last_glue)
            {
                last_glue = s_v;
                last_glue_drive = std::pow (10.0f, s_v);
                last_level = 1.0f - 0.2f * std::sqrt (s_v);
            }

            block.glue_drive[k] = last_glue_drive;
            block.level[k] = v_gain[k] * last_level;
        }

        // Layers, one at a time: each runs its own play position forward (not past the
        // kick's last sample).
        const auto advancing = j0 + n == num_samples ? n - 1 : n;
        float layer_values[num_layers][control_interval];

        for (int i = 0; i < num_layers; ++i)
        {
            auto& reader = readers[i];
            auto* values = layer_values[i];

            if (! reader.active)
            {
                std::fill (values, values + n, 0.0f);
                continue;
            }

            const auto* increment = increments[i];

            for (int k = 0; k < n; ++k)
            {
                values[k] = reader.read();

                if (k < advancing)
                    reader.acc += (double) increment[k];
            }

            if (reader.is_past_end())
                reader.active = false;
        }

        for (int k = 0; k < n; ++k)
            block.mix[k] = a2[k] * (a1[k] * layer_values[0][k] + b1[k] * layer_values[1][k]) + b2[k] * layer_values[2][k];
    };

    prepare (blocks[0], 0);

    // Without cutoff points the cutoff value never moves: the bypass holds for the whole kick.
    const bool bypass = blocks[0].c == 1.0f && ! cutoff_has_points;
    const bool split = punch_protect && ! bypass;

    if (split)
        for (int k = 0; k < blocks[0].n; ++k)
            crossover.split (blocks[0].mix[k], blocks[0].low[k], blocks[0].high[k]);

    float last_c = 0.0f, last_r = 0.0f, last_d = 0.0f;
    int index = 0;

    for (int j0 = 0; j0 < num_samples; j0 += control_interval, index ^= 1)
    {
        auto& block = blocks[index];
        auto& next = blocks[index ^ 1];
        const auto n = block.n;

        // Control rate: cutoff, resonance and drive once per interval. A value that did not
        // move would set the same again, which changes nothing: it is skipped.
        if (j0 == 0 || block.c != last_c)
            filter.set_cutoff (cutoff_range.convertFrom0to1 (block.c));
        if (j0 == 0 || block.r != last_r)
            filter.set_resonance (block.r);
        if (j0 == 0 || block.d != last_d)
            filter.set_drive (std::pow (2.0f, 4.321928f * block.d));

        last_c = block.c;
        last_r = block.r;
        last_d = block.d;
        const auto post = 1.0f + 6.0f * block.d * block.d;

        if (j0 == 0)
            filter.reset();

        const bool has_next = j0 + control_interval < num_samples;

        if (has_next)
            prepare (next, j0 + control_interval);

        float y[control_interval];

        if (bypass)
        {
            std::copy (block.mix, block.mix + n, y);
        }
        else
        {
            float driven[control_interval];
            filter.drive_inputs (split ? block.high : block.mix, driven, n);

            const auto next_n = has_next && split ? next.n : 0;

            filter.run_regrouped (
                driven, n,
                [&] (int k) noexcept {
                    if (k < next_n)
                        crossover.split (next.mix[k], next.low[k], next.high[k]);
                },
                [&] (int k, float filtered) noexcept {
                    y[k] = limit (filtered * post, 20.0f) + (split ? block.low[k] : 0.0f);
                });
        }

        glue_block (y, block.v_glue, block.glue_drive, block.level, block.ao, clip, out + j0, n);
    }
}
} // namespace ormo
