/*
 * Tests SharedProperty, which emits _on_change with the value and then _on_change_trigger, but
 * only when set gives a value that differs. Sharers linked by share_with hold one value, and every
 * value signal is sent before any trigger. A listener may set again or destroy the setting sharer
 * mid-emission. BailoutChecker is also tested: it reports bailed_out when a set destroys the
 * property or a watched component has gone.
 */
#include "foundation/Property.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace ormo;

namespace
{
// An empty Receiver that owns the connections; num_links counts them.
struct Listener : Receiver
{
};
} // namespace

TEST (SharedProperty, EqualValueEmitsNothingRealChangeEmitsValueThenTrigger)
{
    SharedProperty<juce::String> prop ("sel", "NOSRC");
    Listener l;
    std::vector<juce::String> log;
    prop._on_change.connect (&l, [&] (juce::String v) { log.push_back ("change:" + v); });
    prop._on_change_trigger.connect (&l, [&] { log.push_back ("trigger"); });

    prop.set ("NOSRC");
    EXPECT_TRUE (log.empty());
    prop.set ("abc");
    EXPECT_EQ (log, (std::vector<juce::String> { "change:abc", "trigger" }));
    EXPECT_EQ (prop.get(), "abc");
}

TEST (SharedProperty, SharersSeeEveryValueBeforeAnyTrigger)
{
    SharedProperty<int> a ("a", 0);
    SharedProperty<int> b ("b", 5);
    // The sharer that calls share_with takes the other's value: b's 5 becomes a's 0.
    b.share_with (a);
    EXPECT_EQ (b.get(), 0);

    Listener l;
    std::vector<juce::String> log;
    a._on_change.connect (&l, [&] (int v) { log.push_back ("a:" + juce::String (v)); });
    a._on_change_trigger.connect (&l, [&] { log.push_back ("a-trigger"); });
    b._on_change.connect (&l, [&] (int v) { log.push_back ("b:" + juce::String (v)); });
    b._on_change_trigger.connect (&l, [&] { log.push_back ("b-trigger"); });

    b.set (3);
    EXPECT_EQ (a.get(), 3);
    // a's value signal comes first though b was set, and both values go out before either trigger.
    EXPECT_EQ (log, (std::vector<juce::String> { "a:3", "b:3", "a-trigger", "b-trigger" }));

    log.clear();
    // Through sharing a already holds 3, so nothing is emitted.
    a.set (3);
    EXPECT_TRUE (log.empty());
}

TEST (SharedProperty, NaNCountsAsUnchanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float start;
        float next;
        bool emits;
    };
    // NaN on either side counts as unchanged, and 0.0 to -0.0 compares equal.
    const Case cases[] = { { nan, nan, false }, { 1.0f, nan, false }, { nan, 1.0f, false }, { 1.0f, 2.0f, true }, { 0.0f, -0.0f, false } };
    for (const auto& c : cases)
    {
        SharedProperty<float> prop ("f", c.start);
        Listener l;
        int emissions = 0;
        prop._on_change.connect (&l, [&] (float) { ++emissions; });
        prop.set (c.next);
        EXPECT_EQ (emissions > 0, c.emits) << c.start << " -> " << c.next;
    }
}

TEST (SharedProperty, ListenerSettingAgainInsideChangeGetsTriggerOnly)
{
    SharedProperty<int> prop ("p", 0);
    Listener l;
    std::vector<juce::String> log;
    // The nested set(2) emits only a trigger, and the outer set's trigger still follows once this
    // listener returns.
    prop._on_change.connect (&l, [&] (int v) {
        log.push_back ("change:" + juce::String (v));
        if (v == 1)
            prop.set (2);
        log.push_back ("get:" + juce::String (prop.get()));
    });
    prop._on_change_trigger.connect (&l, [&] { log.push_back ("trigger"); });

    prop.set (1);
    EXPECT_EQ (log, (std::vector<juce::String> { "change:1", "trigger", "get:2", "trigger" }));
    EXPECT_EQ (prop.get(), 2);
}

TEST (SharedProperty, ShareWithForgetsEarlierListeners)
{
    SharedProperty<bool> a ("a", false);
    SharedProperty<bool> b ("b", false);
    Listener l;
    int b_heard = 0;
    b._on_change.connect (&l, [&] (bool) { ++b_heard; });
    b._on_change_trigger.connect (&l, [&] { ++b_heard; });

    // share_with drops b's earlier listeners, so l ends with no links at all.
    b.share_with (a);
    a.set (true);
    b.set (false);
    EXPECT_EQ (b_heard, 0);
    EXPECT_EQ (l.num_links(), 0);
}

