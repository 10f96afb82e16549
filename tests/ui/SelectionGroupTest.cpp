#include "support/UiHarness.h"
#include "ui/layouts/H_Layout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/SelectableLayout.h"
#include "ui/SelectionGroupsHolder.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ormo;

namespace
{
using Calls = std::vector<juce::String>;

struct Member : public SelectableLayout<V_Layout>
{
    Member (const juce::String& n, Calls& c) : SelectableLayout<V_Layout> (nullptr), name (n), calls (c) {}

    void selection_state_has_changed (bool selected) override
    {
        calls.push_back (name + (selected ? " true" : " false"));
        SelectableLayout<V_Layout>::selection_state_has_changed (selected);
    }

    juce::String name;
    Calls& calls;
};

/** The order in which a member's creator joins it to a group. */
void join (SelectionGroup& group, Selectable& member, juce::Component& component)
{
    group.attach (&component);
    member._the_selected.share_with (group._the_selected);
    member._connect();
}

/** Two members side by side in a window, the second with a label inside, and a
    selectable layout in no group below them. */
class Selection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group = holder->get_or_create ("slider");
        a = std::make_unique<Member> ("a", calls);
        b = std::make_unique<Member> ("b", calls);
        a->setBounds (0, 0, 50, 40);
        b->setBounds (50, 0, 50, 40);
        label.setBounds (10, 10, 30, 20);
        b->addAndMakeVisible (label);
        loner.setBounds (0, 40, 100, 20);
        root.addAndMakeVisible (*a);
        root.addAndMakeVisible (*b);
        root.addAndMakeVisible (loner);
        join (*group, *a, *a);
        join (*group, *b, *b);
        group->_the_selected._on_change.connect (&observer, [this] (Selectable* s) { changes.push_back (s); });
    }

    struct Observer : public Receiver
    {
    } observer;
    Calls calls;
    std::vector<Selectable*> changes;
    std::unique_ptr<SelectionGroupsHolder> holder = std::make_unique<SelectionGroupsHolder>();
    std::shared_ptr<SelectionGroup> group;
    juce::Component root;
    juce::Label label;
    SelectableLayout<V_Layout> loner { nullptr };
    std::unique_ptr<Member> a, b;
};
} // namespace

TEST_F (Selection, PressesSelectMembersInTurn)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (root, 100, 60);

    window.click ({ 20, 20 });
    EXPECT_EQ (calls, (Calls { "a true" }));
    EXPECT_EQ (changes, (std::vector<Selectable*> { a.get() }));

    window.click ({ 55, 5 });
    EXPECT_EQ (calls, (Calls { "a true", "a false", "b true" }));
    EXPECT_EQ (changes, (std::vector<Selectable*> { a.get(), b.get() }));
    EXPECT_EQ (a->_the_selected.get(), b.get());
    EXPECT_TRUE (b->_is_selected);
    EXPECT_FALSE (a->_is_selected);

    // The selected member again, through its label: nothing.
    window.click ({ 70, 20 });
    window.click ({ 55, 5 });
    EXPECT_EQ (calls.size(), 3u);
    EXPECT_EQ (changes.size(), 2u);

    // Back to a, then a press on b's label selects b.
    window.click ({ 20, 20 });
    window.click ({ 70, 20 }, juce::ModifierKeys::rightButtonModifier);
    // Members hear a change in the order in which they joined.
    EXPECT_EQ (calls, (Calls { "a true", "a false", "b true", "a true", "b false", "a false", "b true" }));
    EXPECT_EQ (changes.back(), b.get());

    // A selectable layout in no group is never selected.
    window.click ({ 50, 50 });
    EXPECT_EQ (loner._the_selected.get(), nullptr);
    EXPECT_EQ (group->_the_selected.get(), b.get());
}

TEST_F (Selection, DestroyingTheSelectedMemberLeavesNoneSelected)
{
    KETTRIMA_NEEDS_DISPLAY();
    test::TestWindow window (root, 100, 60);
    window.click ({ 70, 20 });
    ASSERT_EQ (group->_the_selected.get(), b.get());

    b.reset();
    EXPECT_EQ (group->_the_selected.get(), nullptr);
    EXPECT_EQ (a->_the_selected.get(), nullptr);
    EXPECT_EQ (changes.back(), nullptr);

    // The group no longer listens where b was; a still works.
    window.click ({ 70, 20 });
    EXPECT_EQ (group->_the_selected.get(), nullptr);
    window.click ({ 20, 20 });
    EXPECT_EQ (group->_the_selected.get(), a.get());
    EXPECT_EQ (calls.back(), "a true");

    // A group that goes first stops listening to its members.
    window.click ({ 70, 20 });
    const auto calls_before = calls.size();
    holder.reset();
    group.reset();
    window.click ({ 20, 20 });
    EXPECT_EQ (calls.size(), calls_before);
}

TEST (SelectionGroupsHolder, GivesOneGroupPerName)
{
    SelectionGroupsHolder holder;
    const auto first = holder.get_or_create ("slider");
    EXPECT_EQ (holder.get_or_create ("slider"), first);
    EXPECT_EQ (first->_name, "slider");
    EXPECT_NE (holder.get_or_create ("Slider"), first);
    EXPECT_EQ (holder.size(), 2);
}

TEST (SelectableLayout, SelectedOneShowsCornerMarks)
{
    test::read_embedded_colours();
    Calls calls;
    Member member ("m", calls);
    SelectableLayout<H_Layout> row (nullptr);
    member.setSize (100, 40);
    row.setSize (100, 40);
    SelectionGroup group ("slider");
    join (group, member, member);
    join (group, row, row);

    const auto unselected = test::snapshot (member);
    EXPECT_EQ (unselected.getPixelAt (1, 1).getAlpha(), 0);

    // A back colour is not painted by a selectable layout.
    EXPECT_TRUE (member._named_strings.set ("back_clr", "gold"));
    member._the_selected.set (&member);
    EXPECT_EQ (calls, (Calls { "m true" }));
    const auto image = test::snapshot (member);
    test::write_png (image, "selectable_layout_marks");

    // m = 40: 2.67 thick (1.33 inside the edge), 8 long.
    const juce::Colour mark (0xffd3d3d3);
    for (auto [x, y] : { std::pair { 0, 0 }, { 7, 0 }, { 0, 7 }, { 99, 0 }, { 92, 0 }, { 0, 39 }, { 0, 32 }, { 99, 39 }, { 92, 39 }, { 99, 33 } })
    {
        const auto pixel = image.getPixelAt (x, y);
        EXPECT_LE (std::abs (pixel.getAlpha() - 255) + std::abs (pixel.getRed() - mark.getRed()), 4) << x << ", " << y;
    }
    for (auto [x, y] : { std::pair { 10, 0 }, { 0, 10 }, { 50, 0 }, { 50, 20 }, { 3, 3 }, { 89, 39 } })
        EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
    EXPECT_EQ (test::snapshot (row).getPixelAt (1, 1).getAlpha(), 0);

    // Another colour name for the marks, as the labelled slider gives them.
    member._selection_mark_clr.set_name ("slider_sel_indicator");
    EXPECT_EQ (test::snapshot (member).getPixelAt (5, 0), juce::Colour (0xff989ffa));

    row._the_selected.set (&row);
    EXPECT_EQ (calls, (Calls { "m true", "m false" }));
    EXPECT_EQ (test::snapshot (member).getPixelAt (5, 0).getAlpha(), 0);
    EXPECT_EQ (test::snapshot (row).getPixelAt (5, 0), mark);
}
