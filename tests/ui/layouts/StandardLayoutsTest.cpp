/*
 * Checks where the standard layouts put their children: each case builds a layout, adds test
 * elements with the given size hints, sets a size and reads the children's bounds back through
 * lay_out. The vertical and horizontal layouts share one table of weights and expected slots, with
 * the axes swapped between the two tests. The margin, layered, fixed-position and arc layouts each
 * get a few single cases. The file ends with the painting of the back colour and frame, and with
 * the tabbed layout's tabs, page visibility and change signals.
 */
#include "support/UiHarness.h"
#include "ui/layouts/ArcLayout.h"
#include "ui/layouts/FixedPosLayout.h"
#include "ui/layouts/H_Layout.h"
#include "ui/layouts/Layered_Layout.h"
#include "ui/layouts/TabbedLayout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
using Rects = std::vector<juce::Rectangle<int>>;
// Bounds given to every child before layout; none of these tests places a child there, so a child
// still holding them was skipped by the layout.
const juce::Rectangle<int> unplaced { -7, -7, 1, 1 };

/** Lays out children with the given hints in a layout of the given size and
    returns their bounds; a child that is not placed keeps `unplaced`. */
template <typename Layout>
Rects lay_out (int w, int h, const std::vector<SizeHints>& hints, std::function<void (Layout&)> configure = {})
{
    // Built with a null argument, like every layout here. configure runs before any child is
    // added, so named parameters are already set when update_layout places the children.
    Layout layout (nullptr);
    if (configure)
        configure (layout);
    std::vector<std::unique_ptr<TestElement>> children;
    for (const auto& hint : hints)
    {
        children.push_back (std::make_unique<TestElement> (hint));
        layout.add_child (*children.back(), true);
        // Set after add_child, so whatever adding did to the bounds is overwritten and only
        // update_layout can move the child off unplaced.
        children.back()->setBounds (unplaced);
    }
    // The size is set first and update_layout is then called explicitly, so the bounds read back
    // come from exactly w × h.
    layout.setSize (w, h);
    layout.update_layout();
    Rects result;
    for (const auto& child : children)
        result.push_back (child->getBounds());
    return result;
}

// Hints with only W set, or only H set; every other field keeps its default. The vertical test
// uses h and the horizontal test uses w.
SizeHints w (float weight) { SizeHints h; h.W = weight; return h; }
SizeHints h (float weight) { SizeHints hints; hints.H = weight; return hints; }

// One row of the weight table: the children's weights in order and, for each child, the expected
// start and extent along the split axis of a 100-pixel layout.
struct WeightCase
{
    std::vector<float> weights;
    std::vector<std::pair<int, int>> slots; // start and size, or unplaced for (-1, -1)
};

// Slots are whole pixels. With weights 1, 1, 1 the first two children get 33 each and the last
// gets the 34 left over, so every row whose children are all placed ends at 100. Weights 0.3, 0.3,
// 0.4 give exactly 30, 30, 40.
const WeightCase weight_cases[] = {
    { { 1, 2, 1 }, { { 0, 25 }, { 25, 50 }, { 75, 25 } } },
    { { 1, 1, 1 }, { { 0, 33 }, { 33, 33 }, { 66, 34 } } },
    { { 2, 0, 0 }, { { 0, 100 }, { -1, -1 }, { -1, -1 } } },  // placing stops at remaining weight 0
    { { 0, 1 }, { { 0, 0 }, { 0, 100 } } },
    { { 0 }, { { 0, 100 } } },                               // a single child takes everything
    { { 0, 0 }, { { 0, 0 }, { -1, -1 } } },                  // all zero: a zero slot, then the stop
    { { 0.3f, 0.3f, 0.4f }, { { 0, 30 }, { 30, 30 }, { 60, 40 } } },
    { { 3, 1 }, { { 0, 75 }, { 75, 25 } } },
};
} // namespace

TEST (StandardLayouts, VerticalLayoutSplitsTheHeightByWeight)
{
    for (const auto& c : weight_cases)
    {
        std::vector<SizeHints> hints;
        for (auto weight : c.weights)
            hints.push_back (h (weight));
        // The layout is 40 wide and 100 high, so the table describes the height, and every placed
        // child keeps the full width of 40.
        const auto bounds = lay_out<V_Layout> (40, 100, hints);
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            const auto [start, size] = c.slots[i];
            // A negative start marks an unplaced child; for example, with weights 2, 0, 0 the
            // second and third children must still hold unplaced.
            const auto expected = start < 0 ? unplaced : juce::Rectangle<int> (0, start, 40, size);
            EXPECT_EQ (bounds[i], expected) << "child " << i << " of " << c.weights.size() << ", first weight " << c.weights[0];
        }
    }
}

