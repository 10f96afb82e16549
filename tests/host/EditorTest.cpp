// The plug-in's editor in a window of the host, as a desktop host shows it: embedded
// in the host's window at its size and drawing its own layout there, following a
// resize at its aspect ratio, closed and opened again at the height it had, and the
// instance still plays afterwards. Closed while the mouse holds one of its controls,
// it leaves the host no edit begun and never ended.

#include "HostedPlugin.h"
#include "ScreenGrab.h"
#include "WindowMouse.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    /** Room right of the window's left edge: the editor grown by the resize test, and its frame. */
    static constexpr int right_margin = 1300;

    explicit HostWindow (juce::AudioProcessorEditor& editor)
        : juce::DocumentWindow ("Kettrima", juce::Colour (0xff000000 | background), 0, true)
    {
        setUsingNativeTitleBar (false);
        setContentNonOwned (&editor, true);
        // At the display's right side: the test windows of other test processes open at
        // its top left (scripts/test.sh gives the display room for both), and this test
        // reads its pixels back from the screen.
        const auto display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        const int right = display != nullptr ? display->totalArea.getRight() : 0;
        setTopLeftPosition (juce::jmax (40, right - right_margin), 40);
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

/** Closes the editor as hosts do: the processor hears of it before the editor goes. */
void close_editor (HostedPlugin& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor, std::unique_ptr<HostWindow>& window)
{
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

/** Counts, for every parameter, the edits the plug-in begins and ends with the host:
    the framework's hosting turns the plug-in's beginEdit and endEdit into the
    parameter's gesture. */
class HostEdits : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostEdits (juce::AudioProcessor& processor) : _params (processor.getParameters())
    {
        for (auto* p : _params)
            p->addListener (this);
    }

    ~HostEdits() override
    {
        for (auto* p : _params)
            p->removeListener (this);
    }

    int begins (const juce::AudioProcessorParameter& p) const { return count (_begins, p); }
    int ends (const juce::AudioProcessorParameter& p) const { return count (_ends, p); }

    /** The parameters with more edits begun than ended, by name, with both counts. */
    juce::String open_edits() const
    {
        juce::String open;
        for (const auto* p : _params)
            if (begins (*p) != ends (*p))
                open << p->getName (100) << " (begun " << begins (*p) << ", ended " << ends (*p) << ") ";
        return open;
    }

private:
    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int index, bool starting) override
    {
        const std::scoped_lock lock (_lock);
        ++(starting ? _begins : _ends)[index];
    }

    int count (const std::map<int, int>& counts, const juce::AudioProcessorParameter& p) const
    {
        const std::scoped_lock lock (_lock);
        const auto it = counts.find (p.getParameterIndex());
        return it == counts.end() ? 0 : it->second;
    }

    const juce::Array<juce::AudioProcessorParameter*>& _params;
    mutable std::mutex _lock;
    std::map<int, int> _begins, _ends;
};

/** The editor in a host window, drawn by the plug-in. */
struct ShownEditor
{
    explicit ShownEditor (HostedPlugin& p) : plugin (p), editor (p.instance->createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        window = std::make_unique<HostWindow> (*editor);
        Look look;
        drawn = run_message_loop_until ([&] { return drawn_by_plugin (editor->getScreenBounds(), look); }, 10000);
    }

    ~ShownEditor()
    {
        if (editor != nullptr)
            close();
    }

    void close() { close_editor (plugin, editor, window); }

    juce::Rectangle<int> screen() const { return editor->getScreenBounds(); }

    /** A mouse on the plug-in's window under a screen point, once that window is mapped:
        the pixels that tell the editor is drawn may also be those of another test's editor
        at the same place on the shared display. */
    std::unique_ptr<WindowMouse> mouse_at (juce::Point<int> p) const
    {
        const auto host_window = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();
        auto mouse = std::make_unique<WindowMouse> (host_window, p.x, p.y);
        run_message_loop_until ([&] {
            if (! mouse->found())
                mouse = std::make_unique<WindowMouse> (host_window, p.x, p.y);
            return mouse->found();
        }, 10000);
        return mouse;
    }

    HostedPlugin& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<HostWindow> window;
    bool drawn = false;
};

/** The central column of the main row: the wave display, its row of sliders and the layers. */
juce::Rectangle<int> central_column (juce::Rectangle<int> screen)
{
    const auto main_row = cell (screen, false, 0.7 + 0.01 + 0.3 + 0.08, 4.2, 5.51);
    return cell (main_row, true, 0.1, 4.5, 4.68);
}

