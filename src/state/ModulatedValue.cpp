/*
 * Sums depth-weighted modulation source values into offsets for one parameter.
 * ModValueOffsetComputer holds parallel source and depth lists. Each sum walks them by index and
 * skips a pair with either side empty, so the first n entries of both lists must line up. prepare
 * caches the filled pairs and whether any source reads offsets, once. ModulatedValue keeps one
 * offset per voice plus an aggregate and an anticipated offset, and starts with an empty prepared
 * computer as both current and next.
 */
#include "state/ModulatedValue.h"

namespace ormo
{
template <typename SourceValue>
float ModValueOffsetComputer::_sum (SourceValue&& source_value) const noexcept
{
    float sum = 0.0f;
    const int n = get_num_pairs();
    for (int i = 0; i < n; ++i)
    {
        auto* source = sources.getReference (i).get();
        auto* depth = depths.getReference (i).get();
        if (source == nullptr || depth == nullptr)
            continue;
        // With depths 0.5 and 0.2 and source values 1 and -1, the sum is 0.5·1 + 0.2·(-1) = 0.3.
        sum = sum + depth->get_ranged_value() * source_value (*source);
    }
    return sum;
}

float ModValueOffsetComputer::get_value (Voice* voice) const noexcept
{
    return _sum ([voice] (IModSrc& s) noexcept { return s.get_value (voice); });
}

bool ModValueOffsetComputer::reads_offsets() const noexcept
{
    const int n = get_num_pairs();
    for (int i = 0; i < n; ++i)
    {
        auto* source = sources.getReference (i).get();
        // A pair counts only when both sides are set, matching the skipping in _sum.
        if (source != nullptr && depths.getReference (i) != nullptr && source->value_reads_offsets())
            return true;
    }
    return false;
}

void ModValueOffsetComputer::prepare()
{
    // Repeat calls change nothing, so _pairs never gets duplicate entries.
    if (_prepared)
        return;
    const int n = get_num_pairs();
    _pairs.reserve ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        auto* source = sources.getReference (i).get();
        auto* depth = depths.getReference (i).get();
        if (source != nullptr && depth != nullptr)
            _pairs.push_back ({ source, depth });
    }
    // The answer is fixed here at preparation, which is why a source's value_reads_offsets must
    // not change over its life.
    _reads_offsets = reads_offsets();
    _prepared = true;
}

float ModValueOffsetComputer::get_agg_value() const noexcept
{
    return _sum ([] (IModSrc& s) noexcept { return s.get_agg_value(); });
}

float ModValueOffsetComputer::get_anticipated_value() const noexcept
{
    return _sum ([] (IModSrc& s) noexcept { return s.get_anticipated_value(); });
}

ModulatedValue::ModulatedValue (int num_voices, std::shared_ptr<std::atomic<unsigned>> publications)
    : offset_computer (std::move (publications))
{
    // Voice ids index this array directly. get_voice_offset gives 0 for ids outside it, which
    // means every id when num_voices is 0 or less.
    if (num_voices > 0)
        voice_offsets.insertMultiple (0, Atom<float> (0.0f), num_voices);
    auto empty = std::make_shared<ModValueOffsetComputer>();
    empty->prepare();
    offset_computer.set_current_and_next (empty);
}

float ModulatedValue::get_voice_offset (int voice_id) const noexcept
{
    return juce::isPositiveAndBelow (voice_id, voice_offsets.size()) ? voice_offsets.getReference (voice_id).get() : 0.0f;
}

// Writes the voice's offset in every case and returns whether any filled pair's source reads
// offsets.
bool ModulatedValue::_update_unprepared (const ModValueOffsetComputer& computer, Voice* voice, Atom<float>& offset) noexcept
{
    // get_value's sum, and whether a source reads offsets, in one walk over the pairs.
    float sum = 0.0f;
    bool reads_offsets = false;
    const int n = computer.get_num_pairs();
    for (int i = 0; i < n; ++i)
    {
        auto* source = computer.sources.getReference (i).get();
        auto* depth = computer.depths.getReference (i).get();
        if (source == nullptr || depth == nullptr)
            continue;
        sum = sum + depth->get_ranged_value() * source->get_value (voice);
        reads_offsets = reads_offsets || source->value_reads_offsets();
    }
    offset.set (sum);
    return reads_offsets;
}

void ModulatedValue::AT_update_aggregate_offsets() noexcept
{
    // Before a computer has been published this writes nothing, so the aggregate and anticipated
    // offsets keep their previous values.
    if (! offset_computer.was_published())
        return;

    const auto* computer = offset_computer.get_current_raw();
    agg_offset.set (computer->get_agg_value());
    anticipated_offset.set (computer->get_anticipated_value());
}
} // namespace ormo
