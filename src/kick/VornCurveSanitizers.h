#pragma once

#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "kick/VornCurve.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace ormo
{
/** The kick model's curves by their amount parameter id (101 slots). */
using VornCurveMap = juce::HashMap<juce::String, std::shared_ptr<VornCurve>>;

/** Keeps one "VORN_CURVE" source per curve in the modulation strip: a strip tree
    lacking the source of a curve gets one appended (a copy of the registered
    template with fresh ids and "CURVE_TARGET" set). Nothing is removed. Curves are
    visited in the map's slot order. Message thread. */
class VornCurveSanitizer : public ModStripState::ISanitizer
{
public:
    explicit VornCurveSanitizer (const VornCurveMap* curves);

    void init (ModStripState& strip) override;
    void sanitize (ModStripState& strip, juce::ValueTree tree) override;

    const VornCurveMap* const curves;
};

/** Keeps, for every curve, a routing entry from the strip's source of that curve to
    the curve's amount parameter at depth 1.0: the first matching entry gets depth 1.0,
    a missing one is appended. Other entries are left alone. Message thread. */
class VornCurveModSanitizer : public ModulationRegistry::ISanitizer
{
public:
    VornCurveModSanitizer (const VornCurveMap* curves, std::weak_ptr<ModStripState> mod_strip);

    void init (ModulationRegistry& routing) override;
    void sanitize (ModulationRegistry& routing, juce::ValueTree tree) override;

    static inline const juce::String depth_type { "mod_depth" };

    const VornCurveMap* const curves;
    std::weak_ptr<ModStripState> mod_strip;
};
} // namespace ormo
