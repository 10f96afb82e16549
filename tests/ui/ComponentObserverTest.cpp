/*
 * Tests ComponentObserver, which turns a TestElement's mouse and component events into named
 * signals and observable boolean values. SignalLog connects to each mouse signal and records its
 * name as it fires. Each test drives a TestWindow with synthetic moves, presses, drags and
 * releases and compares the recorded sequence. The tests fix the firing order on press and
 * release, show that deleting the element from a listener stops the remaining signals, and show
 * that presses on a child reach the element. They also check that hover flips once per entry and
 * exit, and that visibility, enablement and parent changes become signals.
 */
#include "UiTestHelpers.h"
#include "support/UiHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ormo;
using test::TestElement;

namespace
{
/** Records every observer signal of an element by name, in emission order. */
struct SignalLog : public Receiver
{
    explicit SignalLog (ComponentObserver& o)
    {
        // The name is captured by value as a pointer to a string literal, which stays valid for
        // the whole program.
        const auto record = [this] (Signal<>& signal, const char* name) { signal.connect (this, [this, name] { names.push_back (name); }); };
        record (o._on_mouse_down, "_on_mouse_down");
        record (o._on_mouse_up, "_on_mouse_up");
        record (o._on_left_mouse_up, "_on_left_mouse_up");
        record (o._on_right_mouse_down, "_on_right_mouse_down");
        record (o._on_right_mouse_up, "_on_right_mouse_up");
        record (o._on_mouse_drag, "_on_mouse_drag");
        o.mouse_down.connect (this, [this] (const juce::MouseEvent&) { names.push_back ("mouse_down"); });
        o.mouse_up.connect (this, [this] (const juce::MouseEvent&) { names.push_back ("mouse_up"); });
        o.mouse_drag.connect (this, [this] (const juce::MouseEvent& e) {
            names.push_back ("mouse_drag");
            // Offsets are kept alongside the names so drags can be checked against the press
            // point.
            drag_offsets.push_back (e.getOffsetFromDragStart());
        });
        o._on_hover_changed.connect (this, [this] (bool over) { names.push_back (over ? "hover true" : "hover false"); });
        // Both the hover signal and the value's own change are recorded, which shows that the
        // value changes first.
        o._is_mouse_over._on_change.connect (this, [this] (bool over) { names.push_back (over ? "over true" : "over false"); });
        o._is_mouse_down._on_change.connect (this, [this] (bool down) { names.push_back (down ? "down true" : "down false"); });
    }

    // Returning and clearing lets each step compare only the signals it caused.
    std::vector<juce::String> take()
    {
        auto result = names;
        names.clear();
        return result;
    }

    std::vector<juce::String> names;
    std::vector<juce::Point<int>> drag_offsets;
};

using Names = std::vector<juce::String>;
} // namespace

