/*
 * Defines the shared amount row and the default source value. That value is the sine of the
 * provider's sample count taken as seconds at 44100 samples per second, or 0 before registration.
 */
#include "state/IModSrc.h"

#include <cmath>

namespace ormo
{
const ParamDescription amt_param_row ("amt", "AMT", "Amt", -1, true, false, true, false, false, 0.0f, 1.0f, 1.0f, 0.5f, "");

IModSrc::IModSrc (juce::String uuid_, const Synth& synth_) : uuid (std::move (uuid_)), synth (&synth_)
{
}

IModSrc::~IModSrc() = default;

float IModSrc::_counter_sine() const noexcept
{
    const auto samples = sample_counter != nullptr ? sample_counter->get() : 0LL;
    return std::sin ((float) samples * (1.0f / 44100.0f));
}
} // namespace ormo
