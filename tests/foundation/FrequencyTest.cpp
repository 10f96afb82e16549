/*
 * Checks the mapping from note numbers to pitch-class names and from hertz to note numbers:
 * rounding to the nearest semitone, wrapping below 0 and above 127, the cap at 128 and an empty
 * name for zero hertz or NaN.
 */
#include "foundation/Frequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ormo;

TEST (Frequency, NoteNameTable)
{
    // Fractions round to the nearest semitone, so 60.6 names C# and 71.6 rounds to 72, which wraps
    // to C; below zero the names wrap too, -2.6 rounding to -3 and naming A.
    const std::pair<double, const char*> cases[] = {
        { 60.0, "C" }, { 61.0, "C#" }, { 62.0, "D" }, { 63.0, "D#" }, { 64.0, "E" }, { 65.0, "F" },
        { 66.0, "F#" }, { 67.0, "G" }, { 68.0, "G#" }, { 69.0, "A" }, { 70.0, "Bb" }, { 71.0, "B" },
        { 60.4, "C" }, { 60.6, "C#" }, { 71.6, "C" }, { 0.0, "C" }, { 128.0, "G#" },
        { -0.4, "C" }, { -1.0, "B" }, { -2.6, "A" },
    };
    for (const auto& [note, name] : cases)
        EXPECT_EQ (Frequency::note_name (note), name) << note;
}

TEST (Frequency, NoteNumberOfFrequencyIsCappedAt128)
{
    // Each doubling of hertz adds 12 to 440 Hz's 69, so a megahertz would land far above 128 and
    // is held there.
    const std::pair<double, double> cases[] = {
        { 440.0, 69.0 }, { 880.0, 81.0 }, { 220.0, 57.0 }, { 261.6255653, 60.0 }, { 1.0e6, 128.0 },
    };
    for (const auto& [hz, note] : cases)
        EXPECT_NEAR (Frequency::note_number_from_hz (hz), note, 1.0e-6) << hz;

    EXPECT_EQ (Frequency::note_name (Frequency::note_number_from_hz (440.0)), "A");
    // Zero hertz, like NaN, is expected to name nothing.
    EXPECT_EQ (Frequency::note_name (Frequency::note_number_from_hz (0.0)), "");
    EXPECT_EQ (Frequency::note_name (std::numeric_limits<double>::quiet_NaN()), "");
}
