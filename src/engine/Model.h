#pragma once

#include "engine/StereoBuffer.h"
#include "foundation/LockWithCounter.h"
#include "foundation/Logging.h"
#include "state/Value2StringAccessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>

namespace ormo
{
class PluginProcessor;
class OrmoUndoManager;
class ModSrcRegistry;
class ModSrcProvider;
class ParamRegistry;
class TheState;
class ModulationRegistry;
class ModulationUpdater;
class ModStripState;

/** The per-instance hub: builds, owns and wires the output buffer, the host
    parameter tree, the registered parameters, the state tree with its lock and
    the modulation objects. It renders nothing itself; the product's model
    derives from it, attaches its parts, adds its synthesiser and voices and
    overrides the rendering.

    Built and destroyed on the message thread. The audio thread reaches the
    hub's objects only through the real-time hand-overs of the registry and the
    provider. A derived model sets the_state->set_max_state_bytes to the largest
    state it can store (0, the state tree's default, reads no state at all). */
class Model : public Value2StringAccessor,
              public Logging
{
public:
    explicit Model (PluginProcessor& processor);
    ~Model() override;

    Model (const Model&) = delete;
    Model& operator= (const Model&) = delete;

    /** The text of a parameter-specific conversion, empty when the id has none. Any thread. */
    juce::String get_specific_conversion (juce::String id, float value) override;

    /** The host's prepare step; no block is being rendered meanwhile. */
    virtual void prepare_to_play (double sample_rate) = 0;

    /** The host's reset: every voice silent at once. */
    virtual void stop_all_sound() = 0;

    /** Instrument: renders num_samples (at most max_sub_block_size) into output_buffer;
        the MIDI events start at 0; `midi` has reserved the processor's sub-block room
        (PluginProcessor::get_sub_block_midi_room), in which events the model adds must
        fit. Audio thread: no allocation, no waiting (the synthesiser's locks
        excepted), no log, no signal. */
    virtual void render_next_block (juce::MidiBuffer& midi, int num_samples) noexcept;

    /** Effect: processes the two channels in place. Audio thread, as above. */
    virtual void render_next_block (float* left, float* right, int num_samples) noexcept;

    /** Called by the derived processor's destructor before it releases the model. */
    virtual void on_tear_down() = 0;

    /** True: host states are XML in the framework's binary wrapper, else the tree stream. */
    virtual bool use_xml_to_store_data_in_host() const;

    /** Hands a host state to the state tree's loader, telling it whether the host
        processes non-real-time; afterwards the remembered patch file is forgotten
        whatever the outcome. On the thread the host calls from. */
    virtual void set_plugin_state (const void* data, int size);

    OrmoUndoManager* const undo_manager;
    PluginProcessor& processor;
    StereoBuffer output_buffer;
    const int max_sub_block_size;
    const int num_voices;
    std::shared_ptr<juce::AudioProcessorValueTreeState> apvts;
    std::shared_ptr<ModSrcRegistry> mod_src_registry;
    std::shared_ptr<ModSrcProvider> mod_src_provider;
    std::shared_ptr<LockWithCounter> state_lock;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<TheState> the_state;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    std::shared_ptr<ModulationUpdater> modulation_updater;
    std::shared_ptr<ModStripState> mod_strip_state;
    std::map<juce::String, std::function<juce::String (float)>> conversions;
};
} // namespace ormo
