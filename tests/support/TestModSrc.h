#pragma once

#include "state/ID.h"
#include "state/IModSrc.h"
#include "state/ModulatedValue.h"
#include "state/ModulationDepthParam.h"
#include "state/VTHelpers.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ormo::test
{
/** A synthesiser reference for code that only passes it on. The synthesiser
    class is not part of these tests; nothing may read through this reference. */
inline const Synth& unused_synth()
{
    alignas (64) static unsigned char storage[64];
    return *reinterpret_cast<const Synth*> (storage);
}

/** Distinct voice pointers for code that only passes voices on (i in 0..15);
    nothing may read through them. */
inline Voice* fake_voice (int i)
{
    alignas (64) static unsigned char storage[16][64];
    return reinterpret_cast<Voice*> (storage[i]);
}

/** A source with set values that counts its events without allocating; with a
    journal it also records "<uuid> <event>" lines (that part allocates). */
class TestModSrc : public IModSrc
{
public:
    explicit TestModSrc (juce::String id, float v = 0.0f, const Synth& s = unused_synth())
        : IModSrc (std::move (id), s), value (v), agg_value (v), anticipated_value (v)
    {
    }

    void initialize() override { ++initialized; }
    void before_remove() override { ++before_remove_calls; }

    void on_note_stopped (Voice* v) noexcept override
    {
        ++note_stopped;
        last_voice = v;
        _note ("stopped");
    }
    void on_render_subblock_start (Voice* v, int n) noexcept override
    {
        ++subblock_starts;
        last_voice = v;
        last_samples = n;
        _note ("start");
    }
    void on_render_subblock_end (Voice* v, int n) noexcept override
    {
        ++subblock_ends;
        last_voice = v;
        last_samples = n;
        _note ("end");
    }

    float get_value (Voice* v) noexcept override
    {
        ++value_reads;
        last_voice = v;
        return value;
    }
    float get_agg_value() noexcept override { return agg_value; }
    float get_anticipated_value() noexcept override { return anticipated_value; }
    juce::String get_type() override { return "TEST"; }

    float value, agg_value, anticipated_value;
    int initialized = 0, before_remove_calls = 0, note_stopped = 0, subblock_starts = 0, subblock_ends = 0, value_reads = 0;
    int last_samples = 0;
    Voice* last_voice = nullptr;
    std::vector<std::string>* journal = nullptr;

private:
    void _note (const char* event) noexcept
    {
        if (journal != nullptr)
            journal->push_back (uuid.toStdString() + " " + event);
    }
};

/** A depth value over a MOD tree of its own. */
inline std::shared_ptr<FloatValue> make_depth (float depth)
{
    auto mod = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
    mod.setProperty (ID::VALUE, depth, nullptr);
    return std::make_shared<ModulationDepthParam> (mod, nullptr);
}

/** An offset computer of (source, depth) pairs; a source may be empty. */
inline std::shared_ptr<ModValueOffsetComputer> make_computer (std::initializer_list<std::pair<std::shared_ptr<IModSrc>, float>> pairs)
{
    auto computer = std::make_shared<ModValueOffsetComputer>();
    for (const auto& [source, depth] : pairs)
    {
        computer->sources.add (source);
        computer->depths.add (make_depth (depth));
    }
    return computer;
}
} // namespace ormo::test
