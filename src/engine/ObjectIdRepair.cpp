#include "engine/ObjectIdRepair.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
void ObjectIdRepair::start (std::set<juce::String> registered_keys)
{
    clear();
    auto& params = _space (Kind::param);
    params.claimed = registered_keys;
    params.reserved = std::move (registered_keys);
}

void ObjectIdRepair::clear()
{
    for (auto& space : _spaces)
        space = {};
}

bool ObjectIdRepair::repair (juce::ValueTree tree, Kind kind)
{
    auto& space = _space (kind);
    const auto id = VTHelpers::get_object_id_as_string (tree);

    if (VTHelpers::is_object_id (id) && space.claimed.insert (id).second)
        return false;

    auto fresh = VTHelpers::make_object_id();
    while (! space.claimed.insert (fresh).second)
        fresh = VTHelpers::make_object_id();
    tree.setProperty (ID::OBJECT_ID, fresh, nullptr);

    // Only a malformed id held by this tree alone is followed; a taken one keeps its holder.
    if (! VTHelpers::is_object_id (id) && space.reserved.count (id) == 0)
    {
        if (space.malformed_seen.insert (id).second)
            space.followed[id] = fresh;
        else
            space.followed.erase (id);
    }
    return true;
}

juce::String ObjectIdRepair::follow (const juce::String& id, Kind kind) const
{
    const auto& space = _space (kind);
    const auto it = space.followed.find (id);
    return it != space.followed.end() ? it->second : id;
}
} // namespace ormo
