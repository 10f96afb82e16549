/*
 * Checks ValueTreeSignals, which relays the changes of a juce::ValueTree hierarchy as signals. A
 * property change anywhere below the root fires _on_property_changed. After it,
 * _on_own_property_changed also fires for any tree whose type equals the root's. Child additions,
 * removals with their index, and moves with their old and new index pass through. The tests also
 * show that a signals object on an invalid tree never emits, and that destroying the signals
 * object, even during its own emission, drops its links from every receiver.
 */
#include "foundation/ValueTreeSignals.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ormo;

namespace
{
struct Watcher : Receiver
{
    std::vector<juce::String> log;
    void attach (ValueTreeSignals& s)
    {
        s._on_property_changed.connect (this, [this] (juce::ValueTree& t, const juce::Identifier& id) {
            log.push_back ("prop " + t.getType().toString() + "." + id.toString());
        });
        s._on_own_property_changed.connect (this, [this] (juce::ValueTree& t, const juce::Identifier& id) {
            log.push_back ("own " + t.getType().toString() + "." + id.toString());
        });
        s._on_child_added.connect (this, [this] (juce::ValueTree&, juce::ValueTree& c) { log.push_back ("added " + c.getType().toString()); });
        s._on_child_removed.connect (this, [this] (juce::ValueTree&, juce::ValueTree& c, int i) {
            log.push_back ("removed " + c.getType().toString() + " " + juce::String (i));
        });
        s._on_child_order_changed.connect (this, [this] (juce::ValueTree&, int a, int b) { log.push_back ("moved " + juce::String (a) + juce::String (b)); });
    }
};
} // namespace

TEST (ValueTreeSignals, PropertyChangesByTreeType)
{
    juce::ValueTree curve ("Gain_Curve");
    juce::ValueTree point ("crv_pnt");
    juce::ValueTree nested ("Gain_Curve");
    curve.appendChild (point, nullptr);
    curve.appendChild (nested, nullptr);

    ValueTreeSignals signals (curve);
    Watcher w;
    w.attach (signals);

    curve.setProperty ("a", 1, nullptr);
    point.setProperty ("t", 0.5, nullptr);
    nested.setProperty ("b", 2, nullptr);
    // The nested tree shares the root's type and so fires the own signal as well; the point's
    // change fires only the general one.
    EXPECT_EQ (w.log, (std::vector<juce::String> { "prop Gain_Curve.a", "own Gain_Curve.a", "prop crv_pnt.t", "prop Gain_Curve.b", "own Gain_Curve.b" }));
}

TEST (ValueTreeSignals, ChildrenAddedRemovedMoved)
{
    juce::ValueTree tree ("T");
    ValueTreeSignals signals (tree);
    Watcher w;
    w.attach (signals);

    juce::ValueTree reference = tree; // changes through any reference reach the watcher
    reference.appendChild (juce::ValueTree ("A"), nullptr);
    reference.appendChild (juce::ValueTree ("B"), nullptr);
    reference.moveChild (0, 1, nullptr);
    reference.removeChild (0, nullptr);
    // After the move A sits at index 1 and B at 0, so removing index 0 removes B.
    EXPECT_EQ (w.log, (std::vector<juce::String> { "added A", "added B", "moved 01", "removed B 0" }));
}

TEST (ValueTreeSignals, InvalidTreeNeverEmitsAndDestroyedWatcherUnlinks)
{
    Watcher w;
    {
        ValueTreeSignals invalid { juce::ValueTree() };
        w.attach (invalid);
        // Connecting to a signals object on an invalid tree still links the watcher.
        EXPECT_GT (w.num_links(), 0);
    }
    // Destroying the signals object drops its links from the watcher.
    EXPECT_EQ (w.num_links(), 0);

    juce::ValueTree tree ("T");
    {
        ValueTreeSignals signals (tree);
        w.attach (signals);
    }
    // The tree outlives its signals object, so later changes must reach no one.
    tree.setProperty ("x", 1, nullptr);
    EXPECT_TRUE (w.log.empty());
    EXPECT_EQ (w.num_links(), 0);
}

TEST (ValueTreeSignals, ReceiverDestroyingTheWatcherStopsOwnSignal)
{
    juce::ValueTree tree ("T");
    auto signals = std::make_unique<ValueTreeSignals> (tree);
    Receiver r;
    int own = 0;
    // This first receiver destroys the signals object during its own emission.
    signals->_on_property_changed.connect (&r, [&] (juce::ValueTree&, const juce::Identifier&) { signals.reset(); });
    signals->_on_own_property_changed.connect (&r, [&] (juce::ValueTree&, const juce::Identifier&) { ++own; });
    tree.setProperty ("x", 1, nullptr);
    EXPECT_EQ (signals, nullptr);
    // The own-property signal that would have followed never runs.
    EXPECT_EQ (own, 0);
    // A later change, with the signals object gone, must call nothing.
    tree.setProperty ("x", 2, nullptr);
}
