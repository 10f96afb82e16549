#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace ormo::factory
{
/** The three layers of a kick, in the order of the plug-in's layers. */
enum class Layer
{
    transient = 0,
    body,
    tail
};

/** One synthetic kick, split into the three layers that the default fades expect.

    Every layer is cut from the same oscillator, so the layers stay in phase wherever
    the cross-fades overlap them: its frequency falls from `end_hz` + `fast_hz` +
    `sweep_hz` to `end_hz`, the fast part with time constant `fast_tau` (the click of
    the beater), the sweep with `sweep_tau` (the audible drop). The amplitude holds
    for `hold` seconds, decays with `decay` until `knee`, then with `tail_decay`. */
struct KitSound
{
    double end_hz = 50.0;
    double fast_hz = 900.0;
    double fast_tau = 0.0025;
    double sweep_hz = 120.0;
    double sweep_tau = 0.03;

    double hold = 0.015;
    double decay = 0.12;
    double knee = 0.3;
    double tail_decay = 0.25;

    /** Noise of the beater at the start of the transient: level (against the
        oscillator's 1), time constant and one-pole low-pass coefficient (1 = open). */
    double click_level = 0.4;
    double click_tau = 0.0015;
    double click_tone = 0.5;

    /** Saturation of each layer's oscillator (0 = a pure sine). */
    double transient_drive = 1.0;
    double body_drive = 2.0;
    double tail_drive = 0.3;

    /** Lengths of the body and the tail samples in seconds; the transient is always
        `transient_seconds` long. */
    double body_seconds = 0.6;
    double tail_seconds = 1.3;

    static constexpr double transient_seconds = 0.12;
};

/** A named kit of the factory sample folders: one sample per layer, all named `name`,
    in "Samples/<folder>/<Transient|Body|Tail>". */
struct FactoryKit
{
    const char* folder;
    const char* name;
    KitSound sound;
};

/** The factory samples, synthesised: mono, at `rate`. Deterministic: the same numbers
    on every run. */
struct FactorySamples
{
    static constexpr double rate = 48000.0;

    /** Every factory kit, by folder and name. */
    static const std::vector<FactoryKit>& kits();

    /** The kit of the start-up patch. */
    static const FactoryKit& start_up_kit();

    /** The kit with this folder and name, or null. */
    static const FactoryKit* find_kit (const juce::String& folder, const juce::String& name);

    /** The layer folder's name: "Transient", "Body" or "Tail". */
    static const char* layer_folder (Layer layer);

    /** One layer at the kit's own scale (the oscillator's amplitude is 1 at the start),
        so that the three layers of a kit can be mixed back into one kick. */
    static juce::AudioBuffer<float> synthesise (const KitSound& sound, Layer layer);

    /** One layer normalised to peak 1, as the sample files hold it. */
    static juce::AudioBuffer<float> normalised (const KitSound& sound, Layer layer);

    /** The start-up kit's layers, normalised. */
    static juce::AudioBuffer<float> transient();
    static juce::AudioBuffer<float> body();
    static juce::AudioBuffer<float> tail();
};
} // namespace ormo::factory
