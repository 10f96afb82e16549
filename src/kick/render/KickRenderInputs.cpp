/*
 * Fills a render's sample and curve snapshots from the layer and curve sources, and records a
 * render's inputs so that two records can be compared. A record holds the rate, fades, curve
 * amounts, layer settings and the snapshot pointers. `same_as` finds two records equal only when
 * every float has the same bits and every snapshot is the same object, so a caller can tell
 * whether a render would see the same inputs.
 */
#include "kick/render/KickRenderInputs.h"

#include <cstring>

namespace ormo
{
// Curve input i feeds `KickRender` curve i, so both lists must keep the `CurveIndex` order.
static_assert (VornCurve::kinds.size() == KickRender::num_curves, "one curve for each curve input, in the same order");

void take_render_snapshots (KickRender& render, const RenderLayers& layers, const RenderCurves& curves)
{
    for (size_t i = 0; i < layers.size(); ++i)
        render.waves[i].playback = layers[i] != nullptr ? layers[i]->playback.get_next() : nullptr;

    for (size_t i = 0; i < curves.size(); ++i)
        render.curves[i].points = curves[i] != nullptr ? curves[i]->sorted_points.get_next() : nullptr;
}

RenderInputsRecord RenderInputsRecord::of (const KickRender& render)
{
    RenderInputsRecord r;
    // The atomic rate is read once, so the record holds its value at that moment.
    r.rate = render.render_rate.load();
    r.fades = { render.fade_1_center, render.fade_1_length, render.fade_2_center,
                render.fade_2_length, render.fade_out_center, render.fade_out_length };
    for (size_t i = 0; i < r.amounts.size(); ++i)
    {
        r.amounts[i] = render.curves[i].amount;
        r.points[i] = render.curves[i].points;
    }
    r.crossover_hz = render.crossover_hz;
    r.punch_protect = render.punch_protect;
    r.clip = render.clip;
    for (size_t i = 0; i < r.layers.size(); ++i)
    {
        r.layers[i] = render.layers[i];
        r.layer_on[i] = render.layer_on[i];
        r.waves[i] = render.waves[i].playback;
    }
    return r;
}

namespace
{
    template <typename T>
    bool same_bits (const T& a, const T& b) noexcept
    {
        // Compares bytes, not values: 0.0 and -0.0 differ, while a NaN matches a NaN with the same
        // bits.
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }

    bool same_layer (const KickRender::Layer& a, const KickRender::Layer& b) noexcept
    {
        return same_bits (a.offset, b.offset) && same_bits (a.phase, b.phase) && same_bits (a.gain_db, b.gain_db) && same_bits (a.pitch, b.pitch);
    }
} // namespace

bool RenderInputsRecord::same_as (const RenderInputsRecord& o) const noexcept
{
    if (! (same_bits (rate, o.rate) && same_bits (crossover_hz, o.crossover_hz) && punch_protect == o.punch_protect && clip == o.clip))
        return false;
    for (size_t i = 0; i < fades.size(); ++i)
        if (! same_bits (fades[i], o.fades[i]))
            return false;
    for (size_t i = 0; i < amounts.size(); ++i)
        if (! same_bits (amounts[i], o.amounts[i]) || points[i] != o.points[i])
            return false;
    for (size_t i = 0; i < layers.size(); ++i)
        if (! same_layer (layers[i], o.layers[i]) || layer_on[i] != o.layer_on[i] || waves[i] != o.waves[i])
            return false;
    return true;
}
} // namespace ormo
