#pragma once

#include "engine/Atom.h"
#include "engine/IModSrc.h"
#include "foundation/RealTimePtr.h"
#include "state/FloatValue.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
/** The (source, depth) pairs aimed at one parameter; built on the message
    thread and never changed after publication. Its value is the sum of
    depth x source value in pair order, in single precision from 0. A pair
    with an empty source or depth adds nothing. The evaluations run on the
    audio thread: no allocation, lock or emission. */
class ModValueOffsetComputer
{
public:
    float get_value (Voice* voice) const noexcept;
    float get_agg_value() const noexcept;
    float get_anticipated_value() const noexcept;

    int get_num_pairs() const noexcept { return juce::jmin (sources.size(), depths.size()); }

    juce::Array<std::shared_ptr<IModSrc>> sources;
    juce::Array<std::shared_ptr<FloatValue>> depths;

private:
    template <typename SourceValue>
    float _sum (SourceValue&& source_value) const noexcept;
};

/** The modulation result of one parameter as offsets on its 0..1 position: one
    per voice, an aggregate and an anticipated one, with the hand-over slot for
    the parameter's offset computer (never empty). Offsets are atomics written
    on the audio thread; voice offsets are read and written only inside the array. */
class ModulatedValue
{
public:
    explicit ModulatedValue (int num_voices);

    ModulatedValue (const ModulatedValue&) = delete;
    ModulatedValue& operator= (const ModulatedValue&) = delete;

    /** The offset of a voice; 0 outside the array. Any thread. */
    float get_voice_offset (int voice_id) const noexcept;

    /** Audio thread: the newest computer's value for the voice, stored at voice_id
        (nothing outside the array). No allocation, lock or emission. */
    void AT_update_voice_offset (Voice* voice, int voice_id) noexcept;

    /** Audio thread: agg_offset, then anticipated_offset, each from the newest computer.
        No allocation, lock or emission. */
    void AT_update_aggregate_offsets() noexcept;

    RealTimePtr<ModValueOffsetComputer> offset_computer;
    Atom<float> agg_offset { 0.0f };
    Atom<float> anticipated_offset { 0.0f };
    juce::Array<Atom<float>> voice_offsets;
};
} // namespace ormo
