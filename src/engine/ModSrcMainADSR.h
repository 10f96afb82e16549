#pragma once

#include "foundation/Atom.h"
#include "state/IModSrc.h"
#include "state/ParamDescription.h"

#include <juce_data_structures/juce_data_structures.h>

#include <limits>
#include <memory>
#include <vector>

namespace ormo
{
class PluginParam;

/** The main envelope of every voice (strip child "MAIN_ADSR"). Moves the voice's
    envelope stage at note start (attack), stop (release) and clearing (idle), so a
    note outlives its first sub-block only while such a source is live. Before each
    voice sub-block it hands the envelope its lengths, sustain and curve ratios from
    its seven parameters, modulation included; it publishes level x amount per voice.

    Event and value operations run on the audio thread: no allocation, no lock, no
    log, no signal. The factory runs on the message thread. */
class ModSrcMainADSR : public IModSrc
{
public:
    ModSrcMainADSR (juce::String uuid, const Synth& synth);
    ~ModSrcMainADSR() override;

    /** A new source on the strip child's seven parameters. */
    static IModSrc* factory (juce::ValueTree tree, juce::String uuid, const Synth& synth);

    /** For ModSrcRegistry::add. */
    static juce::Identifier tree_type();
    static juce::StringArray param_ids();

    void on_note_started (Voice* voice) noexcept override;
    void on_note_stopped (Voice* voice) noexcept override;
    void on_note_cleared (Voice* voice) noexcept override;
    void on_render_subblock_start (Voice* voice, int num_samples) noexcept override;
    void on_render_subblock_end (Voice* voice, int num_samples) noexcept override;
    void on_synth_render_subblock_start (int num_samples) noexcept override;
    void on_synth_render_subblock_end (int num_samples) noexcept override;
    float get_value (Voice* voice) noexcept override;
    float get_agg_value() noexcept override;
    bool is_bipolar() noexcept override { return false; }
    /** Its value is what the voice hooks published; get_value reads no offset. */
    bool value_reads_offsets() const noexcept override { return false; }
    juce::String get_type() override { return "MAIN_ADSR"; }

    /** The release length while a voice's fast release is on. */
    static constexpr float fast_release_seconds = 0.002f;
    static constexpr double min_ratio = 1e-9;

    juce::Array<Atom<float>> values;
    std::shared_ptr<PluginParam> param_a;
    std::shared_ptr<PluginParam> param_d;
    std::shared_ptr<PluginParam> param_s;
    std::shared_ptr<PluginParam> param_r;
    std::shared_ptr<PluginParam> param_ratio_a;
    std::shared_ptr<PluginParam> param_ratio_dr;
    std::shared_ptr<PluginParam> param_amt;

private:
    /** The last position of a parameter and its value: a position that repeats, as it
        does for every voice without an offset of its own, is not converted again. */
    struct Conversion
    {
        float position = std::numeric_limits<float>::quiet_NaN();
        float value = 0.0f;
    };

    enum ParamIndex
    {
        a_index = 0,
        d_index,
        s_index,
        r_index,
        ratio_a_index,
        ratio_dr_index,
        amt_index,
        num_params
    };

    const std::shared_ptr<PluginParam>& _param (ParamIndex index) const noexcept;

    /** The parameter's value for the voice, its per-voice offset added to its position;
        the row's default when the parameter is missing. */
    float _value_for (ParamIndex index, const ParamDescription& row, int voice_id) noexcept;
    float _entry (int index) const noexcept;

    /** The parameters' positions, which are present and which ever had a modulation. */
    struct Positions
    {
        float ranged[num_params]; // the values the positions were taken from
        float position[num_params];
        bool present[num_params];
        bool modulated[num_params];
        bool any_modulated;

        bool operator== (const Positions& other) const noexcept
        {
            for (int i = 0; i < num_params; ++i)
                if (position[i] != other.position[i] || present[i] != other.present[i] || modulated[i] != other.modulated[i])
                    return false;
            return true;
        }
    };

    void _read_positions (Positions& positions) const noexcept;
    /** Whether _read_positions would give positions equal to the sub-block's, without
        keeping them: it stops at the first difference. */
    bool _positions_unchanged() const noexcept;
    /** Whether the positions were found as they are in the block the synthesiser renders
        now: the audio thread changes parameters only between blocks, so they are checked
        once per block (a change by another thread meanwhile is taken at the next block). */
    bool _positions_checked_in_this_block() const noexcept;
    /** The amount for the voice: without a modulation of the amount, inside a sub-block
        and between the sub-blocks of a block whose positions were checked, the one
        converted from the positions. */
    float _amount_for (int voice_id) noexcept;
    /** The start hook's work when the envelope may need setting. */
    void _set_envelope (Voice* voice) noexcept;

    // Audio thread only, like the hooks that use them. While the synthesiser renders a
    // sub-block, the parameters' positions are read once, at its start, for all voices;
    // an offset is read only for a parameter that ever had a modulation.
    Conversion _conversions[num_params];
    Positions _block { {}, {}, {}, {}, false };
    bool _in_block = false;
    // Set only inside a sub-block: the amount converted at its start serves every voice;
    // nothing is modulated, so a voice's stamp alone tells whether its envelope holds.
    bool _block_amount_shared = false;
    bool _block_fast = false;
    unsigned _positions_checked_in = 0; // Synth::get_rendering_block when last checked
    float _block_amount = 0.0f;
    unsigned _block_amount_generation = 0; // the positions' `_generation` it was converted from

    /** What a voice's envelope was last set from inside a sub-block: while the positions
        (counted by `_generation`) and the voice's own settings stay the same, setting it
        again would change nothing, and only its value is published. */
    struct Stamp
    {
        unsigned generation = 0; // 0: none
        bool retriggered = false;
        bool fast_release = false;
        double rate = 0.0;

        bool operator== (const Stamp& other) const noexcept
        {
            return generation == other.generation && retriggered == other.retriggered
                   && fast_release == other.fast_release && rate == other.rate;
        }
    };

    unsigned _generation = 1;
    std::vector<Stamp> _stamps;
};

/** The seven rows of the main envelope's parameters. */
extern const ParamDescription main_adsr_a_row;
extern const ParamDescription main_adsr_d_row;
extern const ParamDescription main_adsr_s_row;
extern const ParamDescription main_adsr_r_row;
extern const ParamDescription main_adsr_ratio_a_row;
extern const ParamDescription main_adsr_ratio_dr_row;
extern const ParamDescription main_adsr_amt_row;
} // namespace ormo