TEST (ComponentObserver, ButtonChainsInOrder)
{
    KETTRIMA_NEEDS_DISPLAY();
    TestElement element;
    test::TestWindow window (element, 100, 60);
    SignalLog log (element._observer);

    window.move_to ({ 10, 10 });
    EXPECT_EQ (log.take(), (Names { "over true", "hover true" }));

    // A right press fires the generic signal, then the right-button one, then the event-carrying
    // mouse_down, and last the _is_mouse_down change.
    window.press ({ 10, 10 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (log.take(), (Names { "_on_mouse_down", "_on_right_mouse_down", "mouse_down", "down true" }));
    EXPECT_TRUE (element._observer._right_button_pressed);
    window.release ({ 10, 10 });
    // On release the order is mouse_up, _on_mouse_up and the value change, with the
    // button-specific signal last.
    EXPECT_EQ (log.take(), (Names { "mouse_up", "_on_mouse_up", "down false", "_on_right_mouse_up" }));

    window.press ({ 20, 10 });
    EXPECT_EQ (log.take(), (Names { "_on_mouse_down", "mouse_down", "down true" }));
    EXPECT_FALSE (element._observer._right_button_pressed);
    window.drag_to ({ 30, 15 });
    window.drag_to ({ 40, 20 });
    EXPECT_EQ (log.take(), (Names { "mouse_drag", "_on_mouse_drag", "mouse_drag", "_on_mouse_drag" }));
    // The press was at (20,10), so the drags to (30,15) and (40,20) give offsets (10,5) and
    // (20,10).
    EXPECT_EQ (log.drag_offsets, (std::vector<juce::Point<int>> { { 10, 5 }, { 20, 10 } }));
    window.release ({ 40, 20 });
    EXPECT_EQ (log.take(), (Names { "mouse_up", "_on_mouse_up", "down false", "_on_left_mouse_up" }));

    window.move_to ({ 150, 10 }); // outside the window's component
    EXPECT_EQ (log.take(), (Names { "over false", "hover false" }));
}

TEST (ComponentObserver, AListenerDeletingTheElementEndsTheChain)
{
    KETTRIMA_NEEDS_DISPLAY();
    struct Case
    {
        const char* deleting_signal;
        Names expected;
    };
    // Each expected list ends with the deleting signal, because the remembering listeners below
    // are connected before the deleting one.
    const Case cases[] = {
        { "_on_mouse_down", { "_on_mouse_down" } },
        { "_on_right_mouse_down", { "_on_mouse_down", "_on_right_mouse_down" } },
        { "mouse_down", { "_on_mouse_down", "_on_right_mouse_down", "mouse_down" } },
    };
    for (const auto& c : cases)
    {
        // Held in a unique_ptr so that a listener can destroy the element in the middle of the
        // press.
        auto element = std::make_unique<TestElement>();
        test::TestWindow window (*element, 100, 60);
        SignalLog log (element->_observer);
        Names seen;
        auto& o = element->_observer;
        const auto remember = [&] (const char* name) { seen.push_back (name); };
        o._on_mouse_down.connect (&log, [&] { remember ("_on_mouse_down"); });
        o._on_right_mouse_down.connect (&log, [&] { remember ("_on_right_mouse_down"); });
        o.mouse_down.connect (&log, [&] (const juce::MouseEvent&) { remember ("mouse_down"); });
        const juce::String deleting = c.deleting_signal;
        const auto delete_element = [&] { element.reset(); };
        if (deleting == "_on_mouse_down")
            o._on_mouse_down.connect (&log, delete_element);
        else if (deleting == "_on_right_mouse_down")
            o._on_right_mouse_down.connect (&log, delete_element);
        else
            o.mouse_down.connect (&log, [&] (const juce::MouseEvent&) { delete_element(); });

        window.press ({ 10, 10 }, juce::ModifierKeys::rightButtonModifier);
        // The element was destroyed during the press itself.
        EXPECT_EQ (element, nullptr);
        EXPECT_EQ (seen, c.expected) << c.deleting_signal;
        // The release after deletion must produce no further signals, so seen stays unchanged.
        window.release ({ 10, 10 });
        EXPECT_EQ (seen, c.expected) << c.deleting_signal;
    }
}

TEST (ComponentObserver, APressOnAChildReachesTheElement)
{
    KETTRIMA_NEEDS_DISPLAY();
    TestElement element;
    juce::Label child;
    // The child covers the right half, so the press at (70,20) lands on the child and not on the
    // element.
    child.setBounds (50, 0, 50, 60);
    element.addAndMakeVisible (child);
    test::TestWindow window (element, 100, 60);
    SignalLog log (element._observer);

    window.press ({ 70, 20 });
    window.release ({ 70, 20 });
    const auto names = log.take();
    // Counts are checked instead of the full sequence; each signal must reach the element exactly
    // once.
    EXPECT_EQ (std::count (names.begin(), names.end(), "_on_mouse_down"), 1);
    EXPECT_EQ (std::count (names.begin(), names.end(), "_on_left_mouse_up"), 1);
}

TEST (ComponentObserver, EnterAndExitFlipTheHoverOnce)
{
    KETTRIMA_NEEDS_DISPLAY();
    juce::Component root;
    TestElement element;
    // The element spans x 20 to 60 and y 20 to 40, so (5,5) is outside and the next two points are
    // inside, which gives one entry.
    element.setBounds (20, 20, 40, 20);
    root.addAndMakeVisible (element);
    test::TestWindow window (root, 100, 60);
    SignalLog log (element._observer);

    window.move_to ({ 5, 5 });
    window.move_to ({ 30, 30 });
    window.move_to ({ 35, 32 });
    EXPECT_EQ (log.take(), (Names { "over true", "hover true" }));
    EXPECT_TRUE (element._observer._is_mouse_over.get());

    // Both points lie outside the element, and the two moves produce a single exit.
    window.move_to ({ 90, 50 });
    window.move_to ({ 95, 55 });
    EXPECT_EQ (log.take(), (Names { "over false", "hover false" }));
    EXPECT_FALSE (element._observer._is_mouse_over.get());
}

TEST (ComponentObserver, ComponentEventsBecomeSignals)
{
    // There is no window here; the component calls alone fire these signals.
    TestElement element, parent;
    std::vector<juce::String> seen;
    SignalLog log (element._observer);
    element._observer._on_visibility_changed.connect (&log, [&] (bool v) { seen.push_back (v ? "visible" : "hidden"); });
    element._observer._on_enablement_changed.connect (&log, [&] (bool e) { seen.push_back (e ? "enabled" : "disabled"); });
    element._observer._on_parent_changed.connect (&log, [&] (juce::Component* p) { seen.push_back (p == &parent ? "parent" : p == nullptr ? "no parent" : "other"); });

    // A new component starts invisible, so setVisible(true) counts as a change.
    element.setVisible (true);
    element.setEnabled (false);
    parent.addChildComponent (element);
    parent.removeChildComponent (&element);
    EXPECT_EQ (seen, (std::vector<juce::String> { "visible", "disabled", "parent", "no parent" }));
}
