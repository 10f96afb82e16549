/*
 * Builds a test synthesiser model whose voices and modulation source write their hook calls into
 * one fixed-size journal that does not allocate. Tests then check the order in which the synth
 * drives voices and sources. SynthModel wires its strip state so that inserting or removing a
 * strip child adds or removes a live source in the provider. Each block is rendered by clearing
 * the output, then calling the synth's block-start hook, its render and its block-end hook in
 * turn. run_block feeds one host block through any processor.
 */
#pragma once

#include "EngineTestProcessor.h"

#include "engine/ModSrcMainADSR.h"
#include "engine/ModSrcProvider.h"
#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "foundation/Receiver.h"
#include "engine/Synth.h"
#include "engine/Voice.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <array>
#include <memory>

namespace ormo::test
{
/** Events of voices and sources in the order they happened, in fixed storage. */
struct EventJournal
{
    // Kinds starting with src_ come from JournalSource, and those starting with voice_ come from
    // TestVoice.
    enum Kind
    {
        src_note_started,
        src_note_retriggered,
        src_note_stopped,
        src_note_cleared,
        src_subblock_start,
        src_subblock_end,
        src_synth_subblock_start,
        src_synth_subblock_end,
        src_controller,
        src_pitch_wheel,
        src_sample_rate,
        voice_note_on,
        voice_note_off_released,
        voice_note_off_cleared,
        voice_render,
        voice_note_cleared,
        voice_rate
    };

    struct Event
    {
        Kind kind;
        int voice_id;
        // Holds a sub-block length, controller number or sample rate, depending on the kind, and 0
        // when unused.
        int value;
    };

    void add (Kind kind, int voice_id = -1, int value = 0) noexcept
    {
        // Past the 4096 stored events a call is not kept but is still counted, so size can exceed
        // the storage and readers clamp to it.
        if (size < (int) events.size())
            events[(size_t) size] = { kind, voice_id, value };
        ++size;
    }

    // A voice_id of -2 matches any voice, while -1 selects the synth-wide events, which carry no
    // voice.
    int count (Kind kind, int voice_id = -2) const noexcept
    {
        int n = 0;
        for (int i = 0; i < juce::jmin (size, (int) events.size()); ++i)
            if (events[(size_t) i].kind == kind && (voice_id == -2 || events[(size_t) i].voice_id == voice_id))
                ++n;
        return n;
    }

    std::vector<Kind> kinds() const
    {
        std::vector<Kind> k;
        for (int i = 0; i < juce::jmin (size, (int) events.size()); ++i)
            k.push_back (events[(size_t) i].kind);
        return k;
    }

    // Only resets the count; stale entries are overwritten by later adds and are never read past
    // size.
    void clear() noexcept { size = 0; }

    std::array<Event, 4096> events {};
    int size = 0;
};

/** A source that writes every event into a journal and whose aggregate value is the
    number of synthesiser sub-blocks it has seen. */
class JournalSource : public IModSrc
{
public:
    JournalSource (juce::String id, const Synth& s, EventJournal& j) : IModSrc (std::move (id), s), journal (j) {}

    void on_note_started (Voice* v) noexcept override { journal.add (EventJournal::src_note_started, v->voice_id); }
    void on_note_retriggered (Voice* v) noexcept override { journal.add (EventJournal::src_note_retriggered, v->voice_id); }
    void on_note_stopped (Voice* v) noexcept override { journal.add (EventJournal::src_note_stopped, v->voice_id); }
    void on_note_cleared (Voice* v) noexcept override { journal.add (EventJournal::src_note_cleared, v->voice_id); }
    void on_render_subblock_start (Voice* v, int n) noexcept override { journal.add (EventJournal::src_subblock_start, v->voice_id, n); }
    void on_render_subblock_end (Voice* v, int n) noexcept override { journal.add (EventJournal::src_subblock_end, v->voice_id, n); }
    // This count drives get_agg_value, which reports the number of synth sub-blocks seen.
    void on_synth_render_subblock_start (int n) noexcept override
    {
        ++synth_subblocks;
        journal.add (EventJournal::src_synth_subblock_start, -1, n);
    }
    void on_synth_render_subblock_end (int n) noexcept override { journal.add (EventJournal::src_synth_subblock_end, -1, n); }
    void set_sample_rate (double rate) noexcept override { journal.add (EventJournal::src_sample_rate, -1, (int) rate); }
    void on_handle_controller (int, int controller, int) noexcept override { journal.add (EventJournal::src_controller, -1, controller); }
    void on_pb_wheel_change (float bend) noexcept override
    {
        last_bend = bend;
        journal.add (EventJournal::src_pitch_wheel);
    }
    // Every voice gets the same 0.5, and value_reads shows how often it was asked for.
    float get_value (Voice*) noexcept override
    {
        ++value_reads;
        return 0.5f;
    }
    float get_agg_value() noexcept override { return (float) synth_subblocks; }
    juce::String get_type() override { return "JOURNAL"; }

    EventJournal& journal;
    int synth_subblocks = 0;
    int value_reads = 0;
    float last_bend = 0.0f;
};

class TestSynth : public Synth
{
public:
    using Synth::Synth;
    // Keeps each rate passed in, in call order.
    void on_sample_rate_changed (double rate) override { rate_changes.push_back (rate); }
    std::vector<double> rate_changes;
};

/** A voice that adds 1.0 per sample to both channels while it renders and notes its hooks. */
class TestVoice : public Voice
{
public:
    TestVoice (Synth& s, EventJournal& j) : Voice (s), journal (j) {}

