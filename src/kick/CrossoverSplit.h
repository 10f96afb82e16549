#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace ormo
{
/** The framework's fourth-order Linkwitz-Riley crossover (juce::dsp::LinkwitzRileyFilter)
    for one channel, splitting one sample into a low and a high band with the very same
    arithmetic, but inline with its state in registers: the render calls it once per
    sample on the ladder's critical path, where an out-of-line call costs as much as the
    ladder itself. */
class CrossoverSplit
{
public:
    CrossoverSplit (float cutoff_hz, double rate) noexcept
    {
        _g = (float) std::tan (juce::MathConstants<double>::pi * cutoff_hz / rate);
        _r2 = (float) std::sqrt (2.0);
        _h = (float) (1.0 / (1.0 + _r2 * _g + _g * _g));
    }

    /** Allocates nothing, calls nothing. */
    inline void split (float x, float& low, float& high) noexcept
    {
        const auto y_h = (x - (_r2 + _g) * _s1 - _s2) * _h;

        const auto y_b = _g * y_h + _s1;
        _s1 = _g * y_h + y_b;

        const auto y_l = _g * y_b + _s2;
        _s2 = _g * y_b + y_l;

        const auto y_h2 = (y_l - (_r2 + _g) * _s3 - _s4) * _h;

        const auto y_b2 = _g * y_h2 + _s3;
        _s3 = _g * y_h2 + y_b2;

        const auto y_l2 = _g * y_b2 + _s4;
        _s4 = _g * y_b2 + y_l2;

        low = y_l2;
        high = y_l - _r2 * y_b + y_h - y_l2;
    }

private:
    float _g, _r2, _h;
    float _s1 = 0.0f, _s2 = 0.0f, _s3 = 0.0f, _s4 = 0.0f;
};
} // namespace ormo
