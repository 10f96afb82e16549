#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormo
{
/** A value that moves to a new target in equal steps, landing exactly on it. */
struct LinearRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int steps_per_ramp = 0;

    /** Number of steps from now on, and the ramp stands at its target.
        Allocates nothing. */
    void reset (double rate, double seconds) noexcept
    {
        const auto steps = std::floor ((float) rate * (float) seconds);
        steps_per_ramp = steps > 0.0f ? (steps < (float) std::numeric_limits<int>::max() ? (int) steps
                                                                                       : std::numeric_limits<int>::max())
                                      : 0;
        jump_to_target();
    }

    /** A target equal to the present one within float tolerance is ignored. */
    void set_target (float new_target) noexcept
    {
        // The same target, as at every steady gain, returns at once.
        if (new_target == target || equal_within_tolerance (new_target, target))
            return;

        if (steps_per_ramp <= 0)
        {
            current = target = new_target;
            countdown = 0;
            return;
        }

        target = new_target;
        countdown = steps_per_ramp;
        step = (target - current) / (float) steps_per_ramp;
    }

    /** Advances by one step; the step that ends the ramp lands exactly on the target. */
    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        if (--countdown == 0)
            current = target;
        else
            current += step;

        return current;
    }

    /** The next count values, as count calls to `next` give them, with the steps before
        the landing one in a loop without branches. Allocates nothing. */
    void next_values (float* values, int count) noexcept
    {
        int i = 0;

        if (countdown > 1)
        {
            const auto steps = std::min (count, countdown - 1);
            auto value = current;
            for (; i < steps; ++i)
            {
                value += step;
                values[i] = value;
            }
            current = value;
            countdown -= steps;
        }

        for (; i < count; ++i)
            values[i] = next();
    }

    void jump_to_target() noexcept
    {
        current = target;
        countdown = 0;
    }

    bool is_ramping() const noexcept { return countdown > 0; }

    static bool equal_within_tolerance (float a, float b) noexcept
    {
        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
               || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }
};
} // namespace ormo
