#include "kick/KickRender.h"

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

    /** One cross-fade's pair of gains at time t. */
    inline void fade_pair (double t, float centre, float length, float& a, float& b) noexcept
    {
        if (length == 0.0f)
        {
            const bool before = t <= (double) centre;
            a = before ? 1.0f : 0.0f;
            b = before ? 0.0f : 1.0f;
            return;
        }

        const auto x = 2.0 * (t - (double) centre) / (double) length;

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
    inline void fade_block (const double* t, int n, float centre, float length, float* a, float* b) noexcept
    {
        float a_first, b_first, a_last, b_last;
        fade_pair (t[0], centre, length, a_first, b_first);
        fade_pair (t[n - 1], centre, length, a_last, b_last);

        const bool settled_first = (a_first == 1.0f && b_first == 0.0f) || (a_first == 0.0f && b_first == 1.0f);

        if (settled_first && a_first == a_last && b_first == b_last)
        {
            std::fill (a, a + n, a_first);
            std::fill (b, b + n, b_first);
            return;
        }

        for (int k = 0; k < n; ++k)
            fade_pair (t[k], centre, length, a[k], b[k]);
    }

    /** One layer as the sample loop reads it. */
    struct LayerReader
    {
        const float* data = nullptr;
        double length = 0.0;
        double sample_rate = 0.0;
        double start = 0.0;
        double offset = 0.0;
        double phase = 0.0;
        float gain = 0.0f;
        float pitch_exponent = 0.0f;
        double acc = 0.0;
        bool active = false;

        /** The layer's value at its present play position (before the gain).
            Allocates nothing. */
        inline float read (double inv_rate) noexcept
        {
            const auto pos = (offset + (phase + acc * inv_rate)) * sample_rate - start;

            // Written so that a NaN position reads as outside.
            if (! (pos >= 0.0 && pos <= length))
            {
                // Play positions only grow: past the end the layer stays silent.
                if (pos > length)
                    active = false;
                return 0.0f;
            }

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
            return (float) ((double) x1 + f * ((double) c1 + f * ((double) c2 + f * (double) c3)));
        }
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
        reader.sample_rate = playback.sample_rate;
        reader.start = (double) playback.start;
        reader.offset = (double) layers[i].offset;
        reader.phase = (double) layers[i].phase;
        reader.gain = gain;
        reader.pitch_exponent = layers[i].pitch * one_twelfth;
        // A layer that is off or at no gain contributes exact zeros without being read.
        reader.active = layer_on[i] && gain != 0.0f;
    }

    juce::dsp::LinkwitzRileyFilter<float> crossover;
    crossover.prepare ({ rate, (juce::uint32) control_interval, 1 });
    crossover.setCutoffFrequency (crossover_hz);

    filter.set_sample_rate (rate);
    filter.reset();

    // Per-block values: the arrays of one control interval.
    double t[control_interval];
    float tf[control_interval];
    float v_gain[control_interval];
    float v_glue[control_interval];
    float v_pitch[control_interval];
    float a1[control_interval], b1[control_interval];
    float a2[control_interval], b2[control_interval];
    float ao[control_interval], bo[control_interval];
    float increments[num_layers][control_interval];

    // Powers reused while their exponent stays the same (the usual flat curve).
    float last_pc = std::numeric_limits<float>::quiet_NaN();
    float last_increment[num_layers] = {};
    float last_glue = std::numeric_limits<float>::quiet_NaN();
    float glue_drive = 1.0f;
    float glue_level = 1.0f;

    float post = 1.0f;
    bool bypass = false;

    for (int j0 = 0; j0 < num_samples; j0 += control_interval)
    {
        const auto n = std::min (control_interval, num_samples - j0);

        for (int k = 0; k < n; ++k)
        {
            t[k] = (double) (j0 + k) / rate;
            tf[k] = (float) t[k];
        }

        // Control rate: cutoff, resonance and drive once per interval.
        {
            const auto c = cutoff_curve_values.value_at (tf[0]);
            filter.set_cutoff (cutoff_range.convertFrom0to1 (c));
            filter.set_resonance (resonance_curve_values.value_at (tf[0]));
            const auto d = drive_curve_values.value_at (tf[0]);
            filter.set_drive (std::pow (2.0f, 4.321928f * d));
            post = 1.0f + 6.0f * d * d;

            if (j0 == 0)
                filter.reset();

            bypass = c == 1.0f && ! cutoff_has_points;
        }

        gain_curve_values.values_at (tf, v_gain, n);
        glue_curve_values.values_at (tf, v_glue, n);
        pitch_curve_values.values_at (tf, v_pitch, n);

        fade_block (t, n, fade_1_center, fade_1_length, a1, b1);
        fade_block (t, n, fade_2_center, fade_2_length, a2, b2);
        fade_block (t, n, fade_out_center, fade_out_length, ao, bo);

        for (int k = 0; k < n; ++k)
        {
            const auto pc = 6.0f * v_pitch[k] - 3.0f;

            if (pc != last_pc)
            {
                last_pc = pc;

                for (int i = 0; i < num_layers; ++i)
                    last_increment[i] = std::exp2 (readers[i].pitch_exponent + pc);
            }

            for (int i = 0; i < num_layers; ++i)
                increments[i][k] = last_increment[i];
        }

        for (int k = 0; k < n; ++k)
        {
            const auto j = j0 + k;

            float l[num_layers];

            for (int i = 0; i < num_layers; ++i)
                l[i] = readers[i].active ? readers[i].read (inv_rate) * readers[i].gain : 0.0f;

            const auto m = a2[k] * (a1[k] * l[0] + b1[k] * l[1]) + b2[k] * l[2];

            float y;

            if (bypass)
            {
                y = m;
            }
            else if (punch_protect)
            {
                float low, high;
                crossover.processSample (0, m, low, high);
                y = juce::jlimit (-20.0f, 20.0f, filter.process_sample (high) * post) + low;
            }
            else
            {
                y = juce::jlimit (-20.0f, 20.0f, filter.process_sample (m) * post);
            }

            const auto s_v = v_glue[k];
            auto s = y;

            if (s_v != 0.0f)
            {
                if (s_v != last_glue)
                {
                    last_glue = s_v;
                    glue_drive = std::pow (10.0f, s_v);
                    glue_level = 1.0f - 0.2f * std::sqrt (s_v);
                }

                s = std::tanh (glue_drive * y);

                if ((double) s_v < 0.1)
                    s = y + 10.0f * s_v * (s - y);
            }
            else
            {
                glue_level = 1.0f;
                last_glue = 0.0f;
            }

            auto value = v_gain[k] * glue_level * s * ao[k] * 5.0f;

            if (clip)
                value = juce::jlimit (-1.0f, 1.0f, value);

            out[j] = value;

            if (j != num_samples - 1)
                for (int i = 0; i < num_layers; ++i)
                    readers[i].acc += (double) increments[i][k];
        }
    }
}
} // namespace ormo