TEST (StandardLayouts, HorizontalLayoutSplitsTheWidthByWeight)
{
    for (const auto& c : weight_cases)
    {
        std::vector<SizeHints> hints;
        for (auto weight : c.weights)
            hints.push_back (w (weight));
        // The same table runs across a width of 100; here each placed child keeps the full height
        // of 30.
        const auto bounds = lay_out<H_Layout> (100, 30, hints);
        for (size_t i = 0; i < bounds.size(); ++i)
        {
            const auto [start, size] = c.slots[i];
            const auto expected = start < 0 ? unplaced : juce::Rectangle<int> (start, 0, size, 30);
            EXPECT_EQ (bounds[i], expected) << "child " << i << " of " << c.weights.size() << ", first weight " << c.weights[0];
        }
    }
}

TEST (StandardLayouts, MarginsApplyInsideEachCell)
{
    SizeHints margins;
    margins.A = 0.1f;
    margins.L = 0.1f;
    // The two cells are 50 high in 100 × 100. The second cell, (0, 50, 100, 50), must shrink by 5
    // at top and bottom, 20 on the left and 10 on the right, giving (20, 55, 70, 40).
    EXPECT_EQ (lay_out<V_Layout> (100, 100, { h (1), margins }), (Rects { { 0, 0, 100, 50 }, { 20, 55, 70, 40 } }));

    SizeHints side;
    side.S = 0.25f;
    side.T = 0.5f;
    // The two cells are 100 wide in 200 × 40. The first cell, (0, 0, 100, 40), must give (25, 20,
    // 50, 20), while the second child fills its cell.
    EXPECT_EQ (lay_out<H_Layout> (200, 40, { side, w (1) }), (Rects { { 25, 20, 50, 20 }, { 100, 0, 100, 40 } }));

    // Every child of a layered layout gets the whole area, inside its own margins.
    SizeHints inset;
    inset.A = 0.1f;
    // Only the inset child moves: 5 in from the sides and 3 from top and bottom of 50 × 30, which
    // is 0.1 of each dimension.
    EXPECT_EQ (lay_out<Layered_Layout> (50, 30, { w (3), inset, h (0) }), (Rects { { 0, 0, 50, 30 }, { 5, 3, 40, 24 }, { 0, 0, 50, 30 } }));
}

TEST (StandardLayouts, FixedPositionsAreFractionsOfTheLayout)
{
    const auto at = [] (float x, float y, float width, float height) {
        SizeHints hints;
        hints.X = x;
        hints.Y = y;
        hints.W = width;
        hints.H = height;
        return hints;
    };
    // Each fraction is multiplied by 200 × 100, so the first child is (50, 10, 100, 50). An x of
    // -1 centres the child: (200 − 100) / 2 = 50. Children may reach past the layout; the last one
    // ends at (240, 120) and is not clipped.
    EXPECT_EQ (lay_out<FixedPosLayout> (200, 100, { at (0.25f, 0.1f, 0.5f, 0.5f), at (-1, 0, 0.5f, 1), at (-1, 0.5f, 0.3f, 0.25f) /* (200 - 0.3f · 200) / 2 in double: 69.99… */, at (0, 0, 1, 1), at (0.9f, 0.9f, 0.3f, 0.3f) }),
               (Rects { { 50, 10, 100, 50 }, { 50, 0, 100, 100 }, { 69, 50, 60, 25 }, { 0, 0, 200, 100 }, { 180, 90, 60, 30 } }));
}

TEST (StandardLayouts, ArcPlacesChildrenAlongTheCircle)
{
    // The outer two of the three equal children lie partly outside the 300 × 100 layout, from x =
    // −43 on the left and up to 253 + 90 = 343 on the right.
    EXPECT_EQ (lay_out<ArcLayout> (300, 100, { w (1), w (1), w (1) }), (Rects { { -43, 71, 90, 90 }, { 105, 5, 90, 90 }, { 253, 71, 90, 90 } }));

    // One child: in the middle, at the top of the circle.
    EXPECT_EQ (lay_out<ArcLayout> (300, 100, { w (2) }), (Rects { { 15, 5, 270, 90 } }));

    // Its parameters by name: a flat arc straight through the middle.
    const auto flat = [] (ArcLayout& arc) {
        EXPECT_TRUE (arc._named_floats.set ("cy", 0.0f));
        EXPECT_TRUE (arc._named_floats.set ("scale", 0.5f));
        EXPECT_TRUE (arc._named_floats.set ("phi1", 0.0f));
        EXPECT_TRUE (arc._named_floats.set ("phi2", 0.0f));
    };
    // With these values both children land on the same 50 × 50 square, centred on (100, 50) in the
    // 200 × 100 layout.
    EXPECT_EQ (lay_out<ArcLayout> (200, 100, { w (1), w (1) }, flat), (Rects { { 75, 25, 50, 50 }, { 75, 25, 50, 50 } }));

    // Weights adding up to 0 have no angle: nothing is placed.
    EXPECT_EQ (lay_out<ArcLayout> (300, 100, { w (0), w (0) }), (Rects { unplaced, unplaced }));
    // A zero weight before the others stops nothing.
    EXPECT_EQ (lay_out<ArcLayout> (300, 100, { w (0), w (1) })[1], juce::Rectangle<int> (15, 5, 270, 90));
}