/** The wave display's area: the top 6 of the central column's 13.36 rows. */
juce::Rectangle<int> wave_display_area (juce::Rectangle<int> screen)
{
    return cell (central_column (screen), false, 0.0, 6.0, 13.36);
}

/** Where a colour shows in a screen area: the middle of its pixels; none when fewer
    than `least` pixels have it. */
std::optional<juce::Point<int>> where_colour_shows (juce::Rectangle<int> area, std::uint32_t colour, int least = 4)
{
    const auto pixels = grab_screen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    int found = 0;
    juce::Point<int> sum;
    for (int i = 0; i < (int) pixels.size(); ++i)
        if (pixels[(size_t) i] == colour)
            ++found, sum += juce::Point<int> (i % area.getWidth(), i / area.getWidth());
    if (found < least)
        return std::nullopt;
    return area.getPosition() + sum / found;
}

/** A screen point on the zoom slider, second in the row of sliders below the wave
    display: the middle of its value bar, found by the bar's colour in its cell. */
std::optional<juce::Point<int>> zoom_slider_point (juce::Rectangle<int> screen)
{
    const auto zoom = cell (cell (central_column (screen), false, 6.13, 2.0, 13.36), true, 0.8, 0.8, 10.2);
    return where_colour_shows (zoom, named_colour ("shade2"));
}

/** The undo button, in the row below the top row. */
juce::Point<int> undo_button_point (juce::Rectangle<int> screen)
{
    const auto row = cell (cell (screen, false, 0.7 + 0.01, 0.3, 5.51), true, 0.0, 5.9, 9.7);
    return cell (row, true, 2.2, 0.6, 3.4).getCentre();
}

/** A screen point in the fade 1 grab at the top of the wave display, found by its
    colour: the middle of the grab's topmost row, in the first of its three bars. */
std::optional<juce::Point<int>> fade_1_grab_point (juce::Rectangle<int> screen)
{
    const auto band = wave_display_area (screen).expanded (0, 3);
    const auto pixels = grab_screen (band.getX(), band.getY(), band.getWidth(), band.getHeight() / 4);
    const auto colour = named_colour ("grab_1_clr");
    const int width = band.getWidth();
    for (int row = 0; row * width < (int) pixels.size(); ++row)
    {
        int found = 0, sum = 0;
        for (int x = 0; x < width; ++x)
            if (pixels[(size_t) (row * width + x)] == colour)
                ++found, sum += x;
        if (found >= 4)
            return band.getPosition() + juce::Point<int> (sum / found, row);
    }
    return std::nullopt;
}

/** The tests that read the display back take turns, also across the test processes
    that ctest runs side by side on one display: two editors opened at once at the same
    place would cover each other's pixels and windows. */
class ScreenTurn
{
public:
    ScreenTurn() { taken = _lock.enter (120000); }
    ~ScreenTurn()
    {
        if (taken)
            _lock.exit();
    }
    bool taken = false;

private:
    juce::InterProcessLock _lock { "kettrima_host_screen_turn" };
};
} // namespace

TEST (Editor, OpensAtItsSizeShowsItsLayoutKeepsItsAspectAndHeightAndTheInstancePlaysAfterwards)
{
    if (! has_display())
        GTEST_SKIP() << "no X display (DISPLAY is unset): editor test skipped";
    const ScreenTurn turn;
    ASSERT_TRUE (turn.taken) << "the display was busy with other editor tests for two minutes";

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

        close_editor (plugin, editor, window);
    }

    const auto note = plugin.play_note_until ((int) plugin.rate, sounds, 20000);
    EXPECT_TRUE (sounds (note)) << "the kick plays after the editor was open twice";
    EXPECT_GT (note.getMagnitude (0, 0, note.getNumSamples()), 0.01f);
}

