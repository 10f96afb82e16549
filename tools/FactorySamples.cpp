/*
 * Synthesises the factory kick samples as mono buffers from a fixed table of kit settings. Every
 * layer samples one shared oscillator: a phase integrated from an exponentially falling frequency,
 * a hold, decay and tail amplitude envelope, and optional tanh saturation. Raised-cosine fades
 * shape each layer's ends, and the transient adds low-passed noise drawn from a seeded generator.
 * kits() builds the table once, and start_up_kit, find_kit and the three layer getters read from
 * it. normalised rescales a synthesised layer to a peak of 1.
 */
#include "FactorySamples.h"

#include <cmath>

namespace ormo::factory
{
namespace
{
constexpr double two_pi = juce::MathConstants<double>::twoPi;

/** Rises from 0 to 1 over `seconds` (half a cosine), so nothing starts with a jump. */
double rise (double t, double seconds)
{
    // Non-positive t gives 0, so the fade-out call rise (left, ...) reaches 0 exactly at the
    // buffer's end; t = seconds / 2 gives 0.5.
    if (t <= 0.0)
        return 0.0;
    return t < seconds ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t / seconds) : 1.0;
}

/** The oscillator's phase at time t: the integral of its falling frequency, so every
    layer cut from it is in phase with the others at every time. */
double phase (const KitSound& s, double t)
{
    // Integral of end_hz + fast_hz·e^(−t/fast_tau) + sweep_hz·e^(−t/sweep_tau), so the phase is 0
    // at t = 0. For "Standard" the pitch starts at 50 + 900 + 120 = 1070 Hz and settles at 50 Hz.
    return two_pi * (s.end_hz * t
                     + s.fast_hz * s.fast_tau * (1.0 - std::exp (-t / s.fast_tau))
                     + s.sweep_hz * s.sweep_tau * (1.0 - std::exp (-t / s.sweep_tau)));
}

double amplitude (const KitSound& s, double t)
{
    // The branches meet without a step: the tail starts from what the decay reached at knee. With
    // the defaults that is exp (−0.285 / 0.12) ≈ 0.093.
    if (t < s.hold)
        return 1.0;
    if (t < s.knee)
        return std::exp (-(t - s.hold) / s.decay);
    return std::exp (-(s.knee - s.hold) / s.decay) * std::exp (-(t - s.knee) / s.tail_decay);
}

/** Soft saturation that keeps a peak of 1 at a peak of 1. */
double shape (double x, double drive)
{
    // Dividing by tanh (drive) maps ±1 to ±1. A drive of 0 or below passes x through, which also
    // avoids 0 / 0.
    return drive > 0.0 ? std::tanh (drive * x) / std::tanh (drive) : x;
}

double oscillator (const KitSound& s, double t, double drive)
{
    return amplitude (s, t) * shape (std::sin (phase (s, t)), drive);
}

double layer_seconds (const KitSound& s, Layer layer)
{
    switch (layer)
    {
        case Layer::transient: return KitSound::transient_seconds;
        case Layer::body: return s.body_seconds;
        case Layer::tail: return s.tail_seconds;
    }
    // Reached only for a value outside the enum, which gives an empty buffer.
    return 0.0;
}

/** The beater's noise, seeded from the kit's numbers so each kit has its own. */
juce::int64 noise_seed (const KitSound& s)
{
    // For "Standard": 50·1000 + 900·7 + 120·13 = 57860. Kits whose numbers give the same sum would
    // share their noise.
    return (juce::int64) std::llround (s.end_hz * 1000.0 + s.fast_hz * 7.0 + s.sweep_hz * 13.0);
}

KitSound sound (double end_hz, double fast_hz, double fast_tau, double sweep_hz, double sweep_tau)
{
    // Fields not set here keep KitSound's defaults.
    KitSound s;
    s.end_hz = end_hz;
    s.fast_hz = fast_hz;
    s.fast_tau = fast_tau;
    s.sweep_hz = sweep_hz;
    s.sweep_tau = sweep_tau;
    return s;
}

std::vector<FactoryKit> make_kits()
{
    std::vector<FactoryKit> kits;

    // "Punch": short electronic kicks for the default fades (body until 0.4 s).
    {
        // The first kit pushed is the one start_up_kit returns, so putting another kit first
        // changes the start-up samples.
        auto s = sound (50.0, 900.0, 0.0025, 120.0, 0.03);
        s.tail_seconds = 1.0;
        kits.push_back ({ "Punch", "Standard", s });
    }
    {
        auto s = sound (57.0, 2400.0, 0.0012, 150.0, 0.018);
        s.hold = 0.008;
        s.decay = 0.07;
        s.knee = 0.22;
        s.tail_decay = 0.18;
        s.click_level = 0.9;
        s.click_tau = 0.0012;
        s.click_tone = 0.8;
        s.body_drive = 1.5;
        s.tail_seconds = 1.0;
        kits.push_back ({ "Punch", "Snap", s });
    }
    {
        auto s = sound (62.0, 600.0, 0.003, 180.0, 0.012);
        s.hold = 0.01;
        s.decay = 0.09;
        s.knee = 0.25;
        s.tail_decay = 0.2;
        s.click_level = 0.25;
        s.transient_drive = 2.5;
        s.body_drive = 4.0;
        s.tail_drive = 0.8;
        s.tail_seconds = 1.0;
        kits.push_back ({ "Punch", "Knock", s });
    }
    {
        auto s = sound (45.0, 400.0, 0.004, 90.0, 0.045);
        s.hold = 0.02;
        s.decay = 0.16;
        s.knee = 0.32;
        s.tail_decay = 0.3;
        s.click_level = 0.15;
        s.click_tone = 0.25;
        s.body_drive = 1.2;
        s.tail_seconds = 1.0;
        kits.push_back ({ "Punch", "Thump", s });
    }

    // "Deep": long kicks whose sub carries on well past the default fade-out.
    {
        auto s = sound (41.0, 500.0, 0.003, 80.0, 0.06);
        s.hold = 0.03;
        s.decay = 0.35;
        s.knee = 0.45;
        s.tail_decay = 0.9;
        s.click_level = 0.2;
        s.body_drive = 1.0;
        s.tail_drive = 0.2;
        s.body_seconds = 0.9;
        s.tail_seconds = 2.0;
        kits.push_back ({ "Deep", "Sub", s });
    }
    {
        auto s = sound (44.0, 1200.0, 0.002, 140.0, 0.05);
        s.hold = 0.025;
        s.decay = 0.3;
        s.knee = 0.4;
        s.tail_decay = 0.7;
        s.click_level = 0.35;
        s.body_drive = 2.5;
        s.tail_drive = 0.5;
        s.body_seconds = 0.9;
        s.tail_seconds = 1.6;
        kits.push_back ({ "Deep", "Boom", s });
    }
    {
        auto s = sound (52.0, 250.0, 0.005, 60.0, 0.04);
        s.hold = 0.02;
        s.decay = 0.25;
        s.knee = 0.4;
        s.tail_decay = 0.5;
        s.click_level = 0.05;
        s.click_tone = 0.15;
        s.transient_drive = 0.0;
        s.body_drive = 0.4;
        s.tail_drive = 0.0;
        s.body_seconds = 0.9;
        s.tail_seconds = 1.5;
        kits.push_back ({ "Deep", "Round", s });
    }
    {
        auto s = sound (38.0, 800.0, 0.0025, 110.0, 0.08);
        s.hold = 0.03;
        s.decay = 0.4;
        s.knee = 0.5;
        s.tail_decay = 1.0;
        s.click_level = 0.3;
        s.body_drive = 3.0;
        s.tail_drive = 2.0;
        s.body_seconds = 0.9;
        s.tail_seconds = 2.0;
        kits.push_back ({ "Deep", "Rumble", s });
    }
    return kits;
}
} // namespace

