#pragma once

// The ladder filter's per-sample steps written out once more, in double precision and
// without regrouping: what the single-precision filter approximates. The settings (the
// coefficient and feedback targets, the drive and its gains) and the two ramps, whose
// values are single-precision by definition, are worked out in single precision as the
// filter does, so that only the saturators, the feedback and the four stages differ.
// Same operations as the filter (set_sample_rate, reset, set_cutoff, set_resonance,
// set_drive, process_sample), so the reference render can take either.

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormo::test
{
class DoubleLadder
{
public:
    DoubleLadder()
    {
        set_sample_rate (1000.0);
        reset();
    }

    void set_sample_rate (double rate)
    {
        if (rate == _rate)
            return;

        _rate = rate;
        // The number of steps is taken in single precision.
        const auto steps = std::floor ((float) rate * 0.002f);
        _cutoff.steps = steps > 0.0f ? (int) steps : 0;
        _resonance.steps = _cutoff.steps;
        _cutoff.jump();
        _resonance.jump();
        _omega = (float) (-6.2831855f / rate);
        _cutoff.set (std::exp (_omega * _cutoff_hz));
    }

    void reset()
    {
        for (auto& s : _state)
            s = 0.0;
        _cutoff.jump();
        _resonance.jump();
    }

    void set_cutoff (float hz)
    {
        _cutoff_hz = hz;
        _cutoff.set (std::exp (_omega * hz));
    }

    void set_resonance (float r) { _resonance.set (0.80999994f * r + 0.1f); }

    void set_drive (float g)
    {
        if ((double) g == _drive)
            return;

        const auto feedback_drive = 0.96f + 0.04f * g;
        _drive = g;
        _input_gain = std::pow (g, -1.2221125f);
        _feedback_drive = feedback_drive;
        _feedback_gain = std::pow (feedback_drive, -1.2221125f);
    }

    double process_sample (double x)
    {
        const auto p = (double) _cutoff.next();
        const auto k = (double) _resonance.next();
        const auto y4 = _state[4];

        auto a = x;
        auto b = y4;

        if (_drive != 1.0)
        {
            a = saturate (_drive * x);
            b = saturate (_feedback_drive * y4);
        }

        a *= _input_gain;
        b *= _feedback_gain;

        const auto u = (b - 0.5 * a) * (-4.0 * k) + a;
        double in = u;
        double in_old = _state[0];

        for (int i = 1; i <= 4; ++i)
        {
            const auto s = (1.0 - p) * (in + 0.3 * in_old) / 1.3 + p * _state[i];
            in_old = _state[i];
            _state[i] = s;
            in = s;
        }

        _state[0] = u;
        return 1.2 * _state[2];
    }

    static double saturate (double z)
    {
        if (z > 3.647)
            return 1.0;
        if (z < -3.647)
            return -1.0;
        const auto z2 = z * z;
        return z * (z2 * z2 + 105.0 * z2 + 945.0) / (15.0 * z2 * z2 + 420.0 * z2 + 945.0);
    }

private:
    /** A linear ramp in single precision: a target equal within float tolerance is
        ignored, a ramp of n steps lands on its target at the n-th step. */
    struct Ramp
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int countdown = 0, steps = 0;

        void set (float value)
        {
            const auto difference = std::abs (value - target);
            if (difference <= std::numeric_limits<float>::min()
                || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (value), std::abs (target)))
                return;

            if (steps <= 0)
            {
                current = target = value;
                countdown = 0;
                return;
            }

            target = value;
            countdown = steps;
            step = (target - current) / (float) steps;
        }

        float next()
        {
            if (countdown <= 0)
                return target;
            current = --countdown == 0 ? target : current + step;
            return current;
        }

        void jump()
        {
            current = target;
            countdown = 0;
        }
    };

    double _rate = -1.0;
    float _omega = 0.0f;
    float _cutoff_hz = 200.0f;
    double _drive = 1.2f;
    double _input_gain = std::pow (1.2f, -1.2221125f);
    double _feedback_drive = 0.96f + 0.04f * 1.2f;
    double _feedback_gain = std::pow (0.96f + 0.04f * 1.2f, -1.2221125f);
    double _state[5] = {};
    Ramp _cutoff;
    Ramp _resonance { 0.1f, 0.1f, 0.0f, 0, 0 };
};
} // namespace ormo::test
