/*
 * Drives each voice's amplitude envelope from seven parameters (attack, decay, sustain, release,
 * two slope ratios and an amount) and publishes, per voice, the envelope level times the amount
 * into values, which get_value and get_agg_value read. At each synthesiser sub-block start, the
 * parameters' 0..1 positions are snapshotted into _block at most once per rendering block, and
 * _generation moves on whenever the snapshot changes. Each voice's sub-block start then sets its
 * AnalogADSR coefficients, skipped when the voice's stamp shows the same generation and settings;
 * _conversions caches each parameter's last position-to-value conversion. Note start, stop and
 * clearing change only the envelope's stage, level and flags.
 */
#include "engine/ModSrcMainADSR.h"

#include "engine/Synth.h"
#include "engine/Voice.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"

#include <cmath>

namespace ormo
{
// Each row describes one parameter; _value_for falls back to a row's default value while its
// parameter or value is missing.
const ParamDescription main_adsr_a_row ("A", "A", "Attack", -1, true, false, false, false, false, 0.0f, 10.0f, 0.15f, 0.8f, "");
const ParamDescription main_adsr_d_row ("D", "D", "Decay", -1, true, false, false, false, false, 0.001f, 10.0f, 0.2f, 1.0f, "");
const ParamDescription main_adsr_s_row ("S", "S", "Sustain", -1, true, false, false, false, false, 0.0f, 1.0f, 0.8f, 0.5f, "");
const ParamDescription main_adsr_r_row ("R", "R", "Release", -1, true, false, false, false, false, 0.01f, 20.0f, 0.4f, 1.0f, "");
const ParamDescription main_adsr_ratio_a_row ("ratio_a", "SHAPE A", "Slope A", -1, true, false, false, false, false, 0.0001f, 100.0f, 0.0f, 1.0f, "");
const ParamDescription main_adsr_ratio_dr_row ("ratio_dr", "SHAPE DR", "Slope DR", -1, true, false, false, false, false, 0.001f, 100.0f, 1.0f, 1.0f, "");
const ParamDescription main_adsr_amt_row ("adsr_amt", "AMT", "AMT", -1, true, false, false, false, false, 0.0f, 1.0f, 1.0f, 0.5f, "");

namespace
{
    /** exp (-ln ((1 + ratio) / ratio) / length); 0 for a length of 0 or less. */
    double coefficient (double length, double ratio) noexcept
    {
        // Gives coef^length = ratio / (1 + ratio). With length 100 and ratio 0.3, ln (1.3 / 0.3)
        // is about 1.466, so the coefficient is about exp (-0.01466), or 0.9854, and 100 steps
        // leave a factor of about 0.23.
        return length > 0.0 ? std::exp (-std::log ((1.0 + ratio) / ratio) / length) : 0.0;
    }
} // namespace

ModSrcMainADSR::ModSrcMainADSR (juce::String uuid_, const Synth& synth_) : IModSrc (std::move (uuid_), synth_)
{
}

ModSrcMainADSR::~ModSrcMainADSR() = default;

juce::Identifier ModSrcMainADSR::tree_type()
{
    return ID::MAIN_ADSR_TYPE_ID;
}

juce::StringArray ModSrcMainADSR::param_ids()
{
    return { main_adsr_a_row.id,       main_adsr_d_row.id,        main_adsr_s_row.id,  main_adsr_r_row.id,
             main_adsr_ratio_a_row.id, main_adsr_ratio_dr_row.id, main_adsr_amt_row.id };
}

IModSrc* ModSrcMainADSR::factory (juce::ValueTree tree, juce::String uuid, const Synth& synth)
{
    // Missing parameters stay null and fall back to row defaults. values (all 0) and the stamps
    // get one slot per voice, and none for a negative count.
    auto* source = new ModSrcMainADSR (std::move (uuid), synth);
    const auto& registry = *synth.param_registry;
    source->param_a = registry.get_param (tree, main_adsr_a_row.id);
    source->param_d = registry.get_param (tree, main_adsr_d_row.id);
    source->param_s = registry.get_param (tree, main_adsr_s_row.id);
    source->param_r = registry.get_param (tree, main_adsr_r_row.id);
    source->param_ratio_a = registry.get_param (tree, main_adsr_ratio_a_row.id);
    source->param_ratio_dr = registry.get_param (tree, main_adsr_ratio_dr_row.id);
    source->param_amt = registry.get_param (tree, main_adsr_amt_row.id);
    if (source->param_amt != nullptr)
        source->param_amt->description.host_name = "MAIN ADSR AMT";
    source->values.insertMultiple (0, Atom<float> (0.0f), juce::jmax (0, synth.num_voices));
    source->_stamps.resize ((size_t) juce::jmax (0, synth.num_voices));
    return source;
}

const std::shared_ptr<PluginParam>& ModSrcMainADSR::_param (ParamIndex index) const noexcept
{
    // Member pointers in ParamIndex order, so an index picks its parameter; the index must be
    // below num_params.
    static constexpr std::shared_ptr<PluginParam> ModSrcMainADSR::*members[num_params] = {
        &ModSrcMainADSR::param_a,       &ModSrcMainADSR::param_d,        &ModSrcMainADSR::param_s,  &ModSrcMainADSR::param_r,
        &ModSrcMainADSR::param_ratio_a, &ModSrcMainADSR::param_ratio_dr, &ModSrcMainADSR::param_amt,
    };
    return this->*members[index];
}

void ModSrcMainADSR::_read_positions (Positions& p) const noexcept
{
    p.any_modulated = false;
    for (int i = 0; i < num_params; ++i)
    {
        const auto* param = _param ((ParamIndex) i).get();
        const auto* value = param != nullptr ? param->float_value.get() : nullptr;
        p.present[i] = value != nullptr;
        // A position is a function of the value: one that did not change since the last
        // sub-block keeps its position without asking for it again.
        p.ranged[i] = value != nullptr ? value->get_ranged_value() : 0.0f;
        if (value == nullptr)
            p.position[i] = 0.0f;
        else if (_block.present[i] && p.ranged[i] == _block.ranged[i])
            p.position[i] = _block.position[i];
        else
            p.position[i] = value->get_value_01();
        // modulated marks a parameter with a published offset; any such parameter turns off the
        // fast path.
        p.modulated[i] = value != nullptr && param->modulated_value.offset_computer.was_published();
        p.any_modulated = p.any_modulated || p.modulated[i];
    }
}

bool ModSrcMainADSR::_positions_unchanged() const noexcept
{
    for (int i = 0; i < num_params; ++i)
    {
        const auto* param = _param ((ParamIndex) i).get();
        const auto* value = param != nullptr ? param->float_value.get() : nullptr;
        if ((value != nullptr) != _block.present[i])
            return false;
        if (value == nullptr)
            continue;
        if (param->modulated_value.offset_computer.was_published() != _block.modulated[i])
            return false;
        // As in _read_positions: a value that did not change keeps its position.
        if (value->get_ranged_value() != _block.ranged[i] && value->get_value_01() != _block.position[i])
            return false;
    }
    return true;
}

bool ModSrcMainADSR::_positions_checked_in_this_block() const noexcept
{
    const auto block = synth->get_rendering_block();
    // A rendering block of 0 never counts as checked, so the positions are looked at again.
    return block != 0 && block == _positions_checked_in;
}

void ModSrcMainADSR::on_synth_render_subblock_start (int) noexcept
{
    // The positions are compared at most once per rendering block, however many sub-blocks it has;
    // a full re-read happens only when this cheap comparison finds a change.
    if (! _positions_checked_in_this_block())
    {
        if (! _positions_unchanged())
        {
            Positions positions;
            _read_positions (positions);
            if (! (positions == _block))
            {
                _block = positions;
                // 0 is skipped on wrap-around because a stamp with generation 0 marks an envelope
                // set from modulated or changed positions, and such a stamp must never match.
                if (++_generation == 0)
                    _generation = 1;
            }
        }
        _positions_checked_in = synth->get_rendering_block();
    }

    // Set before the amount below is converted, so that _value_for reads the snapshot rather than
    // the live parameter.
    _in_block = true;

    // Without a modulation of its own the amount is the same for every voice.
    // It follows from the positions alone: converted again only when they changed.
    _block_amount_shared = ! _block.modulated[amt_index];
    if (_block_amount_shared && _block_amount_generation != _generation)
    {
        // Voice id -1 is used because the amount is not modulated here, so _value_for adds no
        // voice offset.
        _block_amount = _value_for (amt_index, main_adsr_amt_row, -1);
        _block_amount_generation = _generation;
    }
    _block_fast = ! _block.any_modulated;
}

void ModSrcMainADSR::on_synth_render_subblock_end (int) noexcept
{
    // Cleared so that calls between sub-blocks, such as a note's start, go through the checks in
    // _amount_for and _set_envelope instead of using the shared values.
    _in_block = false;
    _block_amount_shared = false;
    _block_fast = false;
}

float ModSrcMainADSR::_value_for (ParamIndex index, const ParamDescription& row, int voice_id) noexcept
{
    float position;

    if (_in_block)
    {
        // Inside a sub-block the snapshot decides: a parameter missing at snapshot time gives the
        // row default, and a voice offset is added only for modulated parameters.
        if (! _block.present[index])
            return row.get_default_value();
        position = _block.position[index];
        if (_block.modulated[index])
            position += _param (index)->modulated_value.get_voice_offset (voice_id);
    }
    else
    {
        const auto& param = _param (index);
        if (param == nullptr || param->float_value == nullptr)
            return row.get_default_value();
        position = param->float_value->get_value_01() + param->modulated_value.get_voice_offset (voice_id);
    }

    // One cache per parameter, shared by all voices: convert_from_01 runs only when the position
    // differs from the last one converted, for example each time voices with different offsets
    // alternate.
    auto& conversion = _conversions[index];
    if (position != conversion.position)
    {
        conversion.position = position;
        conversion.value = _param (index)->float_value->convert_from_01 (position);
    }
    return conversion.value;
}

float ModSrcMainADSR::_entry (int index) const noexcept
{
    // An id outside the table reads 0.
    return juce::isPositiveAndBelow (index, values.size()) ? values.getReference (index).get() : 0.0f;
}

void ModSrcMainADSR::on_note_started (Voice* v) noexcept
{
    v->fast_release = false;
    v->envelope.stage = AnalogADSR::attack;
    v->envelope.level = 0.0;
}

void ModSrcMainADSR::on_note_stopped (Voice* v) noexcept
{
    // An idle voice stays idle; only a sounding note moves to release.
    if (v->envelope.stage != AnalogADSR::idle)
        v->envelope.stage = AnalogADSR::release;
    v->retriggered = false;
}

void ModSrcMainADSR::on_note_cleared (Voice* v) noexcept
{
    v->fast_release = false;
    v->envelope.stage = AnalogADSR::idle;
    v->envelope.level = 0.0;
    v->retriggered = false;
}

float ModSrcMainADSR::_amount_for (int voice_id) noexcept
{
    if (_block_amount_shared)
        return _block_amount;
    // A note starting between sub-blocks of a block whose positions were found as they are:
    // without a modulation of its own the amount is the sub-blocks' one.
    if (! _block.modulated[amt_index] && _block_amount_generation == _generation && _positions_checked_in_this_block())
        return _block_amount;
    return _value_for (amt_index, main_adsr_amt_row, voice_id);
}

void ModSrcMainADSR::on_render_subblock_start (Voice* v, int) noexcept
{
    // Most calls: inside a sub-block, nothing modulated, the voice's envelope set from the
    // same positions and settings already. Only its value is published then.
    const int id = v->voice_id;
    // The stored stamp must match the generation and the voice's retrigger, fast-release and rate
    // values. _block_amount holds here because _block_fast means nothing is modulated, the amount
    // included.
    if (_block_fast && juce::isPositiveAndBelow (id, (int) _stamps.size()))
    {
        const auto& last = _stamps[(size_t) id];
        if (last.generation == _generation && last.retriggered == v->retriggered && last.fast_release == v->fast_release
            && last.rate == v->sample_rate)
        {
            if (juce::isPositiveAndBelow (id, values.size()))
                values.getReference (id).set ((float) v->envelope.level * _block_amount);
            return;
        }
    }
    _set_envelope (v);
}

void ModSrcMainADSR::_set_envelope (Voice* v) noexcept
{
    const int id = v->voice_id;
    const bool has_stamp = juce::isPositiveAndBelow (id, (int) _stamps.size());

    // Between sub-blocks (a note's start) the positions are read anew; when they are the
    // ones of the last sub-block, the envelope set from those is as good.
    bool as_block = ! _block.any_modulated;
    // Outside a sub-block with nothing modulated, the live positions are compared with the
    // snapshot, and a match is remembered for the rest of the rendering block.
    if (as_block && ! _in_block && ! _positions_checked_in_this_block())
    {
        as_block = _positions_unchanged();
        if (as_block)
            _positions_checked_in = synth->get_rendering_block();
    }
    // Generation 0 never matches below, so an envelope set from modulated or changed positions is
    // always set again on the next call.
    const Stamp stamp { as_block ? _generation : 0u, v->retriggered, v->fast_release, v->sample_rate };

    // The same positions and settings as last time: the envelope holds them already.
    if (stamp.generation != 0 && has_stamp && _stamps[(size_t) id] == stamp)
    {
        const float amount = _amount_for (id);
        if (juce::isPositiveAndBelow (id, values.size()))
            values.getReference (id).set ((float) v->envelope.level * amount);
        return;
    }

    if (has_stamp)
        _stamps[(size_t) id] = stamp;

    const float a = _value_for (a_index, main_adsr_a_row, id);
    const float d = _value_for (d_index, main_adsr_d_row, id);
    const float s = _value_for (s_index, main_adsr_s_row, id);
    const float r = _value_for (r_index, main_adsr_r_row, id);
    const float ratio_a = _value_for (ratio_a_index, main_adsr_ratio_a_row, id);
    const float ratio_dr = _value_for (ratio_dr_index, main_adsr_ratio_dr_row, id);
    const float amount = _value_for (amt_index, main_adsr_amt_row, id);

    auto& env = v->envelope;
    const double rate = v->sample_rate;

    // A retriggered voice keeps its earlier attack length and coefficients.
    if (! v->retriggered)
    {
        // Lengths are in samples, so an attack of 0.15 s at 48000 Hz is 7200 samples. Each stage's
        // coefficient and base are recomputed only when its length changes.
        const double length = (double) a * rate;
        if (length != env.attack_samples)
        {
            env.attack_samples = length;
            env.attack_coef = coefficient (length, env.ratio_a);
            env.attack_base = (1.0 + env.ratio_a) * (1.0 - env.attack_coef);
        }
    }

    const double decay_length = (double) d * rate;
    if (decay_length != env.decay_samples)
    {
        env.decay_samples = decay_length;
        env.decay_coef = coefficient (decay_length, env.ratio_dr);
        env.decay_base = (env.sustain - env.ratio_dr) * (1.0 - env.decay_coef);
    }

    const double release_length = (double) (v->fast_release ? fast_release_seconds : r) * rate;
    if (release_length != env.release_samples)
    {
        env.release_samples = release_length;
        env.release_coef = coefficient (release_length, env.ratio_dr);
        env.release_base = (env.release_coef - 1.0) * env.ratio_dr;
    }

    // Sustain is handled after decay so that a new sustain recomputes decay_base with the current
    // decay coefficient.
    if ((double) s != env.sustain)
    {
        env.sustain = s;
        env.decay_base = (env.sustain - env.ratio_dr) * (1.0 - env.decay_coef);
    }

    if ((double) ratio_a != env.ratio_a)
    {
        // Held to at least min_ratio; the new ratio is applied with the stored attack length.
        env.ratio_a = juce::jmax ((double) ratio_a, min_ratio);
        env.attack_coef = coefficient (env.attack_samples, env.ratio_a);
        env.attack_base = (1.0 + env.ratio_a) * (1.0 - env.attack_coef);
    }

    if ((double) ratio_dr != env.ratio_dr)
    {
        env.ratio_dr = juce::jmax ((double) ratio_dr, min_ratio);
        env.decay_coef = coefficient (env.decay_samples, env.ratio_dr);
        // ratio_dr shapes both decay and release, so both coefficients and both bases are rebuilt.
        env.release_coef = coefficient (env.release_samples, env.ratio_dr);
        env.decay_base = (env.sustain - env.ratio_dr) * (1.0 - env.decay_coef);
        env.release_base = (env.release_coef - 1.0) * env.ratio_dr;
    }

    // Publishes the level as it stands now, scaled by this voice's converted amount.
    if (juce::isPositiveAndBelow (id, values.size()))
        values.getReference (id).set ((float) env.level * amount);
}

void ModSrcMainADSR::on_render_subblock_end (Voice* v, int) noexcept
{
    const int id = v->voice_id;
    // Publishes the level left after the sub-block, using the shared amount when there is one.
    const float amount = _block_amount_shared ? _block_amount : _amount_for (id);
    if (juce::isPositiveAndBelow (id, values.size()))
        values.getReference (id).set ((float) v->envelope.level * amount);
}

float ModSrcMainADSR::get_value (Voice* v) noexcept
{
    const auto& mono = synth->mono_mode;
    // In mono mode every voice reads the entry of the current voice.
    if (mono.enabled && mono.current_voice != -1)
        return _entry (mono.current_voice);
    return _entry (v->voice_id);
}

float ModSrcMainADSR::get_agg_value() noexcept
{
    const auto& mono = synth->mono_mode;
    if (mono.enabled && mono.current_voice != -1)
        return _entry (mono.current_voice);

    float max = 0.0f;
    int count = 0;
    const auto& voices = synth->voices;
    for (int i = 0; i < voices.size(); ++i)
    {
        if (voices.getUnchecked (i)->note_state.load() == Voice::note_free)
            continue;
        max = juce::jmax (max, _entry (i));
        // Takes the largest entry among voices that are not free, stopping once it has seen as
        // many as active_notes (at least one); with every voice free it gives 0.
        if (++count >= synth->active_notes.load())
            break;
    }
    return max;
}
} // namespace ormo
