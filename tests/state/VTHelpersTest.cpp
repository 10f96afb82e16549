/*
 * Google Test cases for VTHelpers: object ids of 32 lowercase hex characters, fresh ids across a
 * copied subtree, collecting a property from matching trees, and the order of the recursive walk.
 */
#include "state/ID.h"
#include "state/VTHelpers.h"

#include <gtest/gtest.h>

#include <set>

using namespace ormo;

namespace
{
// True only for exactly 32 characters, all lowercase hex digits; uppercase or hyphenated forms
// fail.
bool is_object_id (const juce::String& s)
{
    return s.length() == 32 && s.containsOnly ("0123456789abcdef");
}
} // namespace

TEST (VTHelpers, UniqueTreesGetDistinctLowerHexIds)
{
    auto a = VTHelpers::make_unique_value_tree (ID::PARTS);
    auto b = VTHelpers::make_unique_value_tree (ID::PARTS);
    EXPECT_TRUE (a.hasType (ID::PARTS));
    EXPECT_TRUE (is_object_id (VTHelpers::get_object_id_as_string (a)));
    EXPECT_NE (VTHelpers::get_object_id_as_string (a), VTHelpers::get_object_id_as_string (b));
    // Both a typed tree with no id and an invalid tree give an empty string.
    EXPECT_TRUE (VTHelpers::get_object_id_as_string (juce::ValueTree ("X")).isEmpty());
    EXPECT_TRUE (VTHelpers::get_object_id_as_string (juce::ValueTree()).isEmpty());
}

TEST (VTHelpers, FreshIdsOnEveryLevelOfACopiedSubtree)
{
    auto root = VTHelpers::make_unique_value_tree ("A");
    auto mid = VTHelpers::make_unique_value_tree ("B");
    juce::ValueTree leaf ("C"); // had no id before
    mid.appendChild (leaf, nullptr);
    root.appendChild (mid, nullptr);

    // createCopy keeps the original ids, so the copy starts out sharing them with root and mid.
    auto copy = root.createCopy();
    // Only two ids exist before, because the leaf never had one.
    const auto before = std::set<juce::String> { VTHelpers::get_object_id_as_string (root), VTHelpers::get_object_id_as_string (mid) };
    auto returned = VTHelpers::assign_fresh_uuid_recursively (copy);
    EXPECT_EQ (returned, copy); // the same tree, not a copy

    std::set<juce::String> after;
    // The walk includes the root itself, so three distinct ids mean every level, the leaf
    // included, got a new id.
    VTHelpers::apply_to_all_childs_recursively (copy, [&] (juce::ValueTree& t) { after.insert (VTHelpers::get_object_id_as_string (t)); });
    EXPECT_EQ (after.size(), 3u);
    for (const auto& id : after)
    {
        EXPECT_TRUE (is_object_id (id));
        EXPECT_EQ (before.count (id), 0u);
    }
    // The original keeps its ids.
    EXPECT_TRUE (before.count (VTHelpers::get_object_id_as_string (root)) == 1);
}

// Collects the property from each matching tree it reaches but does not look inside a match, so
// "hidden" under "a" is skipped. Called on a match, it returns just that tree's value.
TEST (VTHelpers, GetValuesStopsAtMatchingTrees)
{
    juce::ValueTree source ("MAIN_ADSR");
    for (auto name : { "a", "b", "c" })
    {
        juce::ValueTree p (ID::DYN_PARAM);
        p.setProperty (ID::PARAM_TYPE_ID, name, nullptr);
        source.appendChild (p, nullptr);
    }
    juce::ValueTree nested (ID::DYN_PARAM);
    nested.setProperty (ID::PARAM_TYPE_ID, "hidden", nullptr);
    source.getChild (0).appendChild (nested, nullptr);

    EXPECT_EQ (VTHelpers::get_values (source, ID::DYN_PARAM, ID::PARAM_TYPE_ID), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (VTHelpers::get_values (source.getChild (1), ID::DYN_PARAM, ID::PARAM_TYPE_ID), juce::StringArray ({ "b" }));
    EXPECT_TRUE (VTHelpers::get_values (juce::ValueTree ("X"), ID::DYN_PARAM, ID::PARAM_TYPE_ID).isEmpty());
}

// Each node comes before its children, and a whole subtree finishes before the next sibling: A, B,
// C, D.
TEST (VTHelpers, ApplyWalksPreOrder)
{
    juce::ValueTree a ("A"), b ("B"), c ("C"), d ("D");
    b.appendChild (c, nullptr);
    a.appendChild (b, nullptr);
    a.appendChild (d, nullptr);
    juce::StringArray order;
    VTHelpers::apply_to_all_childs_recursively (a, [&] (juce::ValueTree& t) { order.add (t.getType().toString()); });
    EXPECT_EQ (order, juce::StringArray ({ "A", "B", "C", "D" }));
}
