/*
 * Builds the ladder filter's default state and handles its out-of-line setters. The cutoff is
 * stored as the ramp coefficient p = exp (omega_factor · hz), where omega_factor is −2π / rate, so
 * a rate change must update omega_factor before the cutoff target is recomputed. The drive's two
 * saturator gains are cached powers, and they are recomputed only when the drive changes.
 */
#include "kick/render/MoogFilter.h"

#include <cmath>

namespace ormo
{
MoogFilter::MoogFilter()
    : drive (1.2f),
      feedback_drive (0.96f + 0.04f * 1.2f),
      input_gain (std::pow (1.2f, gain_exponent)),
      feedback_gain (std::pow (0.96f + 0.04f * 1.2f, gain_exponent)),
      omega_factor (-6.2831855f / 1000.0f)
{
    cutoff_ramp.reset (sample_rate, ramp_seconds);
    resonance_ramp.reset (sample_rate, ramp_seconds);
    // The initial omega_factor matches the default sample_rate of 1000, so p is consistent before
    // any set_sample_rate call.
    cutoff_ramp.target = std::exp (omega_factor * cutoff_hz);
    cutoff_ramp.jump_to_target();
    resonance_ramp.target = 0.1f;
    resonance_ramp.jump_to_target();
}

void MoogFilter::set_sample_rate (double rate)
{
    // Returning on an unchanged rate keeps ramps that are under way from being reset.
    if (rate == (double) sample_rate)
        return;

    sample_rate = (float) rate;
    cutoff_ramp.reset (rate, ramp_seconds);
    resonance_ramp.reset (rate, ramp_seconds);
    omega_factor = (float) (-6.2831855f / rate);
    // Resetting a ramp jumps it to its old target, so the new p is reached by a fresh ramp at the
    // new rate.
    cutoff_ramp.set_target (std::exp (omega_factor * cutoff_hz));
}

void MoogFilter::reset() noexcept
{
    for (auto& s : state)
        s = 0.0f;

    // The regrouped run is only valid with these taps and this compensation.
    compensation = 0.5f;
    taps[0] = 0.0f;
    taps[1] = 0.0f;
    taps[2] = 1.2f;
    taps[3] = 0.0f;
    taps[4] = 0.0f;
    cutoff_ramp.jump_to_target();
    resonance_ramp.jump_to_target();
}

MoogFilter::Targets MoogFilter::targets_for (float omega_factor, float hz, float r, float g) noexcept
{
    Targets targets;
    targets.cutoff_hz = hz;
    targets.p = std::exp (omega_factor * hz);
    // r = 0 gives k = 0.1; r = 1 gives 0.91.
    targets.k = 0.80999994f * r + 0.1f;
    targets.drive = g;
    targets.feedback_drive = 0.96f + 0.04f * g;
    targets.input_gain = std::pow (g, gain_exponent);
    targets.feedback_gain = std::pow (targets.feedback_drive, gain_exponent);
    return targets;
}

void MoogFilter::set_cutoff (float hz)
{
    cutoff_hz = hz;
    cutoff_ramp.set_target (std::exp (omega_factor * hz));
}

void MoogFilter::set_resonance (float r)
{
    resonance_ramp.set_target (0.80999994f * r + 0.1f);
}

void MoogFilter::set_drive (float g)
{
    // An unchanged drive skips the two power calls.
    if (g == drive)
        return;

    drive = g;
    input_gain = std::pow (g, gain_exponent);
    feedback_drive = 0.96f + 0.04f * g;
    feedback_gain = std::pow (feedback_drive, gain_exponent);
}
} // namespace ormo
