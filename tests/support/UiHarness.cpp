/*
 * Helpers for editor tests: a display check, off-screen snapshots saved as PNG, a scoped default
 * font, and a window driven by mouse events sent through its peer. The window keeps the held
 * buttons in _buttons, so moves and drags carry them until a release clears them. Every event goes
 * through _send, which sets the global current modifiers before the peer handles it. The
 * destructor leaves the mouse released and outside the window before it takes the window off the
 * desktop, so later windows start without a held button.
 */
#include "support/UiHarness.h"

#include "ui/EmbeddedResources.h"

#include <cstdlib>

namespace ormo::test
{
bool has_display()
{
    const char* display = std::getenv ("DISPLAY");
    // An empty DISPLAY counts as none.
    return display != nullptr && *display != 0;
}

juce::Image snapshot (juce::Component& component)
{
    // Scale 1 makes one image pixel per component pixel; the image is clipped to the component's
    // bounds.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::File write_png (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (KETTRIMA_TEST_PICTURES_DIR);
    folder.createDirectory();
    auto file = folder.getChildFile (name + ".png");
    // A file output stream appends to an existing file, so the old picture is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const bool written = stream.openedOk() && png.writeImageToStream (image, stream);
    // A failed write marks the test failed, but the file is still returned.
    EXPECT_TRUE (written) << file.getFullPathName();
    return file;
}

ScopedDefaultFont::ScopedDefaultFont() : typeface (EmbeddedResources::create_default_typeface())
{
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
}

ScopedDefaultFont::~ScopedDefaultFont()
{
    // Null gives the look-and-feel back its own default face.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (nullptr);
}

TestWindow::TestWindow (juce::Component& content, int width, int height)
{
    _root.setOpaque (true);
    _root.setBounds (0, 0, width, height);
    content.setBounds (0, 0, width, height);
    _root.addAndMakeVisible (content);
    // Only a component on the desktop has the peer that peer() and _send need.
    _root.addToDesktop (0);
    _root.setVisible (true);
}

TestWindow::~TestWindow()
{
    // Leaves the mouse released and outside, so the next window starts clean.
    if (_root.getPeer() != nullptr)
    {
        // (-50, -50) lies outside the window; one event with no buttons releases any held button
        // and moves the mouse out.
        _buttons = {};
        _send ({ -50.0f, -50.0f }, {});
    }
    // Also reset when there was no peer to send through.
    juce::ModifierKeys::currentModifiers = {};
    _root.removeFromDesktop();
}

juce::ComponentPeer& TestWindow::peer()
{
    auto* p = _root.getPeer();
    // There is no peer once the window has left the desktop.
    jassert (p != nullptr);
    return *p;
}

void TestWindow::press (juce::Point<float> position, juce::ModifierKeys buttons)
{
    // The framework presses on the component under the last known position.
    move_to (position);
    // Keyboard modifiers given with the buttons are dropped; only mouse buttons are kept.
    _buttons = buttons.withOnlyMouseButtons();
    _send (position, _buttons);
}

void TestWindow::drag_to (juce::Point<float> position)
{
    _send (position, _buttons);
}

void TestWindow::release (juce::Point<float> position)
{
    _buttons = {};
    _send (position, {});
}

void TestWindow::move_to (juce::Point<float> position)
{
    _send (position, _buttons);
}

void TestWindow::click (juce::Point<float> position, juce::ModifierKeys buttons)
{
    press (position, buttons);
    release (position);
}

void TestWindow::_send (juce::Point<float> position, juce::ModifierKeys mods)
{
    // The platform sets the current modifiers before it hands an event over;
    // code that reads them during the event sees these.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (mods.getRawFlags());
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                             position,
                             juce::ModifierKeys::currentModifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::Time::currentTimeMillis());
}
} // namespace ormo::test
