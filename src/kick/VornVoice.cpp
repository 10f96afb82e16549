#include "kick/VornVoice.h"

#include "kick/VornSynth.h"
#include "state/ParamRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormo
{
namespace
{
    /** A fade's levels from 1 down, each one step below the one before exactly as the mix
        subtracts it, to the last above 0. A fade on these levels reads them instead of
        waiting, sample after sample, for the subtraction before. */
    struct FadeLevels
    {
        static constexpr int capacity = 64;
        float step = 0.0f;
        float levels[capacity] = {};
        int last = 0; // the last level above 0 (or the last one kept)

        constexpr explicit FadeLevels (float fade_step) noexcept : step (fade_step)
        {
            float level = 1.0f;
            levels[0] = level;
            while (last + 1 < capacity)
            {
                const float next = level - step;
                if (! (next > 0.0f))
                    break;
                level = next;
                levels[++last] = level;
            }
        }

        /** Where a fade stands among the levels; -1 for a fade on other levels. */
        int index_of (float fade, float fade_step) const noexcept
        {
            if (fade_step != step || ! (fade > 0.0f) || fade > 1.0f)
                return -1;
            const int guess = (int) ((1.0f - fade) / step + 0.5f);
            for (int i = std::max (0, guess - 1); i <= std::min (last, guess + 1); ++i)
                if (levels[i] == fade)
                    return i;
            return -1;
        }
    };

    constexpr FadeLevels default_fade_levels (VornVoice::default_choke_step);
} // namespace

VornVoice::VornVoice (VornSynth& owner) : Voice (owner), synth (&owner)
{
}

VornVoice::~VornVoice() = default;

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

    // In real time one try of the hand-over; offline the newest kick for certain. The
    // release pool holds every kick, so dropping the previous one here never frees it.
    // The same kick is kept without counting it again.
    if (synth->is_offline_subblock())
        synth->rendered_kick.share_newest (kick);
    else
        synth->rendered_kick.share_current (kick);

    // A voice already fading is left to finish its fade. Its fade is tested first: most
    // voices a note finds sounding are fading already.
    for (auto* other : synth->kick_voices)
        if (other->choke < 0.0f && other->note_state.load() != note_free && other != this && other->voice_id != voice_id)
            other->choke = 1.0f;

    const auto& switch_param = synth->velocity_on_param;
    const bool use_velocity = switch_param != nullptr && switch_param->float_value != nullptr
                              && switch_param->float_value->get_value_01() > 0.5f;
    velocity_gain = use_velocity ? (float) get_note_on_velocity_14bit() * velocity_scale : 1.0f;

    // A new note starts at the present output gain, without a ramp.
    gain_ramp.current = gain_ramp.target = synth->read_output_gain();
    gain_ramp.countdown = 0;
}

void VornVoice::on_note_off (bool released) noexcept
{
    if (! released)
        _clear_crt_note();
}

void VornVoice::render_next_subblock (StereoBuffer& output, int n) noexcept
{
    gain_ramp.set_target (synth->get_output_gain());

    // Most sub-blocks are one sample long (every note starts its own): at a steady gain,
    // a sample that neither reaches the kick's last one nor ends the fade takes the same
    // steps as in the loop below, without its set-up.
    if (n == 1 && ! gain_ramp.is_ramping() && kick != nullptr && isActive() && position < kick->samples.size() - 1)
    {
        const auto steady_gain = gain_ramp.target;
        const auto sample = kick->samples.begin()[position];
        float y;
        if (choke > 0.0f)
        {
            const auto next_fade = choke - choke_step;
            if (! (next_fade > 0.0f))
            {
                _render_samples (output, n);
                return;
            }
            const auto x = sample * choke;
            choke = next_fade;
            y = steady_gain * x * velocity_gain;
        }
        else
        {
            y = steady_gain * sample * velocity_gain;
        }
        *output.left += y;
        *output.right += y;
        ++position;
        return;
    }

    _render_samples (output, n);
}

void VornVoice::_render_samples (StereoBuffer& output, int n) noexcept
{
    // The loop works on locals: its stores into the output could otherwise, for all the
    // compiler knows, change the voice's members, which it would then read anew each time.
    auto ramp = gain_ramp;
    float* const left = output.left;
    float* const right = output.right;
    int i = 0;

    if (isActive())
    {
        const float* samples = kick != nullptr ? kick->samples.begin() : nullptr;
        const int size = kick != nullptr ? kick->samples.size() : 0;
        const auto velocity_factor = velocity_gain;
        const auto step = choke_step;
        auto pos = position;
        auto fade = choke;
        bool ends = false;

        while (i < n)
        {
            // At a steady gain, the samples that neither reach the kick's last one nor end
            // the fade take the steps below without their tests; the sample that ends the
            // note is left to them.
            if (! ramp.is_ramping())
            {
                const auto steady_gain = ramp.target;
                const auto count = std::min (n - i, size - 1 - pos);
                int k = 0;

                if (fade > 0.0f)
                {
                    // A sample is taken here only while the fade's next level stays above
                    // 0; the one that ends the fade is left to the steps below.
                    const int from = default_fade_levels.index_of (fade, step);
                    if (from >= 0)
                    {
                        const float* const levels = default_fade_levels.levels + from;
                        const int fading = std::min (count, default_fade_levels.last - from);
                        for (; k < fading; ++k)
                        {
                            const auto x = samples[pos + k] * levels[k];
                            const auto y = steady_gain * x * velocity_factor;
                            left[i + k] += y;
                            right[i + k] += y;
                        }
                        fade = levels[k];
                    }
                    else
                    {
                        for (; k < count; ++k)
                        {
                            const auto next_fade = fade - step;
                            if (! (next_fade > 0.0f))
                                break;

                            const auto x = samples[pos + k] * fade;
                            fade = next_fade;
                            const auto y = steady_gain * x * velocity_factor;
                            left[i + k] += y;
                            right[i + k] += y;
                        }
                    }
                }
                else
                {
                    for (; k < count; ++k)
                    {
                        const auto y = steady_gain * samples[pos + k] * velocity_factor;
                        left[i + k] += y;
                        right[i + k] += y;
                    }
                }

                pos += k;
                i += k;
                if (i >= n)
                    break;
            }

            auto x = pos < size ? samples[pos] : 0.0f;
            ++pos;

            if (pos >= size)
            {
                // The note ends on the kick's last sample, which is not played.
                x = 0.0f;
                ends = true;
            }
            else if (fade > 0.0f)
            {
                const auto factor = fade;
                fade -= step;
                if (fade > 0.0f)
                {
                    x *= factor;
                }
                else
                {
                    x = 0.0f;
                    ends = true;
                }
            }

            const auto y = ramp.next() * x * velocity_factor;
            left[i] += y;
            right[i] += y;
            ++i;

            if (ends)
                break;
        }

        position = pos;
        choke = fade;

        if (ends)
        {
            gain_ramp = ramp;
            _clear_crt_note();
            ramp = gain_ramp;
        }
    }

    // Silent for the rest of the sub-block: only the gain ramp moves on.
    for (; i < n && ramp.is_ramping(); ++i)
        ramp.next();

    gain_ramp = ramp;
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
