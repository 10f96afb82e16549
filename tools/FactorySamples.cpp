#include "FactorySamples.h"

#include <cmath>

namespace ormo::factory
{
namespace
{
constexpr double two_pi = juce::MathConstants<double>::twoPi;

/** `seconds` of the sample function (time in seconds to value), normalised to peak 1. */
template <typename Fn>
juce::AudioBuffer<float> synthesise (double seconds, Fn&& sample)
{
    juce::AudioBuffer<float> buffer (1, (int) std::lround (seconds * FactorySamples::rate));
    auto* out = buffer.getWritePointer (0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        out[i] = (float) sample (i / FactorySamples::rate);

    if (const auto peak = buffer.getMagnitude (0, 0, buffer.getNumSamples()); peak > 0.0f)
        buffer.applyGain (1.0f / peak);
    return buffer;
}

/** A sine whose frequency glides exponentially from `from` to `to` with time constant
    `glide` (seconds), its phase carried over from sample to sample. */
struct Glide
{
    double from, to, glide;
    double phase = 0.0;

    double next (double t)
    {
        const auto hz = to + (from - to) * std::exp (-t / glide);
        const auto value = std::sin (phase);
        phase += two_pi * hz / FactorySamples::rate;
        return value;
    }
};

/** Rises over `attack` seconds so that no sample starts with a jump. */
double fade_in (double t, double attack)
{
    return t < attack ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / attack) : 1.0;
}
} // namespace

juce::AudioBuffer<float> FactorySamples::transient()
{
    juce::Random noise (0x7e4a11);
    Glide chirp { 4200.0, 900.0, 0.004 };
    double low_passed = 0.0;
    constexpr double length = 0.03;

    return synthesise (length, [&] (double t) {
        // Noise through a one-pole low-pass: a dull tick rather than hiss.
        low_passed += 0.35 * ((noise.nextDouble() * 2.0 - 1.0) - low_passed);
        const auto click = 0.8 * chirp.next (t) * std::exp (-t / 0.0035) + low_passed * std::exp (-t / 0.002);
        return click * fade_in (t, 0.0002) * fade_in (length - t, 0.003);
    });
}

juce::AudioBuffer<float> FactorySamples::body()
{
    Glide sweep { 160.0, 52.0, 0.035 };
    constexpr double length = 0.5;

    return synthesise (length, [&] (double t) {
        const auto tone = std::tanh (1.8 * sweep.next (t)) / std::tanh (1.8);
        return tone * std::exp (-t / 0.16) * fade_in (t, 0.0005) * fade_in (length - t, 0.02);
    });
}

juce::AudioBuffer<float> FactorySamples::tail()
{
    Glide sink { 48.0, 44.0, 0.4 };
    constexpr double length = 1.5;

    return synthesise (length, [&] (double t) {
        return sink.next (t) * std::exp (-t / 0.45) * fade_in (t, 0.004) * fade_in (length - t, 0.05);
    });
}
} // namespace ormo::factory
