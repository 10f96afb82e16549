// The tempo label dragged in a real window, the SYNC and PLAY toggles, and auto zoom
// on kicks of known length and rate.

#include "KickEditorFixture.h"

#include "editor/WaveDisplay.h"
#include "engine/Playhead.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"

namespace ormo::test
{
namespace
{
// Shows the editor in a real TestWindow. Without a display SetUp leaves the window null, so each
// test begins with KETTRIMA_NEEDS_DISPLAY.
struct TempoOnScreen : KickEditorFixture
{
    void SetUp() override
    {
        KickEditorFixture::SetUp();
        if (HasFatalFailure() || ! has_display())
            return;
        window = std::make_unique<TestWindow> (*editor, editor->getWidth(), editor->getHeight());
    }

    void TearDown() override
    {
        // The window shows the editor, so it is closed before the fixture tears the editor down.
        window.reset();
        KickEditorFixture::TearDown();
    }

    juce::Point<float> centre_of (const juce::String& id)
    {
        auto* c = get<juce::Component> (id);
        // Maps the component's centre into the editor's coordinates, which the window's press and
        // drag calls use.
        return editor->getLocalArea (c, c->getLocalBounds()).getCentre().toFloat();
    }

    Playhead& playhead() { return *processor->playhead; }

    std::unique_ptr<TestWindow> window;
};

struct AutoZoom : KickEditorFixture
{
    FloatValue& zoom() { return *model().param_registry->get_param ("wd_zoom")->float_value; }
    OrmoUndoManager& undo() { return *processor->undo_manager; }

