#pragma once

#include "foundation/Logging.h"
#include "state/IModSrc.h"
#include "state/ParamRegistry.h"
#include "state/VTHelpers.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

namespace ormo
{
/** One modulation-source type: the tree a new strip child of the type starts
    from, and the factory of its live sources. */
struct ModSrcInfo
{
    using Factory = std::function<IModSrc* (juce::ValueTree tree, juce::String uuid, const Synth& synth)>;

    /** Sources of one type a loaded strip keeps: four times the one source of a type
        that the product writes; a type of which it writes more says so. */
    static constexpr int default_max_in_strip = 4;

    juce::ValueTree default_tree;
    Factory factory;
    int max_in_strip = default_max_in_strip;
};

/** The modulation-source types of one instance by tree type. Message thread only. */
class ModSrcRegistry : private Logging
{
public:
    explicit ModSrcRegistry (int instance);

    /** Registers the source class T. T supplies
        static juce::Identifier tree_type(), static juce::StringArray param_ids()
        (its parameter rows, in order) and a static factory with ModSrcInfo's signature.
        The default tree gets one DYN_PARAM per parameter id. */
    template <typename T>
    void add()
    {
        auto tree = VTHelpers::make_unique_value_tree (T::tree_type());
        for (const auto& id : T::param_ids())
            PluginParam::add_param (tree, id);
        add_info (tree.getType().toString(), ModSrcInfo { tree, &T::factory });
    }

    /** Stores the entry under the type, replacing an entry of that type. */
    void add_info (const juce::String& type, ModSrcInfo info);

    bool contains (const juce::String& type) const;

    /** A copy of the type's entry; an empty tree and no factory for an unknown type. */
    ModSrcInfo get_info (const juce::String& type) const;

    /** The initialised live source for a strip child, not yet added to the provider.
        An unregistered type, or a factory that makes nothing, is logged and gives empty. */
    std::shared_ptr<IModSrc> create_new_mod_src (juce::ValueTree tree, const Synth& synth) const;

    juce::HashMap<juce::String, ModSrcInfo> infos { 101 };
};
} // namespace ormo
