/*
 * Checks the Layoutable base through TestElement: how set_bounds cuts the offered rectangle by
 * margin hints, and which named float and string parameters every element registers, with their
 * defaults. It also covers how add_child handles visibility and reparenting, the parent-first
 * order of update_layout, and clean-up on destruction. hints_with builds SizeHints from letter and
 * value pairs so the cases stay compact. Listener is an empty Receiver used to count signal links.
 */
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
// An unknown letter fails the test but leaves the hints as they were.
SizeHints hints_with (std::initializer_list<std::pair<char, float>> fields)
{
    SizeHints h;
    for (auto [field, value] : fields)
    {
        switch (field)
        {
            case 'W': h.W = value; break;
            case 'H': h.H = value; break;
            case 'L': h.L = value; break;
            case 'R': h.R = value; break;
            case 'S': h.S = value; break;
            case 'V': h.V = value; break;
            case 'A': h.A = value; break;
            case 'T': h.T = value; break;
            case 'B': h.B = value; break;
            default: ADD_FAILURE() << field;
        }
    }
    return h;
}

struct Listener : public Receiver
{
};
} // namespace

TEST (Layoutable, SetBoundsPlacesAnElementInsideItsMargins)
{
    struct Case
    {
        SizeHints hints;
        juce::Rectangle<int> offered;
        juce::Rectangle<int> expected;
    };
    // Each margin is a fraction of the offered size, truncated to whole pixels. A 0.1 on 105 × 33
    // gives 10 at the sides and 3 at top and bottom, hence x 20, y 23 and 85 × 27. Overlapping
    // margins leave a size of 0, never a negative one.
    const Case cases[] = {
        { {}, { 7, 9, 60, 40 }, { 7, 9, 60, 40 } },
        { hints_with ({ { 'A', 0.1f } }), { 10, 20, 105, 33 }, { 20, 23, 85, 27 } },
        { hints_with ({ { 'L', 0.7f }, { 'R', 0.7f } }), { 0, 0, 100, 50 }, { 70, 0, 0, 50 } },
        { hints_with ({ { 'T', 0.6f }, { 'B', 0.6f } }), { 0, 0, 100, 50 }, { 0, 30, 100, 0 } },
        // Margins are fractions of the whole offered size, not of what remains.
        { hints_with ({ { 'L', 0.5f }, { 'R', 0.25f } }), { 0, 0, 100, 10 }, { 50, 0, 25, 10 } },
        { hints_with ({ { 'S', 0.1f }, { 'L', 0.1f } }), { 0, 0, 99, 10 }, { 19, 0, 71, 10 } },
        { hints_with ({ { 'V', 0.1f }, { 'T', 0.2f }, { 'B', 0.05f } }), { 5, 5, 10, 99 }, { 5, 34, 10, 56 } },
        // Weights do not matter here.
        { hints_with ({ { 'W', 3.0f }, { 'H', 0.0f } }), { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
    };
    // S adds to both sides, and truncation happens per edge. S 0.1 with L 0.1 on 99 gives left
    // 19.8 → 19, right 9.9 → 9, and width 99 − 19 − 9 = 71. V works the same way vertically: top
    // 29.7 → 29, bottom 14.85 → 14, height 56.
    for (const auto& c : cases)
    {
        TestElement element (c.hints);
        Layoutable::set_bounds (element, c.offered);
        EXPECT_EQ (element.getBounds(), c.expected) << c.offered.toString();
    }

    // set_bounds also takes a plain Component and places it on the offered rectangle unchanged.
    juce::Component plain;
    Layoutable::set_bounds (plain, { 5, 5, 50, 50 });
    EXPECT_EQ (plain.getBounds(), juce::Rectangle<int> (5, 5, 50, 50));
}

TEST (Layoutable, GenericParametersAreRegisteredByName)
{
    TestElement element;
    EXPECT_EQ (element.getName(), "layoutable");
    // Eleven size hints plus six further floats make 17.
    EXPECT_EQ (element._named_floats.size(), 17);
    EXPECT_EQ (element._named_strings.size(), 4);

    const std::pair<const char*, float SizeHints::*> hints[] = {
        { "W", &SizeHints::W }, { "H", &SizeHints::H }, { "L", &SizeHints::L }, { "R", &SizeHints::R },
        { "T", &SizeHints::T }, { "B", &SizeHints::B }, { "V", &SizeHints::V }, { "S", &SizeHints::S },
        { "A", &SizeHints::A }, { "X", &SizeHints::X }, { "Y", &SizeHints::Y },
    };
    for (const auto& [name, field] : hints)
        EXPECT_EQ (element._named_floats.find (name), &(element._size_hints.*field)) << name;

    for (const char* name : { "header_h", "header_alpha", "frame_thick", "gray_out_alpha", "round_corners", "with_header" })
        EXPECT_NE (element._named_floats.find (name), nullptr) << name;
    for (const char* name : { "tooltip", "frame_type", "frame_clr", "frame_back_clr" })
        EXPECT_NE (element._named_strings.find (name), nullptr) << name;
    // Lookup is by exact name: lower-case w and Tooltip find nothing.
    EXPECT_EQ (element._named_floats.find ("w"), nullptr);
    EXPECT_EQ (element._named_strings.find ("Tooltip"), nullptr);

    EXPECT_EQ (*element._named_floats.find ("header_alpha"), 0.5f);
    EXPECT_EQ (*element._named_floats.find ("frame_thick"), 1.0f);
    EXPECT_EQ (*element._named_floats.find ("gray_out_alpha"), 0.6f);
    EXPECT_EQ (*element._named_strings.find ("frame_clr"), "shade4");
    EXPECT_EQ (*element._named_strings.find ("frame_back_clr"), "invisible");

    EXPECT_TRUE (element._named_strings.set ("tooltip", "Hello"));
    EXPECT_EQ (element.get_tooltip(), "Hello");
    EXPECT_FALSE (element._named_strings.set ("nothing", "x"));

    // A derived element takes a generic name over.
    float own = 0.0f;
    // Adding an existing name rebinds it to the new float without a new entry: the count stays 17
    // and _size_hints.W keeps its default of 1.
    element._named_floats.add ("W", &own);
    EXPECT_TRUE (element._named_floats.set ("W", 4.0f));
    EXPECT_EQ (own, 4.0f);
    EXPECT_EQ (element._size_hints.W, 1.0f);
    EXPECT_EQ (element._named_floats.size(), 17);
}

TEST (Layoutable, ToStringNamesTheClassAndTheId)
{
    TestElement element;
    element._id = "wave_1_layout";
    // The class part is the runtime type name of a Layoutable pointer, so it depends on the
    // platform's naming scheme; the id follows a space and $.
    EXPECT_EQ (element._to_string(), "PN4ormo10LayoutableE $wave_1_layout");
}

TEST (Layoutable, AddChildMakesAFirstAdoptionVisibleAndKeepsALaterOnesVisibility)
{
    TestElement first, second, child, never_adopted;
    first._id = "first";
    second._id = "second";

    // A first add_child shows the child even though it was hidden.
    child.setVisible (false);
    first.add_child (child, true);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (child.getParentComponent(), &first);
    EXPECT_EQ (child._parent_id, "first");
    EXPECT_TRUE (child._was_added);

    child.setVisible (false);
    // Moving to a second parent keeps the hidden state and takes the child out of first.
    second.add_child (child, true);
    EXPECT_FALSE (child.isVisible());
    EXPECT_EQ (child.getParentComponent(), &second);
    EXPECT_EQ (first.getNumChildComponents(), 0);
    EXPECT_EQ (child._parent_id, "second");

    child.setVisible (true);
    first.add_child (child, true);
    EXPECT_TRUE (child.isVisible());

    // Without attaching, the child only leaves its old parent.
    never_adopted.setVisible (false);
    // With attach false, the child gets no parent yet is marked as added with first's id.
    first.add_child (never_adopted, false);
    EXPECT_EQ (never_adopted.getParentComponent(), nullptr);
    EXPECT_FALSE (never_adopted.isVisible());
    EXPECT_TRUE (never_adopted._was_added);
    EXPECT_EQ (never_adopted._parent_id, "first");

    // Children are appended last.
    second.add_child (never_adopted, true);
    second.add_child (child, true);
    // never_adopted went in first, so child ends up at index 1.
    EXPECT_EQ (second.getIndexOfChildComponent (&child), 1);
}

TEST (Layoutable, UpdateLayoutRunsParentsBeforeChildren)
{
    std::vector<juce::String> order;
    struct Recording : public TestElement
    {
        Recording (const char* n, std::vector<juce::String>& o) : label (n), order (o) {}
        void resized() override { order.push_back (label); }
        juce::String label;
        std::vector<juce::String>& order;
    };

    Recording top ("top", order), a ("a", order), b ("b", order), a1 ("a1", order);
    juce::Component plain;
    top.add_child (a, true);
    top.addAndMakeVisible (plain);
    top.add_child (b, true);
    a.add_child (a1, true);
    // Drops anything recorded while the tree was being built, so only update_layout counts.
    order.clear();

    top.update_layout();
    // Depth first with each parent before its children: a1 comes before b, and the plain component
    // in between adds nothing.
    EXPECT_EQ (order, (std::vector<juce::String> { "top", "a", "a1", "b" }));
}

TEST (Layoutable, DestructionEmitsOnDtorFirstAndLeavesNoConnection)
{
    auto element = std::make_unique<TestElement>();
    Listener listener;
    int dtor_calls = 0;
    juce::String name_seen;
    auto* raw = element.get();
    element->_on_dtor.connect (&listener, [&] {
        ++dtor_calls;
        name_seen = raw->getName(); // still whole
    });
    element->_observer._on_mouse_down.connect (&listener, [] {});
    element->_observer._is_mouse_over._on_change.connect (&listener, [] (bool) {});
    // The destruction slot, mouse-down and hover-change connections each count as one link on the
    // listener.
    EXPECT_EQ (listener.num_links(), 3);

    // A listening element: its own connections go with it too.
    TestElement other;
    // element listens here, so its destruction must take this slot off other.
    other._on_dtor.connect (element.get(), [] {});

    juce::Component parent;
    parent.addAndMakeVisible (*element);
    element->setComponentEffect (element->_desaturate_effect.get());

    juce::Component::SafePointer<juce::Component> watch (raw);
    element.reset();
    // _on_dtor fired exactly once, every link is gone on both sides, and the element has left its
    // parent.
    EXPECT_EQ (dtor_calls, 1);
    EXPECT_EQ (name_seen, "layoutable");
    EXPECT_EQ (listener.num_links(), 0);
    EXPECT_EQ (other._on_dtor.num_slots(), 0);
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}
