#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace ormo
{
/** Static helpers on state trees: identities and walks over subtrees. */
struct VTHelpers
{
    /** A new empty tree of the type with a fresh object_id. */
    static juce::ValueTree make_unique_value_tree (const juce::Identifier& type);

    /** The tree's object_id, empty when it has none. */
    static juce::String get_object_id_as_string (const juce::ValueTree& tree);

    /** Fresh object_ids for the tree and every tree below it, parents first; returns the same tree. */
    static juce::ValueTree assign_fresh_uuid_recursively (juce::ValueTree tree);

    /** The property of every tree of the type, searching below a tree only when it is not of the type. */
    static juce::StringArray get_values (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& property);

    /** Calls fn on the tree and all its descendants, pre-order. */
    static void apply_to_all_childs_recursively (juce::ValueTree tree, const std::function<void (juce::ValueTree&)>& fn);

    /** A fresh object id: 32 lower-case hexadecimal digits. */
    static juce::String make_object_id();

    /** Whether the text has the form of an object id: 32 lower-case hexadecimal digits. */
    static bool is_object_id (const juce::String& text);

    /** The number of trees below the tree (children, their children ...), counted up to
        one more than `limit` and no further. */
    static int count_descendants (const juce::ValueTree& tree, int limit);

    /** Removes, without undo, every child for which `remove` is true, keeping the order of
        the others; one pass, however many go. Returns how many were removed. */
    static int remove_children_if (juce::ValueTree tree, const std::function<bool (const juce::ValueTree&)>& remove);
};
} // namespace ormo