TEST (SharedProperty, DestroyingOneSharerKeepsTheOtherWorking)
{
    SharedProperty<int> a ("a", 1);
    Listener l;
    int heard = 0;
    a._on_change.connect (&l, [&] (int) { ++heard; });
    {
        SharedProperty<int> b ("b", 0);
        b.share_with (a);
        b.set (4);
        EXPECT_EQ (heard, 1);
        // The shared property holds one slot per sharer: two while b lives, one after.
        EXPECT_EQ (a.get_property()._on_change.num_slots(), 2);
    }
    EXPECT_EQ (a.get_property()._on_change.num_slots(), 1);
    a.set (5);
    EXPECT_EQ (heard, 2);
}

TEST (SharedProperty, AListenerMayDestroyTheSharerThatIsSetting)
{
    // The setting sharer lives in storage that is wiped when it goes, so that anything
    // read from it afterwards is plainly wrong.
    alignas (SharedProperty<int>) unsigned char storage[sizeof (SharedProperty<int>)];
    auto* setter = new (storage) SharedProperty<int> ("setter", 0);
    SharedProperty<int> keeper ("keeper", 0);
    keeper.share_with (*setter);

    Listener l;
    std::vector<juce::String> log;
    setter->_on_change.connect (&l, [&] (int v) {
        log.push_back ("setter:" + juce::String (v));
        setter->~SharedProperty();
        std::memset (storage, 0, sizeof (storage));
        setter = nullptr;
    });
    keeper._on_change.connect (&l, [&] (int v) { log.push_back ("keeper:" + juce::String (v)); });
    keeper._on_change_trigger.connect (&l, [&] { log.push_back ("keeper-trigger"); });

    // keeper still gets the value and its trigger, and the destroyed setter's slot is gone.
    setter->set (7);

    EXPECT_EQ (setter, nullptr);
    EXPECT_EQ (log, (std::vector<juce::String> { "setter:7", "keeper:7", "keeper-trigger" }));
    EXPECT_EQ (keeper.get(), 7);
    EXPECT_EQ (keeper.get_property()._on_change.num_slots(), 1);
}

TEST (SharedProperty, DebugNames)
{
    SharedProperty<int> named ("Sel", 0);
    EXPECT_EQ (named._on_change.get_debug_name(), "SharedProperty Sel::_on_change");
    EXPECT_EQ (named._on_change_trigger.get_debug_name(), "Property::_on_change_trigger");
    EXPECT_EQ (named.get_property()._on_change.get_debug_name(), "Property Sel: _on_change");
    EXPECT_EQ (named.get_property()._on_change_trigger.get_debug_name(), "Property Sel: _on_change_trigger");

    SharedProperty<int> unnamed ("", 0);
    // An empty name gives empty debug names everywhere.
    EXPECT_TRUE (unnamed._on_change.get_debug_name().isEmpty());
    EXPECT_TRUE (unnamed.get_property()._on_change.get_debug_name().isEmpty());
    EXPECT_TRUE (unnamed.get_property()._on_change_trigger.get_debug_name().isEmpty());
}

TEST (BailoutChecker, SetSkipsTriggerWhenChangeDestroysPropertyAndWatchesComponent)
{
    auto prop = std::make_unique<SharedProperty<bool>> ("", false);
    Listener l;
    int triggers = 0;
    // The listener destroys the property during emission, so set reports bailed_out and the
    // trigger is skipped.
    prop->_on_change.connect (&l, [&] (bool) { prop.reset(); });
    prop->_on_change_trigger.connect (&l, [&] { ++triggers; });
    BailoutChecker checker;
    EXPECT_EQ (checker.set (*prop, true), BailoutState::bailed_out);
    EXPECT_EQ (triggers, 0);

    // A watched component deleted meanwhile bails out even when nothing was emitted.
    auto component = std::make_unique<juce::Component>();
    SharedProperty<bool> hover ("", false);
    BailoutChecker watcher (component.get());
    EXPECT_EQ (watcher.set (hover, true), BailoutState::go_on);
    component.reset();
    // The component is gone, so the checker bails out before setting: the later set(false) emits
    // nothing and hover stays true.
    EXPECT_EQ (watcher.set (hover, true), BailoutState::bailed_out);
    int heard = 0;
    hover._on_change.connect (&l, [&] (bool) { ++heard; });
    watcher.set (hover, false);
    EXPECT_EQ (heard, 0);
    EXPECT_TRUE (hover.get());
}
