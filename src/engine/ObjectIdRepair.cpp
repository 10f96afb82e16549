#include "engine/ObjectIdRepair.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
void ObjectIdRepair::start (std::set<juce::String> registered_keys)
{
    clear();
    _claimed = registered_keys;
    _registered = std::move (registered_keys);
}

void ObjectIdRepair::clear()
{
    _registered.clear();
    _claimed.clear();
    for (auto& references : _by_kind)
        references = {};
}

bool ObjectIdRepair::repair (juce::ValueTree tree, Kind kind)
{
    const auto id = VTHelpers::get_object_id_as_string (tree);
    if (VTHelpers::is_object_id (id) && _claimed.insert (id).second)
        return false;

    auto fresh = VTHelpers::make_object_id();
    while (! _claimed.insert (fresh).second)
        fresh = VTHelpers::make_object_id();
    tree.setProperty (ID::OBJECT_ID, fresh, nullptr);

    // Only a malformed id held by this tree alone is followed; a taken one keeps its
    // holder, and a registered key keeps meaning its parameter.
    auto& references = _references (kind);
    if (! VTHelpers::is_object_id (id) && _registered.count (id) == 0)
    {
        if (references.malformed_seen.insert (id).second)
            references.followed[id] = fresh;
        else
            references.followed.erase (id);
    }
    return true;
}

juce::String ObjectIdRepair::follow (const juce::String& id, Kind kind) const
{
    const auto& followed = _references (kind).followed;
    const auto it = followed.find (id);
    return it != followed.end() ? it->second : id;
}
} // namespace ormo
