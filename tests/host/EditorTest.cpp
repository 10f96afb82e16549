// The plug-in's editor in a window of the host, as a desktop host shows it: embedded
// in the host's window and drawing its own pixels there, following a resize, closed
// and opened again, and the instance still plays afterwards.

#include "HostedPlugin.h"
#include "ScreenGrab.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace ormo::test
{
namespace
{
bool has_display()
{
    const char* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != 0;
}

/** The host's window around the editor. It and the hosting's frame have colours of
    their own, so that pixels of any other colour inside the editor's area are the
    plug-in's. */
class HostWindow : public juce::DocumentWindow
{
public:
    static constexpr std::uint32_t background = 0xff00ff;
    static constexpr std::uint32_t hosting_frame = 0x000000; // the framework's hosting fills black

    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Kettrima", juce::Colour (0xff000000 | background), 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (40, 40);
        setVisible (true);
    }

    void closeButtonPressed() override {}
};

struct Look
{
    std::uint32_t colour = 0;
    double share = 0.0;
};

/** The colour most pixels of a screen area have, and its share of the area. */
Look dominant_colour (juce::Rectangle<int> area)
{
    const auto pixels = grab_screen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    if (pixels.empty())
        return {};
    std::map<std::uint32_t, int> counts;
    for (auto p : pixels)
        ++counts[p];
    Look look;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most)
            most = n, look.colour = colour;
    look.share = (double) most / (double) pixels.size();
    return look;
}

/** Whether the plug-in has drawn the area: its main colour is none of the host's. */
bool drawn_by_plugin (juce::Rectangle<int> area, Look& look)
{
    look = dominant_colour (area);
    return look.share > 0.3 && look.colour != HostWindow::background && look.colour != HostWindow::hosting_frame;
}

bool sounds (const juce::AudioBuffer<float>& out)
{
    return last_non_zero (out, 0) >= 0;
}
} // namespace

TEST (Editor, OpensEmbeddedTwiceFollowsAResizeAndTheInstancePlaysAfterwards)
{
    if (! has_display())
        GTEST_SKIP() << "no X display (DISPLAY is unset): editor test skipped";

    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    plugin.prepare (44100.0);
    ASSERT_TRUE (plugin.instance->hasEditor());

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin.instance->getActiveEditor(), editor.get());
        auto window = std::make_unique<HostWindow> (*editor);

        // The plug-in's view reports its size when it is attached.
        const auto size = editor->getLocalBounds();
        EXPECT_GT (size.getWidth(), 100);
        EXPECT_GT (size.getHeight(), 100);
        EXPECT_TRUE (editor->isShowing());

        Look look;
        EXPECT_TRUE (run_message_loop_until ([&] { return drawn_by_plugin (editor->getScreenBounds(), look); }, 10000))
            << "main colour 0x" << juce::String::toHexString ((int) look.colour) << " on " << look.share * 100 << "% of the area";
        const auto centre = editor->getScreenBounds().getCentre();
        EXPECT_TRUE (embedded_window_at ((unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle(), centre.x, centre.y))
            << "the pixels come from a window of the plug-in inside the host's window";
        std::printf ("editor %d x %d, main colour 0x%06x read back from the screen\n", size.getWidth(), size.getHeight(),
                     (unsigned) look.colour);

        // The host grows the window; the plug-in's view follows and draws the new room.
        const auto grown = size.withSizeKeepingCentre (size.getWidth() + 40, size.getHeight() + 30).withZeroOrigin();
        window->setContentComponentSize (grown.getWidth(), grown.getHeight());
        EXPECT_TRUE (run_message_loop_until ([&] {
            const auto screen = editor->getScreenBounds();
            Look right, bottom;
            return editor->getLocalBounds() == grown
                   && drawn_by_plugin (screen.withLeft (screen.getX() + size.getWidth()), right)
                   && drawn_by_plugin (screen.withTop (screen.getY() + size.getHeight()), bottom);
        }, 10000)) << "editor now " << editor->getWidth() << " x " << editor->getHeight();
        std::printf ("resized to %d x %d\n", editor->getWidth(), editor->getHeight());

        // Closing as hosts do: the processor hears of it before the editor goes.
        plugin.instance->editorBeingDeleted (editor.get());
        EXPECT_EQ (plugin.instance->getActiveEditor(), nullptr);
        window.reset();
        editor.reset();
        run_message_loop_for (2 * HostedPlugin::render_tick_ms);
    }

    const auto note = plugin.play_note_until ((int) plugin.rate, sounds, 20000);
    EXPECT_TRUE (sounds (note)) << "the kick plays after the editor was open twice";
    EXPECT_GT (note.getMagnitude (0, 0, note.getNumSamples()), 0.01f);
}
} // namespace ormo::test
