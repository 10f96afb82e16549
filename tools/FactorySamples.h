#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ormo::factory
{
/** The three factory samples, synthesised: mono, at `rate`, peak 1. */
struct FactorySamples
{
    static constexpr double rate = 48000.0;

    /** A short click: a falling high chirp over decaying noise, about 30 ms. */
    static juce::AudioBuffer<float> transient();

    /** A pitched body: a sine falling from 160 Hz to 52 Hz, softly saturated, 0.5 s. */
    static juce::AudioBuffer<float> body();

    /** A low decaying tail: a sine sinking from 48 Hz to 44 Hz, 1.5 s. */
    static juce::AudioBuffer<float> tail();
};
} // namespace ormo::factory
