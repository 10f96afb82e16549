#pragma once

#include "foundation/Logging.h"
#include "foundation/RealTimePtr.h"
#include "state/FloatValue.h"
#include "state/HostParameter.h"
#include "state/ModulatedValue.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamDescription.h"
#include "state/TheState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace ormo
{
/** An ordered map; juce::String keys are ordered by code point. */
template <typename Key, typename Value>
using KeyMap = std::map<Key, Value>;

/** One registered parameter: its description row, its value and its modulation result. */
class PluginParam
{
public:
    PluginParam (ParamDescription description, std::shared_ptr<FloatValue> float_value, int num_voices,
                 std::shared_ptr<std::atomic<unsigned>> computer_publications = nullptr);

    PluginParam (const PluginParam&) = delete;
    PluginParam& operator= (const PluginParam&) = delete;

    /** Appends, without undo, a DYN_PARAM child with a fresh object_id and the type_id;
        its "value" is written when the registry registers it. */
    static void add_param (juce::ValueTree tree, juce::String type_id);

    ParamDescription description;
    std::shared_ptr<FloatValue> float_value;
    ModulatedValue modulated_value;
};

/** Every live parameter of one instance by key: host parameters under their row
    id, DYN_PARAM trees of the state under their object_id. The map reaches the
    audio thread through the real-time hand-over; the message thread publishes a
    changed copy for every registration and removal. As a state listener of every
    tree type it follows DYN_PARAM trees as they are added and removed.

    Host-parameter changes made off the message thread are delivered by the
    registry's poller (see HostParameter). */
class ParamRegistry : public TheState::Listener,
                      private Logging
{
public:
    using ParamMap = KeyMap<juce::String, std::shared_ptr<PluginParam>>;
    /** The parameters of a map in its key order, for the audio thread's walks, with the
        audio thread's own note of those that ever had a computer published: only these
        can have offsets other than 0, the others are never visited. */
    struct ParamList
    {
        std::vector<std::shared_ptr<PluginParam>> params;

        // Audio thread only: refilled (within the capacity reserved at publication) when
        // the registry's count of computer publications moved.
        mutable std::vector<ModulatedValue*> modulated;
        mutable unsigned modulated_at_count = 0;
        mutable bool modulated_known = false;
    };

    static constexpr int control_rate_samples = 512;

    ParamRegistry (int instance, OrmoUndoManager* undo_manager, int num_voices);
    ~ParamRegistry() override;

    /** Registers a HostParameter for every host row of the table, in the table's
        order, one published copy each. A row without a float host parameter in
        the tree is logged and skipped. Their editor gestures are recorded in the
        tree's PARAM entries through the registry's undo manager, under the state
        lock. Message thread. */
    void register_host_parameters (juce::AudioProcessorValueTreeState& apvts, std::shared_ptr<LockWithCounter> state_lock);

    void state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    /** A state load collects its registrations and removals in one map, published at its end. */
    void before_setting_state() override { begin_batch(); }
    void state_has_been_set() override { end_batch(); }

    /** Until the matching end_batch, changes go into one unpublished copy of the map, which
        the message thread's lookups already see; end_batch publishes it once. Nests.
        Message thread. */
    void begin_batch();
    void end_batch();

    /** The parameter under the key in the newest map, or empty. Message thread. */
    std::shared_ptr<PluginParam> get_param (const juce::String& key) const;

    /** The parameter of the first DYN_PARAM child of the tree whose "type_id" is the id;
        empty when there is none or when its key is registered for another tree (a host
        parameter, or another tree of the same object_id). */
    std::shared_ptr<PluginParam> get_param (const juce::ValueTree& tree, const juce::String& type_id) const;

    /** A registered key wins over a DYN_PARAM child of the tree with that type_id. */
    std::shared_ptr<PluginParam> find_best_match (const juce::ValueTree& tree, const juce::String& name) const;

    /** The newest map, in key order, with the changes of a running batch. Message thread. */
    std::shared_ptr<const ParamMap> get_params() const;

    /** Audio thread: every parameter's offset for the voice from its newest computer;
        nothing for a voice_id outside the voice arrays. True when a computer it used
        reads offsets, so that a second update could give other values.
        No allocation, lock or emission. */
    bool AT_force_update_all_modulated_params (Voice* voice, int voice_id) noexcept;

    /** Audio thread: every parameter's aggregate and anticipated offsets.
        No allocation, lock or emission. */
    void AT_update_all_aggregate_offsets() noexcept;

    /** Audio thread: lowers the synthesiser's countdown; true (and reset to 512)
        when the aggregate offsets are due. No allocation, lock or emission. */
    bool AT_count_down_synth (int num_samples) noexcept;

    /** Audio thread: lowers the voice's countdown; true (and reset to 512) when its
        offsets are due; false for a voice_id outside the array. No allocation, lock or emission. */
    bool AT_count_down_voice (int voice_id, int num_samples) noexcept
    {
        if (! juce::isPositiveAndBelow (voice_id, voice_countdowns.size()))
            return false;
        auto& countdown = voice_countdowns.getReference (voice_id);
        countdown -= num_samples;
        if (countdown > 0)
            return false;
        countdown = control_rate_samples;
        return true;
    }

    /** Stops every registered host parameter listening, while the host parameters
        still exist (the owner's tear-down). Message thread. */
    void detach_host_parameters();

    /** Delivers host-parameter changes taken off the message thread now (its timer does it anyway). */
    void poll_host_parameters() { _host_poller.poll(); }

    RealTimePtr<ParamMap> params;
    /** Published with every map, after it: the same parameters as a flat list. */
    RealTimePtr<ParamList> param_list;
    OrmoUndoManager* const undo_manager;
    const int num_voices;
    int synth_countdown = -1;
    juce::Array<int> voice_countdowns;

private:
    std::shared_ptr<PluginParam> _register_host_parameter (juce::AudioParameterFloat& host_param,
                                                           std::shared_ptr<ParamEntryWriter> entries);
    void _register_dyn_param (juce::ValueTree& tree);
    void _unregister_dyn_param (juce::ValueTree& tree);
    void _publish_with (const juce::String& key, std::shared_ptr<PluginParam> param);
    void _publish (std::shared_ptr<ParamMap> map);
    /** The parameters of the newest list that may have offsets other than 0. Audio thread. */
    const std::vector<ModulatedValue*>& _modulated_params() noexcept;

    // Counts the computers published into the registered parameters.
    const std::shared_ptr<std::atomic<unsigned>> _computer_publications = std::make_shared<std::atomic<unsigned>> (0u);

    /** Runs fn on the map to change: the batch's copy, or a new copy published at once. */
    template <typename Fn>
    void _change_map (Fn&& fn);

    /** Whether the parameter is the ValueTreeParameter over exactly this tree. */
    static bool _belongs_to (const std::shared_ptr<PluginParam>& param, const juce::ValueTree& tree);

    HostParameterPoller _host_poller;
    std::shared_ptr<ParamMap> _batch_map;
    int _batch_depth = 0;
    std::vector<std::weak_ptr<HostParameter>> _host_parameters;
};
} // namespace ormo
