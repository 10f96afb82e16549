#pragma once

#include "engine/Playhead.h"
#include "foundation/Logging.h"
#include "foundation/Receiver.h"
#include "foundation/ReleasePool.h"
#include "foundation/UserMessage.h"
#include "state/OrmoUndoManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace ormo
{
class XmlBlockWriter;
class Model;

/** The audio processor the host talks to. Owns what exists once per instance on
    the host side of the model: buses, the instance's share of the log and the
    release pool, the settings file, the undo manager, the transport copy, the
    user-message channel. Runs the block loop in sub-blocks, hands the state to
    and from the host and creates the editor. The product's processor supplies
    the model (get_model) and the editor (create_plugin_ui); it tears the model
    down and releases it in its own destructor. */
class PluginProcessor : public juce::AudioProcessor,
                        public Logging,
                        public Receiver,
                        public juce::Timer
{
public:
    /** min_undo_transactions of 0 or less builds no undo manager. */
    PluginProcessor (int max_sub_block_size, int min_undo_transactions, int num_voices, bool is_synth);
    ~PluginProcessor() override;

    /** A new editor, owned by the caller. Message thread. */
    virtual juce::AudioProcessorEditor* create_plugin_ui() = 0;

    /** The instance's model; never empty once the product's processor is built. */
    virtual std::shared_ptr<Model> get_model() const = 0;

    /** Whether the model's output reaches the host. Audio thread: no allocation, no lock. */
    virtual bool is_on() const noexcept { return true; }

    /** Runs each second after the settings were reloaded. Message thread. */
    virtual void on_timer_callback() {}

    const juce::String getName() const override;
    void prepareToPlay (double sample_rate, int samples_per_block) override;
    void releaseResources() override;

    /** The block loop. Audio thread: no allocation, no lock of its own, no log, no signal.
        While the host processes non-real-time it may log the start of an offline pass, and
        the model may render there (see the kick model). */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

    /** The framework's bypass: silence on every output channel. Audio thread, as above. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept override;

    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;

    /** Writes the state under the state lock, on the thread the host calls from. The
        parameter values come from the parameters themselves: nothing is written into
        the live state, so no undoable action runs here whatever the thread. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int size_in_bytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The host's processing mode, from its prepare step and from every process call (the
        framework's VST3 client). A switch to offline is logged at once by the thread that
        switches (offline processing may write); a switch back to real time is only counted
        here, with no allocation, lock or log, since it may come from a real-time process
        call: the timer, the next prepare, the release or the destructor writes it. */
    void setNonRealtime (bool non_realtime) noexcept override;

    void timerCallback() override;

    /** The log lines of a switch of the processing mode. Each offline pass gets both: the
        first when it begins, the second when processing turns real time again or stops
        (released or destroyed) while offline. */
    static juce::String processing_mode_line (bool offline);

    /** Where the settings file lies: the user data folder, named after the product. */
    static juce::File get_settings_file();

    /** The settings file's options: XML, key names without regard to case, written at once. */
    static juce::PropertiesFile::Options get_settings_options();

    /** The lines written once per process after the checks passed. */
    static juce::String simd_success_line (int num_checks);

    const bool is_synth;

private:
    ReleasePool::Share _release_pool;

public:
    juce::PropertiesFile plugin_settings;
    std::shared_ptr<OrmoUndoManager> undo_manager;

    /** Last editor height in pixels, -1 until an editor was sized. Message thread. */
    int _remembered_editor_height = -1;
    double sample_rate = -1.0;
    int block_size = -1;
    const int max_sub_block_size;
    const int num_voices;
    std::shared_ptr<Playhead> playhead;
    std::shared_ptr<UserMessage> user_messages;

private:
    juce::MidiBuffer _sub_block_midi;
    int _sub_block_midi_room = sub_block_midi_bytes; // bytes reserved in _sub_block_midi
    int _host_midi_room = sub_block_midi_bytes;      // of which the host's events take at most
    std::atomic<int> _dropped_midi_events { 0 };
    // The log's account of the offline passes: switches back to real time counted by the
    // thread that switched, and what the log says now. Written under the lock by the
    // threads that may log (not the real-time audio thread).
    juce::CriticalSection _mode_log_lock;
    std::atomic<int> _switches_to_real_time { 0 };
    int _written_switches_to_real_time = 0;
    std::atomic<bool> _offline_written { false };

public:
    /** Editors of this instance now open: the editor raises it when built and lowers it when gone. */
    std::atomic<int> open_editors { 0 };

    /** Counts MIDI events left out because their sub-block had no room; the message
        thread logs the count once a second. Any thread, the audio thread included. */
    void count_dropped_midi_events (int num_events) noexcept { _dropped_midi_events.fetch_add (num_events); }

    /** The host events one sub-block carries at most: room for this many three-byte
        events, or for the events of one sample per sample of the host's longest block
        when that is more. Longer events (system exclusive) take more of the room. */
    static int sub_block_midi_events (int samples_per_block) noexcept;

    /** The bytes the sub-block's MIDI buffer has reserved: the host's events and the
        model's own additions together stay within it. Audio thread. */
    int get_sub_block_midi_room() const noexcept { return _sub_block_midi_room; }

    static constexpr int settings_reload_ms = 1000;
    static constexpr int sub_block_midi_bytes = 512;
    static constexpr int min_sub_block_midi_events = 256;
    /** Room kept beyond the host's events for what the model adds to a sub-block itself. */
    static constexpr int model_midi_room_bytes = 1024;

private:
    static BusesProperties _make_buses (bool is_synth);
    void _write_start_up_lines();
    void _run_simd_self_test_once();
    enum class ModeLog
    {
        written_switches,   ///< write the switches back to real time that happened
        offline_processing, ///< as above, then the start of an offline pass (never from real-time processing)
        pass_ends           ///< processing stops: an offline pass still open ends
    };
    void _log_processing_mode (ModeLog what);
    void _copy_to_output (juce::AudioBuffer<float>& buffer, int num_channels, const Model& model, int offset, int n) noexcept;

    /** A copy of the host-parameter tree whose parameter entries carry each parameter's
        current value; the live tree is only read. With a writer, the copy is its light
        copy, which it writes while the caller still holds the state lock. */
    static juce::ValueTree _copy_state_for_host (juce::AudioProcessorValueTreeState& apvts, XmlBlockWriter* writer);
};
} // namespace ormo
