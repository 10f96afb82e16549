#pragma once

#include "foundation/LockWithCounter.h"
#include "foundation/RealTimePtr.h"
#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "foundation/UserMessage.h"
#include "foundation/ValueTreeSignals.h"
#include "kick/SamplePlayback.h"
#include "state/OrmoUndoManager.h"
#include "state/TheState.h"

#include <memory>

namespace ormo
{
/** One sample layer as a part of the state tree: the layer's one source child holds
    the decoded sample (first channel, normalised, padded) with its rate and the path
    it came from. Whenever the source changes, a new `SamplePlayback` is built from the
    stored data and published for the render; a layer without a source plays as empty.

    Message thread only, apart from readers of `playback`. */
class WaveState : public TheState::Part,
                  public Receiver
{
public:
    static inline const juce::Identifier SRC_ID { "wave_src" };
    static inline const juce::Identifier FILE_PATH_ID { "file_path" };
    static inline const juce::Identifier WAVE_DATA_ID { "wave_data" };
    static inline const juce::Identifier SRC_SAMPLE_RATE { "src_sample_rate" };

    /** The three layers in the order the model makes them: TRANSIENT, BODY, TAIL. */
    static constexpr const char* layer_types[] = { "WAVE_1", "WAVE_2", "WAVE_3" };
    static constexpr const char* layer_names[] = { "TRANSIENT", "BODY", "TAIL" };

    /** A layer with the empty source, its empty sample published. `user_messages` (may be
        null) hears when a file was longer than the render can reach and was cut. */
    WaveState (const juce::Identifier& tree_type,
               std::shared_ptr<LockWithCounter> state_lock,
               OrmoUndoManager* undo_manager,
               std::shared_ptr<UserMessage> user_messages = nullptr);
    ~WaveState() override;

    juce::ValueTree get_value_tree() const override { return value_tree; }

    /** Accepts a tree of this layer's type with exactly one "wave_src" child that has
        "wave_data", "file_path" and "src_sample_rate" and no trees of its own, and whose
        samples peak no higher than the plug-in stores them. Damaged sample data is
        logged and the user is told; the layer then plays as empty. The playback made
        while checking is the one published when this source is added. */
    bool sanitize (juce::ValueTree loaded) override;

    /** Drops a playback made by `sanitize` that no source took. */
    void state_has_been_set() override;

    /** Decodes the file the path names and makes it the layer's source, as the undo
        transaction "change wave source" when an undo manager is given. When nothing can
        be loaded the layer stays as it is, unless `apply_if_failed` (then it becomes empty). */
    void _set_new_wave (const juce::String& path, OrmoUndoManager* undo_manager, bool apply_if_failed);

    void on_property_changed (juce::ValueTree& tree, const juce::Identifier& property);
    void on_child_added (juce::ValueTree& parent, juce::ValueTree& child);
    void on_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index);

    /** The source's local path when it is absolute, else its file name without extension. */
    juce::String get_full_path_name_or_just_the_name() const;

    /** Whether the source's local path is absolute and names an existing file. */
    bool wave_file_exists() const;

    /** Stored sample data: the floats as 32-bit little-endian values, no header. */
    static juce::MemoryBlock to_stored_data (const float* samples, int count);

    juce::ValueTree value_tree;
    const juce::Identifier wave_type;
    OrmoUndoManager* const undo_manager;
    std::shared_ptr<LockWithCounter> state_lock;
    ValueTreeSignals tree_signals;
    Signal<> _on_wave_changed;
    RealTimePtr<SamplePlayback> playback;

private:
    juce::String _get_local_path() const;
    juce::String _layer_name() const;
    void _publish (std::shared_ptr<SamplePlayback> sample);

    std::shared_ptr<UserMessage> _user_messages;

    /** The source `sanitize` accepted last and the playback of its stored data. */
    struct Checked
    {
        juce::ValueTree source;
        double rate = 0.0;
        std::shared_ptr<SamplePlayback> playback;
    };
    Checked _checked;

    bool _published_any = false;
    bool _replacing_source = false;
};
} // namespace ormo
