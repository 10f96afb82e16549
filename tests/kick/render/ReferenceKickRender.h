#pragma once

// A literal, slow rendering of the kick, one step after the other for every sample,
// used as the oracle the fast render is compared with.

#include "kick/render/KickRender.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace ormo::test
{
inline void reference_fade (double t, float c, float len, float& a, float& b)
{
    if (len == 0.0f)
    {
        if (t <= (double) c) { a = 1.0f; b = 0.0f; }
        else { a = 0.0f; b = 1.0f; }
        return;
    }

    const double x = 2.0 * (t - (double) c) / (double) len;

    if (x <= -1.0) { a = 1.0f; b = 0.0f; }
    else if (x >= 1.0) { a = 0.0f; b = 1.0f; }
    else { a = (float) (0.5 - 0.5 * x); b = (float) (0.5 + 0.5 * x); }
}

/** Renders the samples of a kick from the render's inputs with a filter of its own: the
    single-precision one, or a double-precision transcription of its steps, whose output
    goes on in single precision. The crossover in front of it works in single precision,
    or in double for the exact kick. */
template <typename Filter, typename CrossoverSample = float>
juce::Array<float> reference_render (const KickRender& in, Filter& filter)
{
    juce::Array<float> out;
    const double rate = in.render_rate;

    if (! (rate > 0.0))
    {
        out.insertMultiple (0, 0.0f, 100);
        return out;
    }

    const SamplePlayback* w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = in.waves[i].playback.get();

    double longest = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        const double ti = (double) (w[i]->length + w[i]->start + 100)
                          / ((double) std::pow (2.0f, in.layers[i].pitch * 0.083333336f) * w[i]->sample_rate);
        longest = std::max (longest, ti);
    }

    const int n = (int) (std::trunc (std::min (longest + 5.0, 10.0) * rate + 1.0) + std::trunc (rate));
    out.insertMultiple (0, 0.0f, n);

    std::unique_ptr<CurveTimeIterator> it[6];
    for (int i = 0; i < 6; ++i)
        it[i] = std::make_unique<CurveTimeIterator> (in.curves[i].points, in.curves[i].amount, true);

    auto& v_gain = *it[KickRender::gain_curve];
    auto& v_glue = *it[KickRender::glue_curve];
    auto& v_pitch = *it[KickRender::pitch_curve];
    auto& v_cut = *it[KickRender::cutoff_curve];
    auto& v_res = *it[KickRender::resonance_curve];
    auto& v_drive = *it[KickRender::drive_curve];

    float gain[3];
    for (int i = 0; i < 3; ++i)
        gain[i] = in.layers[i].gain_db > -100.0f ? std::pow (10.0f, in.layers[i].gain_db * 0.05f) : 0.0f;

    juce::dsp::LinkwitzRileyFilter<CrossoverSample> crossover;
    crossover.prepare ({ rate, 32, 1 });
    crossover.setCutoffFrequency (in.crossover_hz);

    filter.set_sample_rate (rate);
    filter.reset();

    double acc[3] = { 0.0, 0.0, 0.0 };
    float c = 0.0f;
    float post = 1.0f;

    for (int j = 0; j < n; ++j)
    {
        const double t = (double) j / rate;
        const float tf = (float) t;

        if (j % 32 == 0)
        {
            c = v_cut.value_at (tf);
            filter.set_cutoff (in.cutoff_range.convertFrom0to1 (c));
            filter.set_resonance (v_res.value_at (tf));
            const float d = v_drive.value_at (tf);
            filter.set_drive (std::pow (2.0f, 4.321928f * d));
            post = 1.0f + 6.0f * d * d;

            if (j == 0)
                filter.reset();
        }

        float l[3];
        for (int i = 0; i < 3; ++i)
        {
            const double pos = ((double) in.layers[i].offset + ((double) in.layers[i].phase + acc[i] / rate)) * w[i]->sample_rate
                               - (double) w[i]->start;
            float value = 0.0f;

            if (pos >= 0.0 && pos <= (double) w[i]->length)
            {
                const int k = (int) std::floor (pos);
                const double f = pos - (double) k;
                const float x0 = w[i]->samples[k];
                const float x1 = w[i]->samples[k + 1];
                const float x2 = w[i]->samples[k + 2];
                const float x3 = w[i]->samples[k + 3];
                const float c1 = 0.5f * (x2 - x0);
                const float c2 = x0 - 2.5f * x1 + 2.0f * x2 - 0.5f * x3;
                const float c3 = 1.5f * (x1 - x2) + 0.5f * (x3 - x0);
                value = (float) ((double) x1 + f * ((double) c1 + f * ((double) c2 + f * (double) c3)));
            }

            l[i] = in.layer_on[i] ? value * gain[i] : 0.0f;
        }

        float a1, b1, a2, b2, ao, bo;
        reference_fade (t, in.fade_1_center, in.fade_1_length, a1, b1);
        reference_fade (t, in.fade_2_center, in.fade_2_length, a2, b2);
        reference_fade (t, in.fade_out_center, in.fade_out_length, ao, bo);

        const float m = a2 * (a1 * l[0] + b1 * l[1]) + b2 * l[2];

        const bool cutoff_has_points = in.curves[KickRender::cutoff_curve].points != nullptr
                                       && in.curves[KickRender::cutoff_curve].points->size() > 0;
        float y;

        if (c == 1.0f && ! cutoff_has_points)
        {
            y = m;
        }
        else if (! in.punch_protect)
        {
            y = juce::jlimit (-20.0f, 20.0f, (float) filter.process_sample (m) * post);
        }
        else
        {
            CrossoverSample low, high;
            crossover.processSample (0, m, low, high);
            y = juce::jlimit (-20.0f, 20.0f, (float) filter.process_sample (high) * post) + (float) low;
        }

        const float s_v = v_glue.value_at (tf);
        float s = std::tanh (std::pow (10.0f, s_v) * y);
        if ((double) s_v < 0.1)
            s = y + 10.0f * s_v * (s - y);

        float value = v_gain.value_at (tf) * (1.0f - 0.2f * std::sqrt (s_v)) * s * ao * 5.0f;

        if (in.clip)
            value = juce::jlimit (-1.0f, 1.0f, value);

        out.set (j, value);

        if (j != n - 1)
        {
            const float pc = 6.0f * v_pitch.value_at (tf) - 3.0f;
            // The power rounded once to float. The library's powf and exp2f are an ulp off for
            // some arguments, and a pitch held at such an argument repeats that ulp at every
            // step: over an 11 s kick the play positions drift by hundredths of a sample.
            for (int i = 0; i < 3; ++i)
                acc[i] += (double) (float) std::exp2 ((double) (in.layers[i].pitch * 0.083333336f + pc));
        }
    }

    return out;
}
} // namespace ormo::test
