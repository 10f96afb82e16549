/*
 * Checks the kick's parameter definitions against a fixed table, and the order in which a host
 * sees them. The first test walks get_kick_param_rows in construction order and looks each id up
 * in the description table. It compares names, flags and fixed fields, then builds the parameter
 * and checks its range, its value at normalised 0.5, its default and its host name. The second
 * test builds a layout into a test processor and checks that the parameter ids come out sorted by
 * id.
 */
#include "kick/KickParameters.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

using namespace ormo;

namespace
{
// One expected parameter: centre is the value at normalised 0.5 and default_value the default,
// both in the parameter's own units.
struct Row
{
    const char* id;
    const char* display;
    // The name getName returns to the host, which differs from the display name for the wave rows
    // that share "Gain", "Offset" and so on.
    const char* host;
    bool automatable;
    bool bipolar;
    float min, max, default_01, centre, default_value;
};

// The kick's parameters as the product defines them; position 0.5 must give the centre.
const Row expected[] = {
    { "fade_1_center", "F1_pos", "F1_pos", false, false, 0, 10, 0.005f, 5, 0.05f },
    { "fade_1_length", "F1_len", "F1_len", false, false, 0, 10, 0.002f, 5, 0.02f },
    { "fade_2_center", "F2_pos", "F2_pos", false, false, 0, 10, 0.025f, 5, 0.25f },
    { "fade_2_length", "F2_len", "F2_len", false, false, 0, 10, 0.02f, 5, 0.2f },
    { "fade_out_center", "Fout_pos", "Fout_pos", false, false, 0, 10, 0.05f, 5, 0.5f },
    { "fade_out_length", "Fout_len", "Fout_len", false, false, 0, 10, 0.02f, 5, 0.2f },
    { "wd_skew", "Skew", "Skew", false, false, 1, 4, 0.8f, 2, 3.1063f },
    { "wd_zoom", "Zoom", "Zoom", false, false, 0.01f, 10, 0.5f, 5, 5 },
    { "crv_gain", "Gain", "Gain", true, false, 0, 1, 0.3f, 0.5f, 0.3f },
    { "crv_sat", "Glue", "Glue", true, false, 0, 1, 0, 0.5f, 0 },
    { "crv_pitch", "Pitch", "Pitch", true, false, 0, 1, 0.5f, 0.5f, 0.5f },
    { "punch_protect_on", "Punch Protect", "Punch Protect", false, false, 0, 1, 1, 0.5f, 1 },
    { "clip_on", "Clip", "Clip", false, false, 0, 1, 1, 0.5f, 1 },
    { "velocity_on", "Velocity", "Velocity", false, false, 0, 1, 0, 0.5f, 0 },
    { "crv_cutoff", "Cutoff", "Cutoff", true, false, 0, 1, 1, 0.5f, 1 },
    { "crv_reso", "Reso", "Reso", true, false, 0, 1, 0, 0.8f, 0 },
    { "crv_dirt", "Vorn", "Vorn", true, false, 0, 1, 0, 0.5f, 0 },
    { "wave_1_gain", "Gain", "TrsGain", true, false, -80, 24, 0.5f, -12, -12 },
    { "wave_2_gain", "Gain", "BdyGain", true, false, -80, 24, 0.5f, -12, -12 },
    { "wave_3_gain", "Gain", "TailGain", true, false, -80, 24, 0.5f, -12, -12 },
    { "wave_1_offset", "Offset", "TrsOffset", true, true, -0.2f, 0.2f, 0.5f, 0, 0 },
    { "wave_2_offset", "Offset", "BdyOffset", true, true, -0.5f, 0.5f, 0.5f, 0, 0 },
    { "wave_3_offset", "Offset", "TailOffset", true, true, -2, 2, 0.5f, 0, 0 },
    { "wave_1_phase", "Phase", "TrsPhase", true, true, -1, 1, 0.5f, 0, 0 },
    { "wave_2_phase", "Phase", "BdyPhase", true, true, -1, 1, 0.5f, 0, 0 },
    { "wave_3_phase", "Phase", "TailPhase", true, true, -1, 1, 0.5f, 0, 0 },
    { "wave_1_pitch", "Pitch", "TrsPitch", true, true, -24, 24, 0.5f, 0, 0 },
    { "wave_2_pitch", "Pitch", "BdyPitch", true, true, -24, 24, 0.5f, 0, 0 },
    { "wave_3_pitch", "Pitch", "TailPitch", true, true, -24, 24, 0.5f, 0, 0 },
    { "wave_1_mute", "Wave 1 Mute", "Mute Trs", false, false, 0, 1, 0, 0.5f, 0 },
    { "wave_2_mute", "Wave 2 Mute", "Mute Bdy", false, false, 0, 1, 0, 0.5f, 0 },
    { "wave_3_mute", "Wave 3 Mute", "Mute Tail", false, false, 0, 1, 0, 0.5f, 0 },
    { "wave_1_solo", "Wave 1 Solo", "Solo Trs", false, false, 0, 1, 0, 0.5f, 0 },
    { "wave_2_solo", "Wave 2 Solo", "Solo Bdy", false, false, 0, 1, 0, 0.5f, 0 },
    { "wave_3_solo", "Wave 3 Solo", "Solo Tail", false, false, 0, 1, 0, 0.5f, 0 },
    { "master_gain", "Out", "OutGain", false, false, 0, 4, 0.5f, 0.25f, 0.25f },
};
} // namespace

