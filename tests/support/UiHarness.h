#pragma once

// Editor tests: real components painted into images and driven by real mouse events.
//
//   test::ScopedDefaultFont font;             // the embedded face: same glyphs everywhere
//   auto image = test::snapshot (component);  // paints the component and its children
//   test::write_png (image, "frames_block");  // look at it: build/test/test-pictures/frames_block.png
//   EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffd3d3d3));
//
//   KETTRIMA_NEEDS_DISPLAY();                 // window tests: skips only when DISPLAY is unset
//   test::TestWindow window (component, 200, 100);  // on screen at (0, 0) of a window
//   window.press ({ 10, 10 }, juce::ModifierKeys::rightButtonModifier);
//   window.drag_to ({ 30, 10 });
//   window.release ({ 30, 10 });
//
// Mouse positions are in the window, which shows the component at its top left.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo::test
{
/** Whether an X display is there for windows. */
bool has_display();

/** The component and its children painted into a new image (no window needed). */
juce::Image snapshot (juce::Component& component);

/** Writes the image as <name>.png into the build tree's test-pictures folder,
    which outlives the test run's temporary folder; returns the file. */
juce::File write_png (const juce::Image& image, const juce::String& name);

/** Makes the embedded font the default sans-serif face while it lives. */
class ScopedDefaultFont
{
public:
    ScopedDefaultFont();
    ~ScopedDefaultFont();

    juce::Typeface::Ptr typeface;
};

/** Shows a component in a window of its own and drives it with the mouse through
    the window's peer, as the platform does (ModifierKeys::currentModifiers included).
    The component stays owned by the caller and may be deleted while shown. */
class TestWindow
{
public:
    TestWindow (juce::Component& content, int width, int height);
    ~TestWindow();

    juce::ComponentPeer& peer();

    /** Moves there, then presses the buttons given (the left one by default). */
    void press (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void drag_to (juce::Point<float> position);
    void release (juce::Point<float> position);
    void move_to (juce::Point<float> position);
    void click (juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);

private:
    void _send (juce::Point<float> position, juce::ModifierKeys mods);

    /** Opaque, so it paints its whole area. */
    struct Root : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    Root _root;
    juce::ModifierKeys _buttons;
};
} // namespace ormo::test

#define KETTRIMA_NEEDS_DISPLAY()                                    \
    if (! ::ormo::test::has_display())                              \
    GTEST_SKIP() << "no X display (DISPLAY is unset): window test skipped"