    void on_note_on() noexcept override
    {
        journal.add (EventJournal::voice_note_on, voice_id);
        decay_at_note_on = envelope.decay_samples;
    }
    void on_note_off (bool released) noexcept override
    {
        journal.add (released ? EventJournal::voice_note_off_released : EventJournal::voice_note_off_cleared, voice_id);
    }
    // Adds onto what is already in the buffer, so with k voices rendering into a cleared buffer
    // each sample holds k.
    void render_next_subblock (StereoBuffer& out, int n) noexcept override
    {
        journal.add (EventJournal::voice_render, voice_id, n);
        rendered += n;
        for (int i = 0; i < n; ++i)
        {
            out.left[i] += 1.0f;
            out.right[i] += 1.0f;
        }
    }
    void on_note_cleared() noexcept override { journal.add (EventJournal::voice_note_cleared, voice_id); }
    void on_sample_rate_changed (double rate) override { journal.add (EventJournal::voice_rate, voice_id, (int) rate); }

    EventJournal& journal;
    juce::int64 rendered = 0;
    /** The envelope's decay length as the last note found it when it started. */
    double decay_at_note_on = -1.0;
};

/** A model with a synthesiser of num_voices test voices and the main envelope type
    registered; like the product's model it attaches the strip and the routing and
    keeps a live source for every strip child. */
class SynthModel : public Model,
                   public Receiver
{
public:
    // The insert handler uses both the synth and the source registry, so the envelope type is
    // registered and the synth with its voices exists before the handler is connected.
    explicit SynthModel (PluginProcessor& p) : Model (p)
    {
        the_state->set_max_state_bytes (1 << 24);
        mod_src_registry->add<ModSrcMainADSR>();
        the_state->add_listener (param_registry.get());
        the_state->attach_part (mod_strip_state.get());
        the_state->attach_part (modulation_registry.get());
        synth = std::make_unique<TestSynth> (*this);
        for (int i = 0; i < num_voices; ++i)
        {
            // voices keeps plain pointers for inspection, and the synth is handed the same
            // objects.
            auto* voice = new TestVoice (*synth, journal);
            synth->add_voice (voice);
            voices.push_back (voice);
        }
        mod_strip_state->_on_fx_inserted.connect (this, [this] (juce::ValueTree& child, int) {
            mod_src_provider->add_mod_src (mod_src_registry->create_new_mod_src (child, *synth));
        });
        mod_strip_state->_on_fx_removed.connect (this, [this] (juce::ValueTree& child, int) {
            mod_src_provider->remove_mod_src (VTHelpers::get_object_id_as_string (child));
        });
    }

    ~SynthModel() override
    {
        // Disconnecting first keeps the strip handlers, which use the synth, from running after it
        // is reset.
        unlink_from_all();
        synth.reset();
    }

    /** Puts a main envelope into the strip; returns its live source. */
    std::shared_ptr<IModSrc> add_main_envelope()
    {
        // A copy of the type's default tree with fresh ids, so each call adds a distinct child.
        auto tree = VTHelpers::assign_fresh_uuid_recursively (
            mod_src_registry->get_info (ID::MAIN_ADSR_TYPE_ID.toString()).default_tree.createCopy());
        // Appending fires the insert handler, which creates the source and adds it to the
        // provider. The loop then finds that source by the tree's id, and an empty pointer means
        // none matched.
        mod_strip_state->tree.appendChild (tree, nullptr);
        for (const auto& source : *mod_src_provider->mod_srcs.get_next())
            if (source->uuid == VTHelpers::get_object_id_as_string (tree))
                return source;
        return {};
    }

    std::shared_ptr<JournalSource> add_journal_source()
    {
        auto source = std::make_shared<JournalSource> (VTHelpers::make_object_id(), *synth, journal);
        mod_src_provider->add_mod_src (source);
        return source;
    }

    void prepare_to_play (double rate) override { synth->prepare_to_play (rate); }

    void stop_all_sound() override
    {
        // Voices stop at once with no tail-off, and each voice is then cleared before the synth's
        // own stop hook runs.
        synth->turnOffAllVoices (false);
        for (auto* v : voices)
            v->_clear_crt_note();
        synth->on_stop_all_sound();
    }

    void on_tear_down() override {}

    using Model::render_next_block;
    void render_next_block (juce::MidiBuffer& midi, int n) noexcept override
    {
        // Voices add into the buffer, so the first n samples are zeroed first.
        output_buffer.clear (n);
        float* channels[] = { output_buffer.left, output_buffer.right };
        // The view points at the model's own channels, so render_block writes straight into
        // output_buffer.
        juce::AudioBuffer<float> view (channels, 2, n);
        synth->on_render_next_block_start (output_buffer, midi, n);
        synth->render_block (view, midi, 0, n);
        synth->on_render_next_block_end (output_buffer, midi, n);
    }

    int num_active_voices() const
    {
        int n = 0;
        for (auto* v : voices)
            n += v->isActive() ? 1 : 0;
        return n;
    }

    EventJournal journal;
    std::unique_ptr<TestSynth> synth;
    std::vector<TestVoice*> voices;
};

/** Runs one host block of n samples with the given MIDI through the processor. */
template <typename P>
juce::AudioBuffer<float> run_block (P& processor, int n, juce::MidiBuffer midi = {})
{
    // A new AudioBuffer is not initialised, so it is cleared before processing; midi is a copy,
    // which processBlock may change.
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    processor.processBlock (buffer, midi);
    return buffer;
}
} // namespace ormo::test
