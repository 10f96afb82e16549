/*
 * Keeps every parameter of the instance, host ones and tree-defined ones, in a map that is copied
 * and rebuilt on each change and handed to the audio thread through a current/next pair, together
 * with a flat list derived from it. Host parameters register from the description table; DYN_PARAM
 * trees register and unregister as the state adds and removes them. A batch gathers its changes
 * into one copy published at the end. On the audio thread, the modulated subset of the list is
 * rebuilt when the shared publication count moves, and each modulated value's offsets are updated
 * from it.
 */
#include "state/ParamRegistry.h"

#include "state/ID.h"
#include "state/VTHelpers.h"
#include "state/ValueTreeParameter.h"

namespace ormo
{
PluginParam::PluginParam (ParamDescription description_, std::shared_ptr<FloatValue> float_value_, int num_voices,
                          std::shared_ptr<std::atomic<unsigned>> computer_publications)
    : description (std::move (description_)),
      float_value (std::move (float_value_)),
      modulated_value (num_voices, std::move (computer_publications))
{
}

// Appended without undo, so adding the parameter tree is not an undoable action.
void PluginParam::add_param (juce::ValueTree tree, juce::String type_id)
{
    auto param = VTHelpers::make_unique_value_tree (ID::DYN_PARAM);
    param.setProperty (ID::PARAM_TYPE_ID, type_id, nullptr);
    tree.appendChild (param, nullptr);
}

ParamRegistry::ParamRegistry (int instance, OrmoUndoManager* undo_manager_, int num_voices_)
    : TheState::Listener (juce::Identifier()),
      Logging (instance),
      undo_manager (undo_manager_),
      num_voices (num_voices_)
{
    // Both slots start with empty containers, so readers never find them null.
    params.set_current_and_next (std::make_shared<ParamMap>());
    param_list.set_current_and_next (std::make_shared<ParamList>());
    // A zero or negative voice count leaves voice_countdowns empty.
    if (num_voices > 0)
        voice_countdowns.insertMultiple (0, -1, num_voices);
}

ParamRegistry::~ParamRegistry() = default;

template <typename Fn>
void ParamRegistry::_change_map (Fn&& fn)
{
    // Inside a batch, changes accumulate in one private copy taken from the next map at the first
    // change; nothing is published until end_batch.
    if (_batch_depth > 0)
    {
        if (_batch_map == nullptr)
            _batch_map = std::make_shared<ParamMap> (*params.get_next());
        fn (*_batch_map);
        return;
    }
    // Copy-on-write: a published map is never changed in place, because the audio thread may be
    // reading it.
    auto copy = std::make_shared<ParamMap> (*params.get_next());
    fn (*copy);
    _publish (copy);
}

void ParamRegistry::_publish (std::shared_ptr<ParamMap> map)
{
    // The list holds the map's non-null params in map order.
    auto list = std::make_shared<ParamList>();
    list->params.reserve (map->size());
    for (const auto& entry : *map)
        if (entry.second != nullptr)
            list->params.push_back (entry.second);
    // The modulated subset never outgrows params, so this reserve lets the audio thread's later
    // push_back calls stay within capacity without allocating.
    list->modulated.reserve (list->params.size());

    params.set_next (map);
    param_list.set_next (list);
}

void ParamRegistry::begin_batch()
{
    ++_batch_depth;
}

void ParamRegistry::end_batch()
{
    // An unmatched end_batch is ignored, and only the outermost one publishes: depth 2 to 1
    // returns, 1 to 0 publishes.
    if (_batch_depth == 0 || --_batch_depth > 0)
        return;
    // A batch that changed nothing publishes nothing.
    if (_batch_map != nullptr)
        _publish (std::move (_batch_map));
    _batch_map = nullptr;
}

void ParamRegistry::_publish_with (const juce::String& key, std::shared_ptr<PluginParam> param)
{
    _change_map ([&] (ParamMap& map) { map[key] = std::move (param); });
}

void ParamRegistry::register_host_parameters (juce::AudioProcessorValueTreeState& apvts, std::shared_ptr<LockWithCounter> state_lock)
{
    // One writer, holding the state lock, is shared by every host parameter.
    auto entries = std::make_shared<ParamEntryWriter> (apvts, undo_manager, std::move (state_lock));
    for (juce::HashMap<juce::String, ParamDescription>::Iterator it (ParamDescription::get_all_param_descriptions()); it.next();)
    {
        if (! it.getValue().is_host_param)
            continue;
        // Only float host parameters are supported; any other type, or a missing id, is logged and
        // skipped.
        auto* host_param = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (it.getKey()));
        if (host_param == nullptr)
        {
            log_error ("ParamRegistry: no float host parameter for the row " + it.getKey() + ", not registered");
            continue;
        }
        _register_host_parameter (*host_param, entries);
    }
}

std::shared_ptr<PluginParam> ParamRegistry::_register_host_parameter (juce::AudioParameterFloat& host_param,
                                                                      std::shared_ptr<ParamEntryWriter> entries)
{
    const auto& table = ParamDescription::get_all_param_descriptions();
    const auto row = table[host_param.getParameterID()];

    auto value = std::make_shared<HostParameter> (host_param, row, std::move (entries));
    // _host_parameters holds it weakly, for detach_host_parameters.
    _host_poller.add (value);
    _host_parameters.push_back (value);

    auto param = std::make_shared<PluginParam> (row, value, num_voices, _computer_publications);
    _publish_with (host_param.getParameterID(), param);
    return param;
}

void ParamRegistry::state_change_child_added (juce::ValueTree&, juce::ValueTree& child)
{
    // The walk is recursive, so a subtree added in one step registers every DYN_PARAM inside it.
    VTHelpers::apply_to_all_childs_recursively (child, [this] (juce::ValueTree& t) { _register_dyn_param (t); });
}

