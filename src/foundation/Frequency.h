#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Note numbers and names of frequencies (A4 = note 69 = 440 Hz). */
class Frequency
{
public:
    Frequency() = delete;

    /** The twelve pitch-class names from C; sharps except "Bb". */
    static inline const juce::StringArray _note_names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

    /** 69 + 12·log2 (hz / 440), at most 128. Not finite for hz <= 0. */
    static double note_number_from_hz (double hz) noexcept;

    /** The name of the nearest note: index ((note + 0.5 rounded down) mod 12), 0 = "C".
        Empty for a note that is not finite. */
    static juce::String note_name (double note_number);
};
} // namespace ormo
