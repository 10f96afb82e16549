#pragma once

#include "kick/KickRender.h"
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
} // namespace ormo