TEST (StandardLayouts, BackColourAndFrameArePainted)
{
    test::read_embedded_colours();
    V_Layout layout (nullptr);
    layout.setSize (40, 20);
    // Before any named string is set, the centre pixel stays fully transparent, so no back colour
    // is painted by default.
    EXPECT_EQ (test::snapshot (layout).getPixelAt (20, 10), juce::Colour (0x00000000));

    EXPECT_TRUE (layout._named_strings.set ("back_clr", "gold"));
    EXPECT_TRUE (layout._named_strings.set ("frame_type", "flat"));
    EXPECT_TRUE (layout._named_strings.set ("frame_clr", "shade0"));
    const auto image = test::snapshot (layout);
    // The centre shows the back colour and column x = 0 shows the frame colour, so the frame
    // covers at least the left edge.
    EXPECT_EQ (image.getPixelAt (20, 10), juce::Colour (0xffe3c37c));
    EXPECT_EQ (image.getPixelAt (0, 10), juce::Colour (0xff000000));
}

TEST (TabbedLayout, ChildrenBecomeTabsNamedAfterTheirIds)
{
    TabbedLayout tabs (nullptr);
    TestElement fx, mod;
    fx.setName ("fx_page");
    mod.setName ("mod_page");
    mod.setVisible (false);
    // Each child added later reports this id as its _parent_id.
    tabs._id = "pages";

    // Derives from Receiver because connect takes a receiver pointer along with each callback.
    struct Seen : public Receiver
    {
        std::vector<std::pair<int, juce::String>> changes;
        std::vector<juce::String> names;
    } seen;
    // Tab changes arrive as index and name, while name changes come separately from _tab_name, so
    // the two lists can differ, as the twin case shows.
    tabs._on_tab_change.connect (&seen, [&] (int index, juce::String name) { seen.changes.emplace_back (index, name); });
    tabs._tab_name._on_change.connect (&seen, [&] (juce::String name) { seen.names.push_back (name); });

    tabs.add_child (fx, true);
    tabs.add_child (mod, true);
    // No explicit update_layout is called here; the page bounds checked below follow from adding
    // the pages and setting the size.
    tabs.setSize (120, 80);

    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "fx_page", "mod_page" }));
    EXPECT_EQ (fx._parent_id, "pages");
    EXPECT_TRUE (mod._was_added);
    // A zero-height button bar and a transparent tab background leave the whole 120 × 80 to the
    // page.
    EXPECT_EQ (tabs.getTabbedButtonBar().getHeight(), 0);
    EXPECT_EQ (tabs.getTabBackgroundColour (0), juce::Colour (0x00000000));
    EXPECT_NE (dynamic_cast<InvisibleTabBarButton*> (tabs.getTabbedButtonBar().getTabButton (1)), nullptr);

    // The current page fills the whole layout.
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    // mod was hidden before it was added; only the current page must be visible, and the switch
    // below reverses the two.
    EXPECT_TRUE (fx.isVisible());
    EXPECT_EQ (fx.getBounds(), juce::Rectangle<int> (0, 0, 120, 80));
    EXPECT_EQ (seen.changes, (std::vector<std::pair<int, juce::String>> { { 0, "fx_page" } }));

    tabs.setCurrentTabIndex (1);
    EXPECT_TRUE (mod.isVisible());
    EXPECT_FALSE (fx.isVisible());
    EXPECT_EQ (mod.getBounds(), juce::Rectangle<int> (0, 0, 120, 80));
    EXPECT_EQ (seen.changes.size(), 2u);
    EXPECT_EQ (tabs._tab_name.get(), "mod_page");
    EXPECT_EQ (seen.names, (std::vector<juce::String> { "fx_page", "mod_page" }));

    // A tab of the same name as the current one: a tab change, no name change.
    TestElement twin;
    twin.setName ("mod_page");
    tabs.add_child (twin, true);
    tabs.setCurrentTabIndex (2);
    EXPECT_EQ (seen.changes.size(), 3u);
    EXPECT_EQ (seen.names.size(), 2u);

    // The invisible tab bar paints nothing over the page.
    tabs.setCurrentTabIndex (0);
    const auto image = test::snapshot (tabs);
    // Row 2 is where a visible tab bar would be drawn, and nothing opaque may be painted there.
    EXPECT_EQ (image.getPixelAt (60, 2).getAlpha(), 0);
}
