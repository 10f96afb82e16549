#include "kick/VornVoice.h"

#include "kick/VornSynth.h"
#include "state/ParamRegistry.h"

#include <cmath>
#include <limits>

namespace ormo
{
VornVoice::VornVoice (VornSynth& owner) : Voice (owner), synth (&owner)
{
}

VornVoice::~VornVoice() = default;

float VornVoice::_master_gain() const noexcept
{
    const auto& param = synth->master_gain_param;
    return param != nullptr && param->float_value != nullptr ? param->float_value->get_ranged_value() : 1.0f;
}

int VornVoice::gain_ramp_steps_for (double rate) noexcept
{
    const double steps = std::floor (rate * (double) gain_ramp_seconds);
    if (! (steps > 0.0))
        return 0;
    return steps < (double) std::numeric_limits<int>::max() ? (int) steps : std::numeric_limits<int>::max();
}

void VornVoice::on_note_on() noexcept
{
    position = 0;
    // A voice cleared while it was fading starts its next note at full level.
    choke = -1.0f;

    // One try of the hand-over; the release pool holds every kick, so dropping the
    // previous one here never frees it.
    kick = synth->rendered_kick.get_current();

    // A voice already fading is left to finish its fade.
    for (auto* other : synth->kick_voices)
        if (other != this && other->voice_id != voice_id && other->note_state.load() != note_free && other->choke < 0.0f)
            other->choke = 1.0f;

    const auto& switch_param = synth->velocity_on_param;
    const bool use_velocity = switch_param != nullptr && switch_param->float_value != nullptr
                              && switch_param->float_value->get_value_01() > 0.5f;
    velocity_gain = use_velocity ? (float) get_note_on_velocity_14bit() * velocity_scale : 1.0f;

    // A new note starts at the present output gain, without a ramp.
    gain_ramp.current = gain_ramp.target = _master_gain();
    gain_ramp.countdown = 0;
}

void VornVoice::on_note_off (bool released) noexcept
{
    if (! released)
        _clear_crt_note();
}

void VornVoice::render_next_subblock (StereoBuffer& output, int n) noexcept
{
    gain_ramp.set_target (_master_gain());

    const float* samples = kick != nullptr ? kick->samples.begin() : nullptr;
    const int size = kick != nullptr ? kick->samples.size() : 0;

    for (int i = 0; i < n; ++i)
    {
        if (choke <= 0.0f && ! isActive())
        {
            // Silent for the rest of the sub-block: only the gain ramp moves on.
            for (; i < n && gain_ramp.is_ramping(); ++i)
                gain_ramp.next();
            break;
        }

        float x = 0.0f;
        if (isActive())
        {
            x = position < size ? samples[position] : 0.0f;
            ++position;
            if (position >= size)
            {
                // The note ends on the kick's last sample, which is not played.
                _clear_crt_note();
                x = 0.0f;
            }
        }

        if (choke > 0.0f)
        {
            const float factor = choke;
            choke -= choke_step;
            if (choke > 0.0f)
            {
                x *= factor;
            }
            else
            {
                choke = -1.0f;
                _clear_crt_note();
                x = 0.0f;
            }
        }

        const float y = gain_ramp.next() * x * velocity_gain;
        output.left[i] += y;
        output.right[i] += y;
    }
}

void VornVoice::on_note_cleared() noexcept
{
    position = 0;
    choke = -1.0f;
}

void VornVoice::on_sample_rate_changed (double rate)
{
    gain_ramp.steps_per_ramp = gain_ramp_steps_for (rate);
    gain_ramp.jump_to_target();
}
} // namespace ormo
