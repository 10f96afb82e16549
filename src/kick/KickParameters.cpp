/*
 * Defines the kick's parameter rows as namespace-scope ParamDescription constants and gathers
 * pointers to them, in one fixed order, into the table get_kick_param_rows returns. Each row is a
 * positional constructor call whose columns are listed below, so a value's meaning depends only on
 * its place in the call.
 */
#include "kick/KickParameters.h"

namespace ormo
{
// Columns: id, display name, host name, decimals, first flag, host, automatable, bipolar,
// (unused flag), min, max, default position, centre, label.

const ParamDescription fade_1_center ("fade_1_center", "F1_pos", "F1_pos", -1, true, true, false, false, false, 0.0f, 10.0f, 0.005f, 5.0f, "");
// Every row, this one included, gives -1 decimals, an empty label, a set host flag and a cleared
// unused flag. The six fade rows share the range 0..10 and centre 5, and come as centre and length
// pairs for fade 1, fade 2 and the fade-out.
const ParamDescription fade_1_length ("fade_1_length", "F1_len", "F1_len", -1, true, true, false, false, false, 0.0f, 10.0f, 0.002f, 5.0f, "");
const ParamDescription fade_2_center ("fade_2_center", "F2_pos", "F2_pos", -1, true, true, false, false, false, 0.0f, 10.0f, 0.025f, 5.0f, "");
const ParamDescription fade_2_length ("fade_2_length", "F2_len", "F2_len", -1, true, true, false, false, false, 0.0f, 10.0f, 0.02f, 5.0f, "");
const ParamDescription fade_out_center ("fade_out_center", "Fout_pos", "Fout_pos", -1, true, true, false, false, false, 0.0f, 10.0f, 0.05f, 5.0f, "");
const ParamDescription fade_out_length ("fade_out_length", "Fout_len", "Fout_len", -1, true, true, false, false, false, 0.0f, 10.0f, 0.02f, 5.0f, "");
// The default column holds a position, as the column list says, which is how 0.8 can stand beside
// a range of 1..4. Both display rows leave the first flag and the automatable flag unset.
const ParamDescription wave_display_skew ("wd_skew", "Skew", "Skew", -1, false, true, false, false, false, 1.0f, 4.0f, 0.8f, 2.0f, "");
const ParamDescription wave_display_zoom ("wd_zoom", "Zoom", "Zoom", -1, false, true, false, false, false, 0.01f, 10.0f, 0.5f, 5.0f, "");
// The six crv_ rows (gain, sat, pitch, cutoff, reso, dirt) share the range 0..1. They are the only
// rows with both the first flag and the automatable flag set.
const ParamDescription gain ("crv_gain", "Gain", "Gain", -1, true, true, true, false, false, 0.0f, 1.0f, 0.3f, 0.5f, "");
const ParamDescription sat ("crv_sat", "Glue", "Glue", -1, true, true, true, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription pitch ("crv_pitch", "Pitch", "Pitch", -1, true, true, true, false, false, 0.0f, 1.0f, 0.5f, 0.5f, "");
// The switch rows use the range 0..1 with a default of 0 or 1, and set neither the first flag nor
// the automatable flag. Punch protect and clip default to 1, velocity to 0.
const ParamDescription punch_protect ("punch_protect_on", "Punch Protect", "Punch Protect", -1, false, true, false, false, false, 0.0f, 1.0f, 1.0f, 0.5f, "");
const ParamDescription clip_on ("clip_on", "Clip", "Clip", -1, false, true, false, false, false, 0.0f, 1.0f, 1.0f, 0.5f, "");
const ParamDescription velocity ("velocity_on", "Velocity", "Velocity", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription cutoff ("crv_cutoff", "Cutoff", "Cutoff", -1, true, true, true, false, false, 0.0f, 1.0f, 1.0f, 0.5f, "");
// Reso's centre is 0.8, where the other crv_ rows use 0.5.
const ParamDescription reso ("crv_reso", "Reso", "Reso", -1, true, true, true, false, false, 0.0f, 1.0f, 0.0f, 0.8f, "");
const ParamDescription dirt ("crv_dirt", "Vorn", "Vorn", -1, true, true, true, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
// The three wave gains share a display name, the range -80..24 and the centre -12; only the id and
// host name tell them apart.
const ParamDescription wave_1_gain ("wave_1_gain", "Gain", "TrsGain", -1, false, true, true, false, false, -80.0f, 24.0f, 0.5f, -12.0f, "");
const ParamDescription wave_2_gain ("wave_2_gain", "Gain", "BdyGain", -1, false, true, true, false, false, -80.0f, 24.0f, 0.5f, -12.0f, "");
const ParamDescription wave_3_gain ("wave_3_gain", "Gain", "TailGain", -1, false, true, true, false, false, -80.0f, 24.0f, 0.5f, -12.0f, "");
// The offset, phase and pitch rows are the only bipolar ones, and each range is symmetric around
// its centre 0. The offset ranges widen from ±0.2 through ±0.5 to ±2 across the three waves.
const ParamDescription wave_1_offset ("wave_1_offset", "Offset", "TrsOffset", -1, false, true, true, true, false, -0.2f, 0.2f, 0.5f, 0.0f, "");
const ParamDescription wave_2_offset ("wave_2_offset", "Offset", "BdyOffset", -1, false, true, true, true, false, -0.5f, 0.5f, 0.5f, 0.0f, "");
const ParamDescription wave_3_offset ("wave_3_offset", "Offset", "TailOffset", -1, false, true, true, true, false, -2.0f, 2.0f, 0.5f, 0.0f, "");
const ParamDescription wave_1_phase ("wave_1_phase", "Phase", "TrsPhase", -1, false, true, true, true, false, -1.0f, 1.0f, 0.5f, 0.0f, "");
const ParamDescription wave_2_phase ("wave_2_phase", "Phase", "BdyPhase", -1, false, true, true, true, false, -1.0f, 1.0f, 0.5f, 0.0f, "");
const ParamDescription wave_3_phase ("wave_3_phase", "Phase", "TailPhase", -1, false, true, true, true, false, -1.0f, 1.0f, 0.5f, 0.0f, "");
const ParamDescription wave_1_pitch ("wave_1_pitch", "Pitch", "TrsPitch", -1, false, true, true, true, false, -24.0f, 24.0f, 0.5f, 0.0f, "");
const ParamDescription wave_2_pitch ("wave_2_pitch", "Pitch", "BdyPitch", -1, false, true, true, true, false, -24.0f, 24.0f, 0.5f, 0.0f, "");
const ParamDescription wave_3_pitch ("wave_3_pitch", "Pitch", "TailPitch", -1, false, true, true, true, false, -24.0f, 24.0f, 0.5f, 0.0f, "");
// Mute and solo rows name their wave by number in the display name and by Trs, Bdy or Tail in the
// host name, the same short forms the wave gain rows use.
const ParamDescription wave_1_mute ("wave_1_mute", "Wave 1 Mute", "Mute Trs", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription wave_2_mute ("wave_2_mute", "Wave 2 Mute", "Mute Bdy", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription wave_3_mute ("wave_3_mute", "Wave 3 Mute", "Mute Tail", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription wave_1_solo ("wave_1_solo", "Wave 1 Solo", "Solo Trs", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription wave_2_solo ("wave_2_solo", "Wave 2 Solo", "Solo Bdy", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
const ParamDescription wave_3_solo ("wave_3_solo", "Wave 3 Solo", "Solo Tail", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");
// The output row has the range 0..4 and centre 0.25; it sets the first flag but, unlike the crv_
// rows, not the automatable flag.
const ParamDescription master_gain ("master_gain", "Out", "OutGain", -1, true, true, false, false, false, 0.0f, 4.0f, 0.5f, 0.25f, "");

// A function-local static, built on the first call (C++ makes that initialisation thread-safe) and
// kept until exit. Every caller gets the same 36 pointers, in declaration order.
const juce::Array<const ParamDescription*>& get_kick_param_rows()
{
    static const juce::Array<const ParamDescription*> rows {
        &fade_1_center,
        &fade_1_length,
        &fade_2_center,
        &fade_2_length,
        &fade_out_center,
        &fade_out_length,
        &wave_display_skew,
        &wave_display_zoom,
        &gain,
        &sat,
        &pitch,
        &punch_protect,
        &clip_on,
        &velocity,
        &cutoff,
        &reso,
        &dirt,
        &wave_1_gain,
        &wave_2_gain,
        &wave_3_gain,
        &wave_1_offset,
        &wave_2_offset,
        &wave_3_offset,
        &wave_1_phase,
        &wave_2_phase,
        &wave_3_phase,
        &wave_1_pitch,
        &wave_2_pitch,
        &wave_3_pitch,
        &wave_1_mute,
        &wave_2_mute,
        &wave_3_mute,
        &wave_1_solo,
        &wave_2_solo,
        &wave_3_solo,
        &master_gain
    };
    // The reference stays valid for the rest of the program, and its entries point at the
    // constants above rather than at copies of them.
    return rows;
}
} // namespace ormo
