/*
 * Maps tree-type names to source-type entries and builds live sources from strip children. The
 * child's tree type picks the entry, its object id becomes the uuid, and the factory's result is
 * initialised before it is returned.
 */
#include "engine/ModSrcRegistry.h"

namespace ormo
{
ModSrcRegistry::ModSrcRegistry (int instance) : Logging (instance)
{
}

void ModSrcRegistry::add_info (const juce::String& type, ModSrcInfo info)
{
    infos.set (type, std::move (info));
}

bool ModSrcRegistry::contains (const juce::String& type) const
{
    return infos.contains (type);
}

ModSrcInfo ModSrcRegistry::get_info (const juce::String& type) const
{
    // juce::HashMap's operator[] gives a default-constructed entry for an unknown key, and
    // create_new_mod_src detects that entry by its empty factory.
    return infos[type];
}

std::shared_ptr<IModSrc> ModSrcRegistry::create_new_mod_src (juce::ValueTree tree, const Synth& synth) const
{
    const auto type = tree.getType().toString();
    const auto uuid = VTHelpers::get_object_id_as_string (tree);
    const auto info = get_info (type);
    if (! info.factory)
    {
        log_error ("ModSrcRegistry: no source type " + type + " registered, source " + uuid + " skipped");
        return nullptr;
    }

    std::shared_ptr<IModSrc> source (info.factory (tree, uuid, synth));
    if (source == nullptr)
    {
        log_error ("ModSrcRegistry: the factory of " + type + " made no source for " + uuid);
        return nullptr;
    }
    source->initialize();
    return source;
}
} // namespace ormo