TEST (Editor, ClosedWhileTheMouseHoldsASliderOrAFadeGrabItEndsEveryEditItBeganAndTheEditStaysAsOneUndoStep)
{
    if (! has_display())
        GTEST_SKIP() << "no X display (DISPLAY is unset): editor test skipped";
    const ScreenTurn turn;
    ASSERT_TRUE (turn.taken) << "the display was busy with other editor tests for two minutes";

    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    plugin.prepare (44100.0);

    using Finder = std::function<std::optional<juce::Point<int>> (juce::Rectangle<int>)>;
    struct Case
    {
        const char* what;
        Finder find;
        juce::Point<int> drag;
        juce::StringArray params; // the host's names of the parameters the drag holds; the first one moves
    };
    const Case cases[] = {
        { "zoom slider", zoom_slider_point, { 40, -10 }, { "Zoom" } },
        { "fade 1 grab", fade_1_grab_point, { 30, 150 }, { "F1_pos", "F2_pos", "F1_len" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HostEdits edits (*plugin.instance);
        std::vector<juce::AudioProcessorParameter*> params;
        std::vector<float> before, held;
        for (const auto& name : c.params)
        {
            params.push_back (plugin.find_parameter (name));
            ASSERT_NE (params.back(), nullptr) << name;
            before.push_back (params.back()->getValue());
        }

        std::optional<juce::Point<int>> at;
        {
            ShownEditor shown (plugin);
            ASSERT_TRUE (shown.drawn);
            at = c.find (shown.screen());
            ASSERT_TRUE (at.has_value()) << "the control is on the screen";
            auto mouse = shown.mouse_at (*at);
            ASSERT_TRUE (mouse->found()) << "a window of the plug-in under " << at->toString();

            const auto to = *at + c.drag;
            mouse->press (at->x, at->y);
            mouse->drag_to ((at->x + to.x) / 2, (at->y + to.y) / 2);
            mouse->drag_to (to.x, to.y);
            EXPECT_TRUE (run_message_loop_until ([&] { return params[0]->getValue() != before[0]; }, 5000)) << "the drag moves " << c.params[0];
            run_message_loop_for (200);
            for (size_t i = 0; i < params.size(); ++i)
            {
                EXPECT_EQ (edits.begins (*params[i]), 1) << c.params[(int) i];
                EXPECT_EQ (edits.ends (*params[i]), 0) << c.params[(int) i] << ": held while the button is down";
                held.push_back (params[i]->getValue());
            }

            // The host closes the editor while the button is still down.
            shown.close();
        }

        EXPECT_EQ (edits.open_edits(), juce::String()) << "every edit the plug-in began with the host has ended";
        for (size_t i = 0; i < params.size(); ++i)
        {
            EXPECT_EQ (edits.begins (*params[i]), 1) << c.params[(int) i];
            EXPECT_EQ (edits.ends (*params[i]), 1) << c.params[(int) i];
            EXPECT_EQ (params[i]->getValue(), held[i]) << c.params[(int) i] << ": the edit up to the close stays";
        }

        // The button's release comes later, to the editor opened again (the plug-in's
        // framework, which took the press, still counts the button as down): it ends
        // nothing and changes nothing. Then one click on the undo button takes the whole
        // drag back.
        {
            ShownEditor shown (plugin);
            ASSERT_TRUE (shown.drawn);
            const auto undo = undo_button_point (shown.screen());
            auto mouse = shown.mouse_at (undo);
            ASSERT_TRUE (mouse->found()) << "a window of the plug-in under " << undo.toString();

            const auto end = *at + c.drag;
            mouse->drag_to (end.x, end.y);
            mouse->drag_to (end.x + 10, end.y + 10);
            mouse->release (end.x + 10, end.y + 10);
            run_message_loop_for (300);
            EXPECT_EQ (edits.open_edits(), juce::String());
            for (size_t i = 0; i < params.size(); ++i)
            {
                EXPECT_EQ (edits.ends (*params[i]), 1) << c.params[(int) i];
                EXPECT_EQ (params[i]->getValue(), held[i]) << c.params[(int) i] << ": a late release changes nothing";
            }

            mouse->press (undo.x, undo.y);
            mouse->release (undo.x, undo.y);
            const auto all_back = [&] {
                for (size_t i = 0; i < params.size(); ++i)
                    if (std::abs (params[i]->getValue() - before[i]) > 1.0e-6f)
                        return false;
                return true;
            };
            EXPECT_TRUE (run_message_loop_until (all_back, 5000));
            for (size_t i = 0; i < params.size(); ++i)
                EXPECT_NEAR (params[i]->getValue(), before[i], 1.0e-6f) << c.params[(int) i] << ", undone";
        }
        EXPECT_EQ (edits.open_edits(), juce::String());
    }
}
} // namespace ormo::test
