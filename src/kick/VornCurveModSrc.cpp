#include "kick/VornCurveModSrc.h"

#include "engine/Synth.h"
#include "kick/VornModel.h"
#include "kick/VornSynth.h"
#include "state/ID.h"

#include <limits>

namespace ormo
{
VornCurveModSrc::VornCurveModSrc (juce::String uuid_, const Synth& synth_) : IModSrc (std::move (uuid_), synth_)
{
}

VornCurveModSrc::~VornCurveModSrc() = default;

IModSrc* VornCurveModSrc::factory (juce::ValueTree tree, juce::String uuid, const Synth& synth)
{
    auto* source = new VornCurveModSrc (std::move (uuid), synth);
    if (const auto* kick_synth = dynamic_cast<const VornSynth*> (&synth))
    {
        const auto target = tree.getProperty (ID::VORN_CURVE_TARGET_ID).toString();
        if (kick_synth->model != nullptr && kick_synth->model->curves_by_param_id.contains (target))
            source->curve = kick_synth->model->curves_by_param_id[target];
    }
    return source;
}

void VornCurveModSrc::on_note_started (Voice*) noexcept
{
    if (curve == nullptr)
    {
        current_value = 0.0f;
        return;
    }

    elapsed_samples = 0;

    // The snapshot is built anew only for new points; the same points are only rewound.
    // The points are held until the next ones come, and the hand-over's release pool holds
    // them too, so letting them go here never frees them.
    if (curve->sorted_points.get_current_raw() != _iterator_points.get())
    {
        _iterator_points = curve->sorted_points.get_current();
        time_iterator = VornCurve::TimeIterator (_iterator_points.get(), 0.0f, false);
    }
    else
    {
        time_iterator.rewind();
    }

    sample_rate = synth->sample_rate;
}

void VornCurveModSrc::on_synth_render_subblock_start (int n) noexcept
{
    if (curve == nullptr || ! (sample_rate > 0.0))
        return;

    // Past about 13 hours the count stops growing; the value stays the last point's long before.
    elapsed_samples = elapsed_samples <= std::numeric_limits<int>::max() - n ? elapsed_samples + n : std::numeric_limits<int>::max();
    // A flat curve, or one past its last point: the time does not matter.
    if (time_iterator.is_at_end())
    {
        current_value = time_iterator.end_value();
        return;
    }
    const auto seconds = (float) ((double) elapsed_samples / sample_rate);
    current_value = time_iterator.value_at (seconds);
}

float VornCurveModSrc::get_value (Voice*) noexcept
{
    return current_value.load();
}

float VornCurveModSrc::get_agg_value() noexcept
{
    return current_value.load();
}
} // namespace ormo
