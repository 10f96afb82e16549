#pragma once

#include "kick/render/KickRender.h"
#include "kick/VornCurve.h"
#include "kick/WaveState.h"

#include <array>
#include <memory>

namespace ormo
{
/** The three layers in render order (TRANSIENT, BODY, TAIL). */
using RenderLayers = std::array<std::shared_ptr<WaveState>, KickRender::num_layers>;

/** The six curves in render order (gain, glue, pitch, cutoff, resonance, drive). */
using RenderCurves = std::array<std::shared_ptr<VornCurve>, KickRender::num_curves>;

/** Takes the newest published sample of each layer into `render.waves` and the newest
    sorted points of each curve into `render.curves[i].points`, leaving the amounts and
    every other input as they are; a missing layer or curve gives an empty one. Call it
    right before `KickRender::render`. Message thread: waits for each hand-over's spin
    lock only while it copies a pointer. */
void take_render_snapshots (KickRender& render, const RenderLayers& layers, const RenderCurves& curves);

/** Every input a render reads, as a render's inputs stood: two renders from equal records
    give the same samples. The layer samples and curve points are told apart by the
    published object itself (held here, so no newer object can take its address). */
struct RenderInputsRecord
{
    /** The renderer's inputs now. Whoever holds the renderer's inputs. */
    static RenderInputsRecord of (const KickRender& render);

    /** Equal inputs, number by number (bit for bit, so a NaN equals itself). */
    bool same_as (const RenderInputsRecord& other) const noexcept;

    double rate = -1.0;
    std::array<float, 6> fades {};
    std::array<float, KickRender::num_curves> amounts {};
    float crossover_hz = 0.0f;
    bool punch_protect = false;
    bool clip = false;
    std::array<KickRender::Layer, KickRender::num_layers> layers {};
    std::array<bool, KickRender::num_layers> layer_on {};
    std::array<std::shared_ptr<const SamplePlayback>, KickRender::num_layers> waves;
    std::array<std::shared_ptr<const CurvePointArray>, KickRender::num_curves> points;
};
} // namespace ormo
