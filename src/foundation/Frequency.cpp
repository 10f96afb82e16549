#include "foundation/Frequency.h"

#include <cmath>

namespace ormo
{
double Frequency::note_number_from_hz (double hz) noexcept
{
    return std::min (69.0 + 12.0 * std::log2 (hz / 440.0), 128.0);
}

juce::String Frequency::note_name (double note_number)
{
    if (! std::isfinite (note_number))
        return {};

    // Rounded down rather than toward zero, so notes below 0 (under about 8 Hz) keep
    // their pitch class instead of indexing outside the table.
    const auto whole = (long long) std::floor (note_number + 0.5);
    return _note_names[(int) (((whole % 12) + 12) % 12)];
}
} // namespace ormo