const std::vector<FactoryKit>& FactorySamples::kits()
{
    // A function-local static is built on the first call only, with initialisation that is
    // thread-safe since C++11. References and pointers into it stay valid for the program's life.
    static const std::vector<FactoryKit> all = make_kits();
    return all;
}

const FactoryKit& FactorySamples::start_up_kit()
{
    return kits().front();
}

const FactoryKit* FactorySamples::find_kit (const juce::String& folder, const juce::String& name)
{
    // Linear search; the first kit matching both strings wins.
    for (const auto& kit : kits())
        if (folder == kit.folder && name == kit.name)
            return &kit;
    return nullptr;
}

const char* FactorySamples::layer_folder (Layer layer)
{
    switch (layer)
    {
        case Layer::transient: return "Transient";
        case Layer::body: return "Body";
        case Layer::tail: return "Tail";
    }
    return "";
}

juce::AudioBuffer<float> FactorySamples::synthesise (const KitSound& s, Layer layer)
{
    const double length = layer_seconds (s, layer);
    // Sample count is length × 48000; the 0.12 s transient gives 5760 samples, and a 1.0 s tail
    // gives 48000.
    juce::AudioBuffer<float> buffer (1, (int) std::lround (length * rate));
    auto* out = buffer.getWritePointer (0);

    // Each call makes a fresh generator from the same seed, so repeated calls return identical
    // buffers.
    juce::Random noise (noise_seed (s));
    double click = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double left = length - t;
        double x = 0.0;
        switch (layer)
        {
            case Layer::transient:
                // The noise is drawn for every sample, so its course never depends on the level.
                click += s.click_tone * ((noise.nextDouble() * 2.0 - 1.0) - click);
                // The noise dies away with click_tau. A 0.3 ms fade-in avoids a jump at the start,
                // and a 40 ms fade-out ends the layer at 0.
                x = (oscillator (s, t, s.transient_drive) + s.click_level * click * std::exp (-t / s.click_tau))
                    * rise (t, 0.0003) * rise (left, 0.04);
                break;
            case Layer::body:
                x = oscillator (s, t, s.body_drive) * rise (t, 0.0005) * rise (left, 0.15);
                break;
            case Layer::tail:
                // The 0.1 s fade-in lets the tail enter gradually under the body instead of
                // starting at full level.
                x = oscillator (s, t, s.tail_drive) * rise (t, 0.1) * rise (left, 0.3);
                break;
        }
        out[i] = (float) x;
    }
    return buffer;
}

juce::AudioBuffer<float> FactorySamples::normalised (const KitSound& sound, Layer layer)
{
    auto buffer = synthesise (sound, layer);
    // A silent buffer (peak 0) is returned unscaled, avoiding a division by zero.
    if (const auto peak = buffer.getMagnitude (0, 0, buffer.getNumSamples()); peak > 0.0f)
        buffer.applyGain (1.0f / peak);
    return buffer;
}

juce::AudioBuffer<float> FactorySamples::transient()
{
    // All three getters normalise the start-up kit's layers, so each matches the peak of 1 that
    // normalised gives the sample files.
    return normalised (start_up_kit().sound, Layer::transient);
}

juce::AudioBuffer<float> FactorySamples::body()
{
    return normalised (start_up_kit().sound, Layer::body);
}

juce::AudioBuffer<float> FactorySamples::tail()
{
    return normalised (start_up_kit().sound, Layer::tail);
}
} // namespace ormo::factory
