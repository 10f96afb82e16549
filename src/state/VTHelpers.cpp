/*
 * Gives state trees identities, as random hex ids in the OBJECT_ID property, and walks subtrees to
 * count, filter, collect from or visit them. The functions are static and hold no state. ValueTree
 * arguments are shared handles, so changes made through a by-value parameter land in the caller's
 * tree.
 */
#include "state/VTHelpers.h"

#include "state/ID.h"

namespace ormo
{
juce::String VTHelpers::make_object_id()
{
    return juce::Uuid().toString();
}

bool VTHelpers::is_object_id (const juce::String& text)
{
    if (text.length() != 32)
        return false;
    for (auto c : text)
        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

int VTHelpers::count_descendants (const juce::ValueTree& tree, int limit)
{
    int count = 0;
    for (const auto& child : tree)
    {
        // Each child counts itself before its subtree, so the walk stops once the total passes
        // limit. With limit 2 and one child holding three leaves, the child makes 1, the recursive
        // call with limit 1 returns 2, and 3 is returned.
        if (++count > limit)
            return count;
        // Passing only the remaining budget keeps the result at most limit + 1.
        count += count_descendants (child, limit - count);
        if (count > limit)
            return count;
    }
    return count;
}

int VTHelpers::remove_children_if (juce::ValueTree tree, const std::function<bool (const juce::ValueTree&)>& remove)
{
    juce::Array<juce::ValueTree> kept;
    kept.ensureStorageAllocated (tree.getNumChildren());
    for (const auto& child : tree)
        if (! remove (child))
            kept.add (child);
    const int removed = tree.getNumChildren() - kept.size();
    // With nothing to remove, the tree is left untouched and its listeners hear nothing.
    if (removed == 0)
        return 0;
    // Removing from the end and appending again costs one step per child; removing from
    // the middle one by one would move the rest every time.
    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);
    return removed;
}

juce::ValueTree VTHelpers::make_unique_value_tree (const juce::Identifier& type)
{
    juce::ValueTree tree (type);
    tree.setProperty (ID::OBJECT_ID, make_object_id(), nullptr);
    return tree;
}

juce::String VTHelpers::get_object_id_as_string (const juce::ValueTree& tree)
{
    return tree.getProperty (ID::OBJECT_ID).toString();
}

juce::ValueTree VTHelpers::assign_fresh_uuid_recursively (juce::ValueTree tree)
{
    tree.setProperty (ID::OBJECT_ID, make_object_id(), nullptr);
    for (int i = 0; i < tree.getNumChildren(); ++i)
        assign_fresh_uuid_recursively (tree.getChild (i));
    return tree;
}

juce::StringArray VTHelpers::get_values (const juce::ValueTree& tree, const juce::Identifier& type, const juce::Identifier& property)
{
    juce::StringArray result;
    if (! tree.isValid())
        return result;
    // A match ends the search on its branch, so a tree of the type inside another is not
    // collected. A missing property adds an empty string.
    if (tree.hasType (type))
    {
        result.add (tree.getProperty (property).toString());
        return result;
    }
    for (const auto& child : tree)
        result.addArray (get_values (child, type, property));
    return result;
}

void VTHelpers::apply_to_all_childs_recursively (juce::ValueTree tree, const std::function<void (juce::ValueTree&)>& fn)
{
    if (! tree.isValid())
        return;
    // fn runs before the child count is read, so children it adds are also visited.
    fn (tree);
    for (int i = 0; i < tree.getNumChildren(); ++i)
        apply_to_all_childs_recursively (tree.getChild (i), fn);
}
} // namespace ormo
