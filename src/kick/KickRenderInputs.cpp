/*
 * Copies each layer's newest playback and each curve's newest sorted points into a render, leaving
 * null for missing inputs.
 */
#include "kick/KickRenderInputs.h"

namespace ormo
{
static_assert (VornCurve::kinds.size() == KickRender::num_curves, "one curve for each curve input, in the same order");

void take_render_snapshots (KickRender& render, const RenderLayers& layers, const RenderCurves& curves)
{
    // A null playback is later replaced by the empty sample.
    for (size_t i = 0; i < layers.size(); ++i)
        render.waves[i].playback = layers[i] != nullptr ? layers[i]->playback.get_next() : nullptr;

    for (size_t i = 0; i < curves.size(); ++i)
        render.curves[i].points = curves[i] != nullptr ? curves[i]->sorted_points.get_next() : nullptr;
}
} // namespace ormo