TEST (KickParameters, EveryRowMatchesTheTable)
{
    const auto& rows = get_kick_param_rows();
    // The size check guards the rows[i] index below, which assumes both sequences hold the same 36
    // entries.
    ASSERT_EQ (rows.size(), 36);
    const auto& table = ParamDescription::get_all_param_descriptions();

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& e = expected[i];
        SCOPED_TRACE (e.id);
        // Row order must follow the table's order, not the id order that the second test checks.
        EXPECT_EQ (rows[(int) i]->id, e.id); // construction order
        const auto row = table[e.id];
        EXPECT_EQ (row.display_name, e.display);
        EXPECT_EQ (row.host_name, e.host);
        EXPECT_TRUE (row.is_host_param);
        EXPECT_EQ (row.automatable, e.automatable);
        EXPECT_EQ (row.bipolar, e.bipolar);
        EXPECT_EQ (row.decimals, -1);
        EXPECT_TRUE (row.label.isEmpty());
        EXPECT_EQ (row.version_hint, 1);
        EXPECT_EQ (row.sort_order, -666);

        auto param = row._create_ranged_audio_parameter (nullptr);
        auto* fp = dynamic_cast<juce::AudioParameterFloat*> (param.get());
        ASSERT_NE (fp, nullptr);
        // Tolerances scale with the range: for wave gains the span is 104, so the centre may be
        // off by about 0.001 and the default by about 0.01.
        const float span = e.max - e.min;
        EXPECT_NEAR (fp->range.start, e.min, 1e-6f);
        EXPECT_NEAR (fp->range.end, e.max, 1e-6f);
        // This checks the skew: wd_skew runs from 1 to 4, with a linear midpoint of 2.5, yet 0.5
        // must give 2.
        EXPECT_NEAR (fp->convertFrom0to1 (0.5f), e.centre, 1e-5f * span);
        // getDefaultValue is normalised, so converting it gives the default in the parameter's own
        // units to compare with default_value.
        EXPECT_NEAR (fp->convertFrom0to1 (param->getDefaultValue()), e.default_value, 1e-4f * span);
        EXPECT_EQ (fp->isAutomatable(), e.automatable);
        // The length limit of 100 is long enough that no host name in the table gets shortened.
        EXPECT_EQ (fp->getName (100), e.host);
    }
}

TEST (KickParameters, HostLayoutIsOrderedById)
{
    auto layout = ParamDescription::create_param_layout (nullptr);
    test::TestProcessor processor;
    // The value tree state adds each parameter of the layout to the processor, so getParameters
    // below lists them in layout order.
    juce::AudioProcessorValueTreeState apvts (processor, nullptr, "Kettrima_Plugin", std::move (layout));

    juce::StringArray ids;
    for (auto* p : processor.getParameters())
        if (auto* with_id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (! with_id->paramID.startsWith ("zz_test"))
                ids.add (with_id->paramID);

    // Plain alphabetical order by id: clip_on comes first here, though fade_1_center is the first
    // row constructed.
    const juce::StringArray expected_order {
        "clip_on", "crv_cutoff", "crv_dirt", "crv_gain", "crv_pitch", "crv_reso", "crv_sat",
        "fade_1_center", "fade_1_length", "fade_2_center", "fade_2_length", "fade_out_center", "fade_out_length",
        "master_gain", "punch_protect_on", "velocity_on",
        "wave_1_gain", "wave_1_mute", "wave_1_offset", "wave_1_phase", "wave_1_pitch", "wave_1_solo",
        "wave_2_gain", "wave_2_mute", "wave_2_offset", "wave_2_phase", "wave_2_pitch", "wave_2_solo",
        "wave_3_gain", "wave_3_mute", "wave_3_offset", "wave_3_phase", "wave_3_pitch", "wave_3_solo",
        "wd_skew", "wd_zoom"
    };
    EXPECT_EQ (ids, expected_order);
}
