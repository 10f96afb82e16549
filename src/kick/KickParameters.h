/*
 * Declares the kick's parameter rows as shared constants and an accessor listing them. Each row is
 * extern, so every includer refers to the same single object. Code that needs the rows in order,
 * or needs all of them, should use get_kick_param_rows rather than naming rows one by one.
 */
#pragma once

#include "state/ParamDescription.h"

namespace ormo
{
// The kick's parameter rows, constructed at load time in this order.

extern const ParamDescription fade_1_center;
// Each fade comes as a centre row followed by its length row.
extern const ParamDescription fade_1_length;
extern const ParamDescription fade_2_center;
extern const ParamDescription fade_2_length;
extern const ParamDescription fade_out_center;
extern const ParamDescription fade_out_length;
extern const ParamDescription wave_display_skew;
extern const ParamDescription wave_display_zoom;
extern const ParamDescription gain;
extern const ParamDescription sat;
extern const ParamDescription pitch;
extern const ParamDescription punch_protect;
extern const ParamDescription clip_on;
extern const ParamDescription velocity;
extern const ParamDescription cutoff;
extern const ParamDescription reso;
extern const ParamDescription dirt;
// The wave rows come in groups of three: one row per numbered wave for each property, from gain
// through solo.
extern const ParamDescription wave_1_gain;
extern const ParamDescription wave_2_gain;
extern const ParamDescription wave_3_gain;
extern const ParamDescription wave_1_offset;
extern const ParamDescription wave_2_offset;
extern const ParamDescription wave_3_offset;
extern const ParamDescription wave_1_phase;
extern const ParamDescription wave_2_phase;
extern const ParamDescription wave_3_phase;
extern const ParamDescription wave_1_pitch;
extern const ParamDescription wave_2_pitch;
extern const ParamDescription wave_3_pitch;
extern const ParamDescription wave_1_mute;
extern const ParamDescription wave_2_mute;
extern const ParamDescription wave_3_mute;
extern const ParamDescription wave_1_solo;
extern const ParamDescription wave_2_solo;
extern const ParamDescription wave_3_solo;
// The last of the 36 rows.
extern const ParamDescription master_gain;

/** The 36 rows in construction order. Referencing it also keeps the rows linked in. */
const juce::Array<const ParamDescription*>& get_kick_param_rows();
} // namespace ormo