    /** Publishes a kick as the render does: `audible` samples of 0.5, then silence. */
    void publish_kick (double rate, int audible, int length)
    {
        // Builds `length` zeros and then sets the first `audible` to 0.5; set_next makes this the
        // newest kick, as a finished render would.
        auto kick = std::make_shared<RenderedKick>();
        kick->sample_rate = rate;
        kick->samples.insertMultiple (0, 0.0f, length);
        for (int i = 0; i < audible; ++i)
            kick->samples.set (i, 0.5f);
        model().synth->rendered_kick.set_next (kick);
    }
};
} // namespace

TEST_F (TempoOnScreen, DraggingTheTempoLabelCountsFromThePress)
{
    KETTRIMA_NEEDS_DISPLAY();
    ASSERT_EQ (editor->getHeight(), 800);
    auto* sync = get<TextToggleButton> ("tempo_sync");
    ASSERT_NE (sync, nullptr);
    const auto press_at = centre_of ("bpm_value");

    const struct
    {
        const char* what;
        std::vector<float> drags; // vertical offsets from the press, in order
        double expected;
    } cases[] = {
        { "50 up", { -50 }, 145 },
        { "100 down", { 100 }, 70 },
        { "3 up: 121.5 cut", { -3 }, 121 },
        { "3 down: 118.5 cut", { 3 }, 118 },
        { "far up is held", { -5000 }, 999 },
        { "far down is held", { 5000 }, 20 },
        { "back from far up", { -5000, -50 }, 145 },
        { "in steps, from the press each time", { -10, -20, -30, -50 }, 145 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Tempo and SYNC are reset for each case, because every press turns SYNC off.
        playhead().bpm.store (120.0);
        playhead().sync_to_host.store (true);
        sync->setToggleState (true, juce::sendNotification);

        window->press (press_at);
        EXPECT_FALSE (playhead().sync_to_host.load()) << "a press alone turns SYNC off";
        EXPECT_FALSE (sync->getToggleState());
        EXPECT_EQ (playhead().bpm.load(), 120.0) << "a press alone keeps the tempo";
        for (const auto dy : c.drags)
            window->drag_to (press_at + juce::Point<float> (0.0f, dy));
        EXPECT_EQ (playhead().bpm.load(), c.expected);
        window->release (press_at + juce::Point<float> (0.0f, c.drags.back()));
        // A tempo_start_bpm of -1 shows that no tempo drag is in progress after the release.
        EXPECT_EQ (editor->tempo_start_bpm, -1.0);
    }

    // A fractional host tempo is cut by the first move.
    playhead().bpm.store (123.7);
    window->press (press_at);
    window->drag_to (press_at + juce::Point<float> (0.0f, 1.0f));
    EXPECT_EQ (playhead().bpm.load(), 123.0);
    window->release (press_at);
}

TEST_F (TempoOnScreen, SyncAndPlayWriteTheirFlagsAndStartFromThem)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto* sync = get<TextToggleButton> ("tempo_sync");
    auto* play = get<TextToggleButton> ("auto_play");
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (play, nullptr);
    EXPECT_TRUE (sync->getToggleState());
    EXPECT_FALSE (play->getToggleState());

    window->click (centre_of ("auto_play"));
    // Each click flips a flag on the instance, auto_play_on or sync_to_host, not only the button's
    // own state.
    EXPECT_TRUE (model().auto_play_on.load());
    window->click (centre_of ("tempo_sync"));
    EXPECT_FALSE (playhead().sync_to_host.load());
    window->click (centre_of ("tempo_sync"));
    EXPECT_TRUE (playhead().sync_to_host.load());
    window->click (centre_of ("auto_play"));
    EXPECT_FALSE (model().auto_play_on.load());

    // A new editor starts from the flags, which belong to the instance.
    playhead().sync_to_host.store (false);
    model().auto_play_on.store (true);
    // The window is closed before the editor is reopened, and the new editor reads the stored
    // flags for its toggles.
    window.reset();
    open_editor();
    EXPECT_FALSE (get<TextToggleButton> ("tempo_sync")->getToggleState());
    EXPECT_TRUE (get<TextToggleButton> ("auto_play")->getToggleState());
    EXPECT_FALSE (playhead().sync_to_host.load());
    EXPECT_TRUE (model().auto_play_on.load());
}

TEST_F (AutoZoom, FitsTheWindowToTheAudibleKickAsOneUndoStep)
{
    const struct
    {
        const char* what;
        double rate;
        int audible;
        int length;
        float expected_zoom;
    } cases[] = {
        { "one second at 48 kHz: 49000 / 48000 s", 48000.0, 48000, 60000, 10.01f - 49000.0f / 48000.0f },
        { "longer than the widest window", 48000.0, 500000, 528000, 0.01f },
        { "100 samples at 192 kHz: below the narrowest window", 192000.0, 100, 1000, 10.0f },
        { "the kick's own rate", 96000.0, 48000, 60000, 10.01f - 49000.0f / 96000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The zoom is set without an undo step, so the count taken next is the baseline for
        // exactly one added step.
        zoom().set_value_01_wo_um (0.5f);
        const auto steps = undo().getUndoDescriptions().size();
        publish_kick (c.rate, c.audible, c.length);
        // Emitting the auto_zoom button's mouse-down signal directly runs the zoom without a
        // window or display.
        get<Layoutable> ("auto_zoom")->_observer._on_mouse_down.emit();
        EXPECT_NEAR (zoom().get_ranged_value(), c.expected_zoom, 1.0e-3f);
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps + 1);
        EXPECT_EQ (undo().getUndoDescription(), "Auto Zoom");
    }
    // Checks the arithmetic of the first case's worked number.
    EXPECT_NEAR (10.01f - 49000.0f / 48000.0f, 8.989f, 1.0e-3f);

    // Undo takes it back; the ruler's double-click asks for the same.
    undo().undo();
    EXPECT_NEAR (zoom().get_value_01(), 0.5f, 1.0e-5f);
    publish_kick (48000.0, 48000, 60000);
    get<WaveDisplay> ("wave_display")->on_auto_zoom_requested();
    EXPECT_NEAR (zoom().get_ranged_value(), 10.01f - 49000.0f / 48000.0f, 1.0e-3f);
}

TEST_F (AutoZoom, SilentKicksAndKicksWithoutARateChangeNothing)
{
    zoom().set_value_01_wo_um (0.25f);
    const auto steps = undo().getUndoDescriptions().size();
    const struct
    {
        const char* what;
        double rate;
        int audible;
    } cases[] = {
        { "silent", 48000.0, 0 },
        { "no rate yet", -1.0, 1000 },
        { "a rate of zero", 0.0, 1000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        publish_kick (c.rate, c.audible, 2000);
        editor->on_auto_zoom_clicked();
        EXPECT_EQ (zoom().get_value_01(), 0.25f);
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps);
    }

    // A tail below 1e-20 counts as silence.
    publish_kick (48000.0, 0, 2000);
    // Copies the newest kick and puts 1e-21 in its last sample; this is still below the silence
    // threshold, so no step is added.
    auto kick = std::make_shared<RenderedKick> (*model().synth->get_newest_kick());
    kick->samples.set (1999, 1.0e-21f);
    model().synth->rendered_kick.set_next (kick);
    editor->on_auto_zoom_clicked();
    EXPECT_EQ (undo().getUndoDescriptions().size(), steps);
}
} // namespace ormo::test
