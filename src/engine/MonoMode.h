#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** The synthesiser's mono and legato state, shared by its voices and indexed by
    voice_id. Switched off unless a product turns it on; touched on the audio thread. */
struct MonoMode
{
    explicit MonoMode (int voices) : num_voices (voices)
    {
        held.insertMultiple (0, false, juce::jmax (0, voices));
        held_pitches.insertMultiple (0, -1.0, juce::jmax (0, voices));
    }

    /** Sets an entry; an index beyond the end appends instead (never with valid voice ids). */
    template <typename T>
    static void put (juce::Array<T>& array, int index, T value)
    {
        if (juce::isPositiveAndBelow (index, array.size()))
            array.set (index, value);
        else
            array.add (value);
    }

    bool is_held (int index) const noexcept { return held[index]; }

    int num_voices;
    bool enabled = false;
    int current_voice = -1;
    int last_voice = -1;
    double current_pitch = 1.0;
    double target_pitch = 1.0;
    int glide_steps = 0;
    double glide_increment = 0.0;
    int glide_length = 0;
    bool legato = false;
    juce::Array<bool> held;
    juce::Array<double> held_pitches;
    int held_count = 0;
};
} // namespace ormo
