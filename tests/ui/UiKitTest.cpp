/*
 * Checks UiKit's registry of components by id: components added in code at start-up, components
 * added by a layout parse either named or anonymous, how duplicates of a taken id are handled,
 * what clearing a parse removes, how typed lookups fail and log, and what the registry deletes
 * when it is destroyed. Tracked elements append their label to the fixture's list when deleted, so
 * each test asserts which objects went and in what order. UiKitTestAccess exposes the registry's
 * internal lists of initial ids, named ids, and owned and anonymous components.
 */
#include "foundation/TheLog.h"
#include "support/LogReader.h"
#include "support/UiKitTestAccess.h"
#include "ui/layouts/H_Layout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/UiKit.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
/** An element that writes its name into a list when it is deleted. */
struct Tracked : public TestElement
{
    // Holds a reference to the list, so the list must outlive every Tracked; the fixture's member
    // does for the tests that use it.
    Tracked (const juce::String& n, std::vector<juce::String>& g) : label (n), gone (g) {}
    ~Tracked() override { gone.push_back (label); }

    juce::String label;
    std::vector<juce::String>& gone;
};

class Kit : public ::testing::Test
{
protected:
    // Keeps the shared log alive for the whole test, so lines from failed lookups can be counted.
    juce::SharedResourcePointer<TheLog> log;
    std::vector<juce::String> gone;
};
} // namespace

TEST_F (Kit, FirstRegistrationWinsAndTheIdBecomesTheName)
{
    UiKit kit ("plugin_ui");
    TestElement a, b;
    kit.add_initial_component ("slot", &a, false);
    // A second component under a taken id is not registered, though it still receives the id as
    // its component name.
    kit.add_initial_component ("slot", &b, false);

    EXPECT_EQ (kit.get_as<juce::Component> ("slot"), &a);
    EXPECT_EQ (a.getName(), "slot");
    EXPECT_EQ (a._id, "slot");
    EXPECT_EQ (b.getName(), "slot");
    // Only the registered component gets the id in _id; the other's _id stays empty.
    EXPECT_EQ (b._id, "");
    // initial_ids records every offered id, duplicates included, while _components holds just one
    // entry.
    EXPECT_EQ (UiKitTestAccess::initial_ids (kit), juce::StringArray ({ "slot", "slot" }));
    EXPECT_EQ (kit._components.size(), 1);

    // Ids are used exactly as given.
    TestElement c;
    // A leading space makes a different id: no trimming or case folding happens.
    kit.add_initial_component (" Slot", &c, false);
    EXPECT_EQ (kit.get_as<juce::Component> (" Slot"), &c);
    EXPECT_EQ (kit._components.size(), 2);
}

TEST_F (Kit, AnOwnedInitialComponentUnderATakenIdIsDeleted)
{
    {
        UiKit kit ("plugin_ui");
        auto* first = new Tracked ("first", gone);
        kit.add_initial_component ("ogl_master", first, true);
        // An owned component offered under a taken id is deleted right away; the first stays
        // registered.
        kit.add_initial_component ("ogl_master", new Tracked ("second", gone), true);
        EXPECT_EQ (gone, (std::vector<juce::String> { "second" }));
        EXPECT_EQ (kit.get_as<juce::Component> ("ogl_master"), first);

        // The same component offered again is neither deleted nor owned twice.
        kit.add_initial_component ("ogl_master", first, true);
        // Neither re-offer deletes first or adds a second ownership entry, under either id.
        kit.add_initial_component ("other_id", first, true);
        EXPECT_EQ (gone.size(), 1u);
        EXPECT_EQ (UiKitTestAccess::owned_components (kit).size(), 1u);
    }
    // The kit deletes the component it owns when it goes out of scope.
    EXPECT_EQ (gone, (std::vector<juce::String> { "second", "first" }));
}

