#pragma once

#include "foundation/Atom.h"
#include "foundation/RealTimePtr.h"
#include "state/FloatValue.h"
#include "state/IModSrc.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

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

    /** Whether the value of one of its sources reads modulation offsets. */
    bool reads_offsets() const noexcept;

    /** A pair with both its source and its depth. */
    struct Pair
    {
        IModSrc* source;
        FloatValue* depth;
    };

    /** Done where the computer is published (message thread), before the audio thread
        sees it: the pairs that add something, side by side in pair order, and
        reads_offsets, which the audio thread then reads without a call per pair. The
        arrays must not change afterwards; a second call changes nothing. */
    void prepare();

    /** Whether prepare ran. Any thread, once the computer is published. */
    bool is_prepared() const noexcept { return _prepared; }

    /** After prepare: the pairs that add something, and whether one of them reads offsets. */
    const std::vector<Pair>& get_prepared_pairs() const noexcept { return _pairs; }
    bool prepared_reads_offsets() const noexcept { return _reads_offsets; }

    juce::Array<std::shared_ptr<IModSrc>> sources;
    juce::Array<std::shared_ptr<FloatValue>> depths;

private:
    template <typename SourceValue>
    float _sum (SourceValue&& source_value) const noexcept;

    std::vector<Pair> _pairs;
    bool _reads_offsets = false;
    bool _prepared = false;
};

/** The modulation result of one parameter as offsets on its 0..1 position: one
    per voice, an aggregate and an anticipated one, with the hand-over slot for
    the parameter's offset computer (never empty). Offsets are atomics written
    on the audio thread; voice offsets are read and written only inside the array. */
class ModulatedValue
{
public:
    /** `publications`, when given, counts every computer published into any modulated
        value that shares it (the registry's count). */
    explicit ModulatedValue (int num_voices, std::shared_ptr<std::atomic<unsigned>> publications = nullptr);

    ModulatedValue (const ModulatedValue&) = delete;
    ModulatedValue& operator= (const ModulatedValue&) = delete;

    /** The offset of a voice; 0 outside the array. Any thread. */
    float get_voice_offset (int voice_id) const noexcept;

    /** Audio thread: the newest computer's value for the voice, stored at voice_id
        (nothing outside the array); true when that computer reads offsets, so that
        updating again could give another value. No allocation, lock or emission. */
    bool AT_update_voice_offset (Voice* voice, int voice_id) noexcept;

    /** Audio thread: agg_offset, then anticipated_offset, each from the newest computer.
        No allocation, lock or emission. */
    void AT_update_aggregate_offsets() noexcept;

    /** The hand-over of the offset computer, which also notes that one was published. */
    class ComputerSlot : public RealTimePtr<ModValueOffsetComputer>
    {
    public:
        explicit ComputerSlot (std::shared_ptr<std::atomic<unsigned>> publications) : _publications (std::move (publications)) {}

        /** Prepares and publishes a new computer. Message thread only, one writer. */
        void set_next (const Ptr& computer)
        {
            if (computer != nullptr)
                computer->prepare();
            RealTimePtr<ModValueOffsetComputer>::set_next (computer);
            _published.store (true, std::memory_order_release);
            if (_publications != nullptr)
                _publications->fetch_add (1, std::memory_order_release);
        }

        /** Whether any computer was published after the empty one of the start. Any thread. */
        bool was_published() const noexcept { return _published.load (std::memory_order_acquire); }

    private:
        std::atomic<bool> _published { false };
        const std::shared_ptr<std::atomic<unsigned>> _publications;
    };

    ComputerSlot offset_computer { nullptr };
    Atom<float> agg_offset { 0.0f };
    Atom<float> anticipated_offset { 0.0f };
    juce::Array<Atom<float>> voice_offsets;

private:
    /** AT_update_voice_offset's walk over a computer that was not prepared. */
    static bool _update_unprepared (const ModValueOffsetComputer& computer, Voice* voice, Atom<float>& offset) noexcept;
};

// Inline: every note start runs it for every modulated parameter.
inline bool ModulatedValue::AT_update_voice_offset (Voice* voice, int voice_id) noexcept
{
    // Until a computer is published, the empty one of the start gives 0, which every
    // offset holds already: most parameters are never modulated and cost this one test.
    if (! offset_computer.was_published() || ! juce::isPositiveAndBelow (voice_id, voice_offsets.size()))
        return false;

    const auto* computer = offset_computer.get_current_raw();
    auto& offset = voice_offsets.getReference (voice_id);

    // A modulation taken away leaves an empty computer: 0 for every voice, and an offset
    // that is 0 already needs no store.
    if (computer->get_num_pairs() == 0)
    {
        if (offset.get() != 0.0f)
            offset.set (0.0f);
        return false;
    }

    if (! computer->is_prepared())
        return _update_unprepared (*computer, voice, offset);

    // get_value's sum, over the pairs prepared at publication (the same pairs in the same
    // order), with the flag they noted.
    float sum = 0.0f;
    for (const auto& pair : computer->get_prepared_pairs())
        sum = sum + pair.depth->get_ranged_value() * pair.source->get_value (voice);
    offset.set (sum);
    return computer->prepared_reads_offsets();
}
} // namespace ormo