void ParamRegistry::state_change_child_removed (juce::ValueTree&, juce::ValueTree& child, int)
{
    VTHelpers::apply_to_all_childs_recursively (child, [this] (juce::ValueTree& t) { _unregister_dyn_param (t); });
}

void ParamRegistry::_register_dyn_param (juce::ValueTree& tree)
{
    if (! tree.hasType (ID::DYN_PARAM))
        return;
    const auto key = VTHelpers::get_object_id_as_string (tree);
    // A tree without an object id, or whose id is already a key, is skipped, so the first
    // registration of a key keeps it; during a batch get_params also sees keys not yet published.
    if (key.isEmpty() || get_params()->count (key) > 0)
        return;

    // A missing or unknown type_id reads as the table's default row.
    const auto& table = ParamDescription::get_all_param_descriptions();
    const auto row = table[tree.getProperty (ID::PARAM_TYPE_ID).toString()];

    auto value = std::make_shared<ValueTreeParameter> (tree, row, undo_manager);
    _publish_with (key, std::make_shared<PluginParam> (row, value, num_voices, _computer_publications));
}

void ParamRegistry::_unregister_dyn_param (juce::ValueTree& tree)
{
    if (! tree.hasType (ID::DYN_PARAM))
        return;
    const auto key = VTHelpers::get_object_id_as_string (tree);
    if (key.isEmpty())
        return;

    _change_map ([&] (ParamMap& map) {
        auto it = map.find (key);
        // Only the entry this tree registered goes: an object_id that repeats a host
        // parameter id, or a duplicate of a registered tree, must not take it along.
        if (it != map.end() && _belongs_to (it->second, tree))
            map.erase (it);
    });
}

bool ParamRegistry::_belongs_to (const std::shared_ptr<PluginParam>& param, const juce::ValueTree& tree)
{
    if (param == nullptr)
        return false;
    // Host parameters hold a different FloatValue type, so they never belong to a tree.
    auto* value = dynamic_cast<ValueTreeParameter*> (param->float_value.get());
    return value != nullptr && value->tree == tree;
}

std::shared_ptr<PluginParam> ParamRegistry::get_param (const juce::String& key) const
{
    const auto map = get_params();
    const auto it = map->find (key);
    return it != map->end() ? it->second : nullptr;
}

std::shared_ptr<PluginParam> ParamRegistry::get_param (const juce::ValueTree& tree, const juce::String& type_id) const
{
    for (const auto& child : tree)
    {
        if (child.hasType (ID::DYN_PARAM) && child.getProperty (ID::PARAM_TYPE_ID).toString() == type_id)
        {
            const auto key = VTHelpers::get_object_id_as_string (child);
            // The first DYN_PARAM child of the type decides; a later child with the same type is
            // not tried.
            if (key.isEmpty())
                return nullptr;
            // The key may be taken by a host parameter or by another tree of the same id:
            // only this child's own parameter answers.
            auto param = get_param (key);
            return _belongs_to (param, child) ? param : nullptr;
        }
    }
    return nullptr;
}

std::shared_ptr<PluginParam> ParamRegistry::find_best_match (const juce::ValueTree& tree, const juce::String& name) const
{
    // A registry key takes precedence over a child's type id.
    if (auto param = get_param (name))
        return param;
    return get_param (tree, name);
}

std::shared_ptr<const ParamRegistry::ParamMap> ParamRegistry::get_params() const
{
    // During a batch, message-thread readers see the unpublished changes.
    if (_batch_map != nullptr)
        return _batch_map;
    return params.get_next();
}

const std::vector<ModulatedValue*>& ParamRegistry::_modulated_params() noexcept
{
    // The cached subset lives in the current list and is rebuilt when the list has none yet or the
    // count has moved since; the capacity reserved in _publish keeps the push_back calls from
    // allocating.
    const auto* list = param_list.get_current_raw();
    const auto count = _computer_publications->load (std::memory_order_acquire);

    // A computer published after the count was read is found at the next walk.
    if (! list->modulated_known || list->modulated_at_count != count)
    {
        list->modulated.clear();
        for (const auto& param : list->params)
            if (param->modulated_value.offset_computer.was_published())
                list->modulated.push_back (&param->modulated_value);
        list->modulated_at_count = count;
        list->modulated_known = true;
    }

    return list->modulated;
}

bool ParamRegistry::AT_force_update_all_modulated_params (Voice* voice, int voice_id) noexcept
{
    // A voice id outside 0..num_voices-1 updates nothing and reports false.
    if (! juce::isPositiveAndBelow (voice_id, num_voices))
        return false;
    bool reads_offsets = false;
    for (auto* value : _modulated_params())
        reads_offsets = value->AT_update_voice_offset (voice, voice_id) || reads_offsets;
    return reads_offsets;
}

void ParamRegistry::AT_update_all_aggregate_offsets() noexcept
{
    for (auto* value : _modulated_params())
        value->AT_update_aggregate_offsets();
}

bool ParamRegistry::AT_count_down_synth (int num_samples) noexcept
{
    // Counts down by block size: starting at 64 with blocks of 32 gives false, then true on the
    // second block, and resets to control_rate_samples; any overshoot is dropped, not carried
    // over.
    synth_countdown -= num_samples;
    if (synth_countdown > 0)
        return false;
    synth_countdown = control_rate_samples;
    return true;
}

void ParamRegistry::detach_host_parameters()
{
    // Expired host values are skipped; live ones are detached.
    for (auto& weak : _host_parameters)
        if (auto value = weak.lock())
            value->detach();
}
} // namespace ormo