TEST_F (Kit, DynamicDuplicatesOfInitialOrNamedIdsAreDeletedAtOnce)
{
    UiKit kit ("plugin_ui");
    Tracked initial ("initial", gone);
    kit.add_initial_component ("wave_display", &initial, false);

    // A dynamic layout whose id an initial component holds is deleted immediately, even when it
    // comes as named.
    kit._add_dynamic_layout ("wave_display", new Tracked ("dynamic duplicate", gone), true);
    EXPECT_EQ (gone, (std::vector<juce::String> { "dynamic duplicate" }));
    EXPECT_EQ (kit.get_as<juce::Component> ("wave_display"), &initial);

    auto* named = new Tracked ("named", gone);
    kit._add_dynamic_layout ("tempo", named, true);
    // A named id likewise turns away a later layout, even an anonymous one, and deletes it.
    kit._add_dynamic_layout ("tempo", new Tracked ("named duplicate", gone), false);
    EXPECT_EQ (gone.back(), "named duplicate");
    EXPECT_EQ (kit.get_as<Layoutable> ("tempo"), named);
    EXPECT_EQ (UiKitTestAccess::named_ids (kit), juce::StringArray ({ "wave_display", "tempo" }));

    // Anonymous components of one parse: the first holds the id, both are kept.
    auto* anonymous_1 = new Tracked ("anonymous 1", gone);
    auto* anonymous_2 = new Tracked ("anonymous 2", gone);
    kit._add_dynamic_layout ("row", anonymous_1, false);
    kit._add_dynamic_layout ("row", anonymous_2, false);
    // Anonymous layouts sharing an id are all kept and lookups find the first; they are not in the
    // owned list, which still holds only the named layout.
    EXPECT_EQ (kit.get_as<juce::Component> ("row"), anonymous_1);
    EXPECT_EQ (anonymous_2->getName(), "row");
    EXPECT_EQ (UiKitTestAccess::anonymous_components (kit).size(), 2u);
    EXPECT_EQ (UiKitTestAccess::owned_components (kit).size(), 1u);
    EXPECT_EQ (gone.size(), 2u);
}

TEST_F (Kit, ClearingAParseDeletesOnlyTheAnonymousComponentsAndFreesTheirIds)
{
    UiKit kit ("plugin_ui");
    TestElement root;
    Tracked made_in_code ("made in code", gone);
    kit.add_initial_component ("plugin_ui", &root, false);
    kit.add_initial_component ("wave_display", &made_in_code, false);

    auto* row = new Tracked ("row", gone);
    auto* row_duplicate = new Tracked ("row duplicate", gone); // the same id in one parse
    auto* inner = new Tracked ("inner", gone);
    auto* named = new Tracked ("named", gone);
    kit._add_dynamic_layout ("row", row, false);
    kit._add_dynamic_layout ("row", row_duplicate, false);
    kit._add_dynamic_layout ("inner", inner, false);
    kit._add_dynamic_layout ("title", named, true);

    // root > row > (made in code, title, inner > row duplicate)
    root.addChildComponent (row);
    row->addChildComponent (made_in_code);
    row->addChildComponent (named);
    row->addChildComponent (inner);
    inner->addChildComponent (row_duplicate);

    const auto failed_before = test::count_in_log ("(-) ERROR: uikit row failed");
    // Clearing must cope with kept components nested inside deleted ones: row holds both the
    // code-made element and the named title.
    kit.clear_anonymous_components();

    // Deleted in the order they were kept, and gone from the tree; clearing logs nothing.
    EXPECT_EQ (gone, (std::vector<juce::String> { "row", "row duplicate", "inner" }));
    EXPECT_EQ (root.getNumChildComponents(), 0);
    EXPECT_TRUE (UiKitTestAccess::anonymous_components (kit).empty());
    EXPECT_EQ (kit._get_as_component ("row"), nullptr);
    EXPECT_EQ (kit._get_as_component ("inner"), nullptr);
    // Three ids remain: plugin_ui, wave_display and title.
    EXPECT_EQ (kit._components.size(), 3);
    // _get_as_component, unlike get_as, does not log a miss, so the count for row is unchanged by
    // the lookups above as well.
    EXPECT_EQ (test::count_in_log ("(-) ERROR: uikit row failed"), failed_before);

    // What code made and what was named stays registered and kept, out of the old tree.
    EXPECT_EQ (kit.get_as<juce::Component> ("plugin_ui"), &root);
    EXPECT_EQ (kit.get_as<juce::Component> ("wave_display"), &made_in_code);
    EXPECT_EQ (kit.get_as<juce::Component> ("title"), named);
    // Their former parent, row, was deleted, and neither is left with a parent.
    EXPECT_EQ (made_in_code.getParentComponent(), nullptr);
    EXPECT_EQ (named->getParentComponent(), nullptr);
    EXPECT_EQ (UiKitTestAccess::owned_components (kit).size(), 1u);
    EXPECT_EQ (UiKitTestAccess::initial_ids (kit), juce::StringArray ({ "plugin_ui", "wave_display" }));
    EXPECT_EQ (UiKitTestAccess::named_ids (kit), juce::StringArray ("title"));

    // The next parse's anonymous component takes the freed id.
    auto* next_row = new Tracked ("next row", gone);
    kit._add_dynamic_layout ("row", next_row, false);
    EXPECT_EQ (kit.get_as<juce::Component> ("row"), next_row);
    EXPECT_EQ (UiKitTestAccess::anonymous_components (kit).size(), 1u);
}

