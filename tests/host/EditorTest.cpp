// The plug-in's editor in a window of the host, as a desktop host shows it: embedded
// in the host's window at its size and drawing its own layout there, following a
// resize at its aspect ratio, closed and opened again at the height it had, and the
// instance still plays afterwards.

#include "HostedPlugin.h"
#include "ScreenGrab.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#ifndef KETTRIMA_NAMED_COLOURS_FILE
 #error "KETTRIMA_NAMED_COLOURS_FILE must come from the build"
#endif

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

/** A colour of the plug-in's colour text as 0xRRGGBB (its lines read "name = 0xAARRGGBB"). */
std::uint32_t named_colour (const juce::String& name)
{
    for (const auto& line : juce::StringArray::fromLines (juce::File (KETTRIMA_NAMED_COLOURS_FILE).loadFileAsString()))
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() == name)
            return (std::uint32_t) line.fromFirstOccurrenceOf ("0x", false, false).substring (2, 8).getHexValue32();
    ADD_FAILURE() << "no colour " << name;
    return 0;
}

/** The area of the editor that a cell of a weighted row or column takes: the share of
    the cells before it to its own end, of the whole weight. */
juce::Rectangle<int> cell (juce::Rectangle<int> area, bool row, double before, double weight, double total)
{
    if (row)
        return area.withX (area.getX() + (int) (area.getWidth() * before / total)).withWidth ((int) (area.getWidth() * weight / total));
    return area.withY (area.getY() + (int) (area.getHeight() * before / total)).withHeight ((int) (area.getHeight() * weight / total));
}

/** Whether the screen shows the colour on nearly all of the area's inner part. */
bool screen_shows (juce::Rectangle<int> area, std::uint32_t colour, double& share)
{
    const auto inner = area.reduced (area.getWidth() / 4, area.getHeight() / 4);
    const auto pixels = grab_screen (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight());
    int hits = 0;
    for (auto p : pixels)
        hits += p == colour ? 1 : 0;
    share = pixels.empty() ? 0.0 : (double) hits / (double) pixels.size();
    return share > 0.95;
}
} // namespace

TEST (Editor, OpensAtItsSizeShowsItsLayoutKeepsItsAspectAndHeightAndTheInstancePlaysAfterwards)
{
    if (! has_display())
        GTEST_SKIP() << "no X display (DISPLAY is unset): editor test skipped";

    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    plugin.prepare (44100.0);
    ASSERT_TRUE (plugin.instance->hasEditor());

    const auto panel = named_colour ("panel_back_clr");
    const auto top_row = named_colour ("shade1");
    int expected_height = 800;

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (plugin.instance->getActiveEditor(), editor.get());
        auto window = std::make_unique<HostWindow> (*editor);

        // Fresh settings: 800 pixels high at first, the aspect ratio of the layout; a
        // second opening keeps the height the window had last.
        const auto size = editor->getLocalBounds();
        EXPECT_EQ (size.getHeight(), expected_height);
        EXPECT_EQ (size.getWidth(), (int) (1.4f * (float) expected_height));
        EXPECT_TRUE (editor->isShowing());

        Look look;
        EXPECT_TRUE (run_message_loop_until ([&] { return drawn_by_plugin (editor->getScreenBounds(), look); }, 10000))
            << "main colour 0x" << juce::String::toHexString ((int) look.colour) << " on " << look.share * 100 << "% of the area";
        const auto centre = editor->getScreenBounds().getCentre();
        EXPECT_TRUE (embedded_window_at ((unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle(), centre.x, centre.y))
            << "the pixels come from a window of the plug-in inside the host's window";

        // The layout's colours where it puts them: the empty start of the top row in
        // the row's colour, the empty start of the main row on the panel's background.
        const auto screen = editor->getScreenBounds();
        const auto top = cell (cell (screen, false, 0.0, 0.7, 5.51), true, 0.0, 0.2, 16.65);
        const auto main_left = cell (cell (screen, false, 0.7 + 0.01 + 0.3 + 0.08, 4.2, 5.51), true, 0.0, 0.1, 4.68);
        double share = 0.0;
        EXPECT_TRUE (run_message_loop_until ([&] { return screen_shows (top, top_row, share); }, 5000))
            << "top row 0x" << juce::String::toHexString ((int) top_row) << " on " << share * 100 << "% of " << top.toString();
        EXPECT_TRUE (screen_shows (main_left, panel, share))
            << "panel 0x" << juce::String::toHexString ((int) panel) << " on " << share * 100 << "% of " << main_left.toString();
        std::printf ("editor %d x %d, main colour 0x%06x read back from the screen\n", size.getWidth(), size.getHeight(),
                     (unsigned) look.colour);

        // The host grows its window; the plug-in's view keeps its aspect ratio and
        // draws the new room.
        window->setContentComponentSize (size.getWidth() + 40, size.getHeight() + 30);
        EXPECT_TRUE (run_message_loop_until ([&] {
            const auto now = editor->getScreenBounds();
            Look right, bottom;
            return editor->getHeight() > size.getHeight()
                   && drawn_by_plugin (now.withLeft (now.getX() + size.getWidth()), right)
                   && drawn_by_plugin (now.withTop (now.getY() + size.getHeight()), bottom);
        }, 10000)) << "editor now " << editor->getWidth() << " x " << editor->getHeight();
        // Either side may be the rounded one.
        EXPECT_NEAR (editor->getWidth(), 1.4 * editor->getHeight(), 1.5) << editor->getWidth() << " x " << editor->getHeight();
        std::printf ("resized to %d x %d\n", editor->getWidth(), editor->getHeight());
        expected_height = editor->getHeight();

        // Closing as hosts do: the processor hears of it before the editor goes.
        plugin.instance->editorBeingDeleted (editor.get());
        EXPECT_EQ (plugin.instance->getActiveEditor(), nullptr);
        window.reset();

        // The framework's embedding answers the plug-in window's ConfigureNotify with a
        // message holding a plain pointer to itself. Out of the host's window the plug-in
        // no longer resizes, so such messages stop: once the loop has run them all (a
        // message posted last runs after them), the editor can go without one running on
        // a deleted object.
        run_message_loop_for (200);
        bool earlier_messages_ran = false;
        juce::MessageManager::callAsync ([&earlier_messages_ran] { earlier_messages_ran = true; });
        EXPECT_TRUE (run_message_loop_until ([&] { return earlier_messages_ran; }, 5000));
        editor.reset();
        run_message_loop_for (2 * HostedPlugin::render_tick_ms);
    }

    const auto note = plugin.play_note_until ((int) plugin.rate, sounds, 20000);
    EXPECT_TRUE (sounds (note)) << "the kick plays after the editor was open twice";
    EXPECT_GT (note.getMagnitude (0, 0, note.getNumSamples()), 0.01f);
}
} // namespace ormo::test
