#pragma once

namespace ormo
{
/** The amplitude-envelope state of one voice. The main envelope source writes it
    (stage at note start, stop and clearing; lengths, coefficients and ratios
    before each sub-block); the voice base ends a note whose stage is idle.
    Touched on the audio thread only. */
struct AnalogADSR
{
    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain_stage = 3,
        release = 4
    };

    int stage = idle;
    double level = 0.0;
    double attack_samples = 0.0;
    double attack_base = 1.3;
    double attack_coef = 0.0;
    double ratio_a = 0.3;
    double decay_samples = 0.0;
    double decay_base = -0.0001;
    double decay_coef = 0.0;
    double release_samples = 0.0;
    double release_base = -0.0001;
    double release_coef = 0.0;
    double ratio_dr = 0.0001;
    double sustain = 0.0;
};
} // namespace ormo