TEST_F (Kit, FailedLookupsLogOneStaticLineAndGiveNull)
{
    UiKit kit ("plugin_ui");
    V_Layout column (nullptr);
    kit.add_initial_component ("rows", &column, false);

    // Each failed lookup writes one line of the form "(-) ERROR: uikit <id> failed".
    const auto count = [] (const juce::String& id) { return test::count_in_log ("(-) ERROR: uikit " + id + " failed"); };
    const auto empty_before = count ("");
    const auto rows_before = count ("rows");
    const auto unknown_before = count ("unknown");

    EXPECT_EQ (kit.get_as<juce::Component> (""), nullptr);
    EXPECT_EQ (count (""), empty_before + 1); // "uikit  failed", two blanks
    EXPECT_EQ (kit.get_as<V_Layout> ("unknown"), nullptr);
    EXPECT_EQ (count ("unknown"), unknown_before + 1);

    // A registered id asked for as the wrong type fails and logs like an unknown id; the right
    // type, a base such as Layoutable, or juce::Component all succeed without logging.
    EXPECT_EQ (kit.get_as<H_Layout> ("rows"), nullptr);
    EXPECT_EQ (count ("rows"), rows_before + 1);
    EXPECT_EQ (kit.get_as<V_Layout> ("rows"), &column);
    EXPECT_EQ (kit.get_as<Layoutable> ("rows"), &column);
    EXPECT_EQ (kit.get_as<juce::Component> ("rows"), &column);
    EXPECT_EQ (count ("rows"), rows_before + 1);

    // _get_as_component returns null for an unknown id without logging.
    EXPECT_EQ (kit._get_as_component ("nothing"), nullptr);
    EXPECT_EQ (count ("nothing"), 0);
}

TEST_F (Kit, DestructionTellsFirstThenDeletesWhatItOwns)
{
    Tracked editor ("editor", gone);
    std::vector<juce::String> alive_at_dtor;
    struct Listener : public Receiver
    {
    } listener;
    {
        UiKit kit ("plugin_ui");
        kit.add_initial_component ("plugin_ui", &editor, false);
        kit.add_initial_component ("ogl_master", new Tracked ("owned", gone), true);
        kit._add_dynamic_layout ("", new Tracked ("anonymous", gone), false);
        kit._add_dynamic_layout ("title", new Tracked ("named", gone), true);
        // The destruction signal records how many elements were already gone and reads the kit's
        // name, showing the kit is still whole when listeners hear it.
        kit._on_dtor.connect (&listener, [&] { alive_at_dtor = { juce::String (gone.size()), kit._name }; });
        EXPECT_EQ (listener.num_links(), 1);
    }
    EXPECT_EQ (alive_at_dtor, (std::vector<juce::String> { "0", "plugin_ui" }));
    // After the signal, the kit deletes the anonymous layout, then the owned initial component,
    // then the named layout; the editor, which it does not own, survives with its name.
    EXPECT_EQ (gone, (std::vector<juce::String> { "anonymous", "owned", "named" }));
    // The listener's link is dropped when the kit is destroyed.
    EXPECT_EQ (listener.num_links(), 0);
    EXPECT_EQ (editor.getName(), "plugin_ui");
}
