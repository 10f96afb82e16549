#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>
#include <vector>

namespace ormo::factory
{
/** One point of a curve: time in seconds and value (added to the curve's amount). */
struct CurvePoint
{
    double t;
    double v;
};

/** A factory patch as a sound designer sets it up: the kit whose three samples fill
    the layers, the layer levels, and every parameter and curve that differs from the
    defaults.

    `level_db` is the layer gain that plays the kit at its own scale, where the
    oscillator starts at amplitude 1; each layer's gain is that plus the layer's trim
    plus what undoes the normalising of its sample, so the layers join back into the
    kit's kick wherever the cross-fades overlap them. */
struct FactoryPatch
{
    /** Sub-folder of "Factory Patches"; empty for the start-up patch, which lies there. */
    const char* folder;
    const char* name;
    const char* kit_folder;
    const char* kit_name;
    float level_db;
    std::array<float, 3> trim_db;
    /** Parameter ids with their values in the parameter's own unit. */
    std::vector<std::pair<const char*, float>> parameters;
    /** Curve amount parameter ids ("crv_gain" ...) with the points of that curve. */
    std::vector<std::pair<const char*, std::vector<CurvePoint>>> curves;
};

struct FactoryPatches
{
    /** The start-up patch "INIT" first, then the patches of the sub-folders. */
    static const std::vector<FactoryPatch>& all();
};
} // namespace ormo::factory
