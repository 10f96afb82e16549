#pragma once

#include "kick/VornCurve.h"
#include "state/IModSrc.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace ormo
{
/** A curve of the kick as a modulation source (strip child "VORN_CURVE"): it follows
    its curve in time from the latest note start of any voice and offers the curve's
    value, the same for every voice, to the routing, which applies it to the curve's
    amount parameter. A source whose "CURVE_TARGET" names no curve always offers 0.

    The note and sub-block hooks run on the audio thread: no allocation, no lock
    (one try of the curve's hand-over), no log, no signal. The factory runs on the
    message thread. */
class VornCurveModSrc : public IModSrc
{
public:
    VornCurveModSrc (juce::String uuid, const Synth& synth);
    ~VornCurveModSrc() override;

    /** A new source following the curve of the tree's "CURVE_TARGET" in the kick model's
        curve map; without a kick synthesiser or such a curve it has no curve. */
    static IModSrc* factory (juce::ValueTree tree, juce::String uuid, const Synth& synth);

    void on_note_started (Voice* voice) noexcept override;
    void on_synth_render_subblock_start (int num_samples) noexcept override;
    bool has_voice_subblock_hooks() const noexcept override { return false; }
    float get_value (Voice* voice) noexcept override;
    float get_agg_value() noexcept override;
    bool is_bipolar() noexcept override { return false; }
    bool value_reads_offsets() const noexcept override { return false; }
    juce::String get_type() override { return "CURVE"; }

    std::shared_ptr<VornCurve> curve;
    VornCurve::TimeIterator time_iterator { nullptr, 0.0f, false };
    int elapsed_samples = 0;
    std::atomic<float> current_value { 0.0f };
    /** The synthesiser's rate at the latest note start; -1 before the first note. */
    double sample_rate = -1.0;

private:
    // The points the time iterator was built from.
    std::shared_ptr<const CurvePointArray> _iterator_points;
};
} // namespace ormo
