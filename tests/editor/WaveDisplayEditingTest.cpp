/*
 * Drives the wave display in a real window. It covers the three fade grabs, ruler zoom and skew
 * drags and double-clicks, adding, removing and moving curve points, and file drag-and-drop. Most
 * tests set parameters, clear the undo history, move the mouse through TestWindow, then check
 * ranged values, the undo description, and that one undo restores the start. drag always presses,
 * moves to the midpoint and then the end, and releases. time_at_pixel rounds to a whole pixel,
 * because the expected times are taken at whole pixels. set_fades sets all six fade parameters and
 * clears the history so that later undo counts start from there.
 */
#include "editor/WaveDisplayFixture.h"
#include "widgets/WidgetTestSupport.h"

#include <thread>
#include <vector>

namespace ormo::test
{
namespace
{
struct WaveDisplayEditing : WaveDisplayFixture
{
    std::unique_ptr<TestWindow> window;

    void SetUp() override
    {
        // The test is skipped before any window is made, so nothing below runs without an X
        // display.
        if (! has_display())
            GTEST_SKIP() << "no X display (DISPLAY is unset): window test skipped";
        window = std::make_unique<TestWindow> (*editor, width, height);
        display->update_path();
    }

    void TearDown() override { window.reset(); }

    OrmoUndoManager& undo() { return *model.undo_manager; }

    /** The time that a drag to this x gives: the axis at the whole pixel. */
    double time_at_pixel (float x) const { return axis().time_at (std::round (x)); }

    // The midpoint move gives the display a motion between the press and the final position, as a
    // real drag would.
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        window->press (from);
        window->drag_to ((from + to) / 2.0f);
        window->drag_to (to);
        window->release (to);
    }

    // The second click falls inside the double-click time at the same spot, so it arrives as a
    // double-click.
    void double_click (juce::Point<float> at)
    {
        window->click (at);
        window->click (at);
    }

    /** Lets the double-click time pass, so the next click near the last one starts afresh. */
    static void wait_out_double_click() { run_message_loop_for (juce::MouseEvent::getDoubleClickTimeout() + 50); }

    /** Paints the display now, which records the curve value that editing starts from. */
    void paint() { snapshot (*display); }

    /** The tree's points as (t, v) in child order. */
    std::vector<std::pair<double, double>> points (const VornCurve& c) const
    {
        // Child order is the tree's insertion order, not time order;
        // OverlappingPointsPickTheEarliestChild depends on this.
        std::vector<std::pair<double, double>> out;
        for (const auto& p : c.value_tree)
            out.emplace_back ((double) p.getProperty (VornCurve::VORN_CURVE_TIME_ID), (double) p.getProperty (VornCurve::VORN_CURVE_VALUE_ID));
        return out;
    }

    // Maps a time and a shown curve value to window coordinates, using the display's own axis and
    // value mapping.
    juce::Point<float> on_screen (double t, float value) const { return { axis().x_of (t), display->y_of_value (value) }; }

    void set_fades (float f1, float l1, float f2, float l2, float out, float out_length)
    {
        set_ranged ("fade_1_center", f1);
        set_ranged ("fade_1_length", l1);
        set_ranged ("fade_2_center", f2);
        set_ranged ("fade_2_length", l2);
        set_ranged ("fade_out_center", out);
        set_ranged ("fade_out_length", out_length);
        // Clearing the history means the first undo in a test can only reach back to this state.
        undo().clearUndoHistory();
    }
};

// This order is the index order of the Fades arrays below.
const juce::StringArray fade_ids { "fade_1_center", "fade_1_length", "fade_2_center", "fade_2_length", "fade_out_center", "fade_out_length" };
} // namespace

TEST_F (WaveDisplayEditing, AFadeOneDragIsOneUndoStepThatRestoresAllThreeParameters)
{
    set_fades (0.05f, 0.02f, 0.25f, 0.2f, 0.5f, 0.2f);
    // Fade 2's centre is stored relative to fade 1: 0.05 + 0.25 gives 0.3 absolute. Moving fade 1
    // to c must set fade 2 to 0.3 - c, so fade 2 stays at 0.3.
    const double absolute_2 = synth.fade_converter->get_fade_2_absolute_center();
    const auto from = grab_centre (0);
    const juce::Point<float> to (axis().x_of (0.1), from.y + height / 2.0f);
    drag (from, to);

    const double c = time_at_pixel (to.x);
    EXPECT_NEAR (ranged ("fade_1_center"), c, 1.0e-4);
    EXPECT_NEAR (ranged ("fade_2_center"), 0.3 - c, 1.0e-4) << "fade 2 keeps its place";
    EXPECT_NEAR (synth.fade_converter->get_fade_2_absolute_center(), absolute_2, 1.0e-4);
    // Half the height down adds one second to the length: 0.02 + 1 = 1.02. drag_mode returns to -1
    // once the button is up.
    EXPECT_NEAR (ranged ("fade_1_length"), 1.02, 1.0e-4) << "half the height down adds a second";
    EXPECT_EQ (display->drag_mode, -1);

    EXPECT_EQ (undo().getUndoDescription(), "fade_1");
    // A single undo restores all three parameters and leaves nothing else to undo.
    ASSERT_TRUE (undo().undo());
    EXPECT_NEAR (ranged ("fade_1_center"), 0.05, 1.0e-5);
    EXPECT_NEAR (ranged ("fade_2_center"), 0.25, 1.0e-5);
    EXPECT_NEAR (ranged ("fade_1_length"), 0.02, 1.0e-5);
    EXPECT_FALSE (undo().canUndo()) << "the whole drag was one step";
}

TEST_F (WaveDisplayEditing, AFadeOneDragMovesBothCentresAsOneChangeForTheRender)
{
    set_fades (0.05f, 0.02f, 0.25f, 0.2f, 0.5f, 0.2f);
    const float absolute_2 = synth.fade_converter->get_fade_2_absolute_center();

    // Whenever a centre changes, a thread reads the pair as the offline render does, under
    // the state lock, if it can have it now: it never finds fade 2 moved.
    Receiver listener;
    std::vector<float> seen;
    int changes = 0;
    // Runs on each change of either centre. Two parameters change in each of the two drags, which
    // is why at least 4 calls are expected.
    auto read_as_the_render = [&] (float) {
        ++changes;
        std::thread render ([&] {
            // try_lock, not lock, because this callback joins the thread: a blocking lock would
            // wait forever if the calling thread held the state lock. If the lock is free, fade 2
            // must read unmoved.
            if (! model.state_lock->try_lock())
                return;
            seen.push_back (synth.fade_converter->get_fade_2_absolute_center());
            model.state_lock->unlock();
        });
        render.join();
    };
    for (const auto* id : { "fade_1_center", "fade_2_center" })
        model.param_registry->get_param (id)->float_value->_on_value01_changed.connect (&listener, read_as_the_render);

    const auto from = grab_centre (0);
    drag (from, { axis().x_of (0.12), from.y });
    const juce::Point<float> back { axis().x_of (0.02), from.y };
    drag (grab_centre (0), back);

    EXPECT_GE (changes, 4) << "both centres changed in each drag";
    for (const float absolute : seen)
        EXPECT_NEAR (absolute, absolute_2, 1.0e-4f) << "the render read fade 1 moved without fade 2";
    EXPECT_NEAR (synth.fade_converter->get_fade_2_absolute_center(), absolute_2, 1.0e-4f);
    EXPECT_NEAR (ranged ("fade_1_center"), time_at_pixel (back.x), 1.0e-4) << "the drags moved fade 1";
}

TEST_F (WaveDisplayEditing, GrabDragsStopAtTheirNeighboursAndAtZero)
{
    using Fades = std::array<double, 6>; // in the order of fade_ids
    // The gap enters only the fade 2 cases: dragged to time t, fade 2's relative centre becomes t
    // less fade 1's 0.05 and less this gap.
    const double gap = VornSynth::fade_min_gap;
    struct Case
    {
        const char* what;
        int grab;
        std::function<float()> to_x;
        float dy_share;
        const char* transaction;
        std::function<Fades (double t)> expected; // t: the time under the mouse at the end
    };
    // x_of returns a function, so the axis is queried only when the case runs, after set_fades;
    // pixel gives a fixed x, including ones outside the display.
    auto x_of = [this] (double t) { return [this, t] { return axis().x_of (t); }; };
    auto pixel = [] (float x) { return [x] { return x; }; };
    const Case cases[] = {
        { "fade 1 past fade 2", 0, x_of (1.0), 0.0f, "fade_1", [] (double) { return Fades { 0.3, 0.02, 0.0, 0.2, 0.5, 0.2 }; } },
        { "fade 1 left of the display", 0, pixel (-20.0f), 0.0f, "fade_1", [] (double) { return Fades { 0.0, 0.02, 0.3, 0.2, 0.5, 0.2 }; } },
        { "fade 1 up by half the height", 0, x_of (0.05), -0.5f, "fade_1", [] (double t) { return Fades { t, 0.0, 0.3 - t, 0.2, 0.5, 0.2 }; } },
        { "fade 2 left of fade 1", 1, pixel (0.0f), 0.0f, "fade_2", [] (double) { return Fades { 0.05, 0.02, 0.0, 0.2, 0.5, 0.2 }; } },
        { "fade 2 right and down", 1, x_of (0.4), 0.5f, "fade_2", [gap] (double t) { return Fades { 0.05, 0.02, t - 0.05 - gap, 1.2, 0.5, 0.2 }; } },
        { "fade-out right and down", 2, x_of (2.0), 0.5f, "fade_out", [] (double t) { return Fades { 0.05, 0.02, 0.25, 0.2, t, 1.2 }; } },
        { "fade-out past the window", 2, pixel (width + 40.0f), 0.0f, "fade_out", [] (double) { return Fades { 0.05, 0.02, 0.25, 0.2, 5.01, 0.2 }; } },
    };
    for (const auto& c : cases)
    {
        set_fades (0.05f, 0.02f, 0.25f, 0.2f, 0.5f, 0.2f);
        const auto from = grab_centre (c.grab);
        const float to_x = c.to_x();
        drag (from, { to_x, from.y + c.dy_share * height });

        // The expected values use the time at the final whole pixel, because that is the time the
        // display turns the drag into.
        const auto expected = c.expected (time_at_pixel (to_x));
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (ranged (fade_ids[i]), expected[(size_t) i], 1.0e-4) << c.what << ": " << fade_ids[i];
        EXPECT_EQ (undo().getUndoDescription(), c.transaction) << c.what;
        // One undo must bring back all six values, including the neighbour a drag pushed.
        ASSERT_TRUE (undo().undo()) << c.what;
        const Fades before { 0.05, 0.02, 0.25, 0.2, 0.5, 0.2 };
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (ranged (fade_ids[i]), before[(size_t) i], 1.0e-5) << c.what << ", undone: " << fade_ids[i];
    }
}

TEST_F (WaveDisplayEditing, TheGrabsHitAreaIsTwiceItsWidth)
{
    const int gs = grab_size();
    struct Case
    {
        float dx;
        float y;
        int mode;
    };
    // Measured from the grab's centre, a press hits (drag_mode 1) from -gs to gs - 1 horizontally
    // and misses at gs + 1 or -gs - 2. Vertically it misses at gs + 1 from the top.
    const Case cases[] = {
        { 0.0f, 2.0f, 1 }, { -gs + 0.0f, 2.0f, 1 }, { gs - 1.0f, 2.0f, 1 }, { gs + 1.0f, 2.0f, -1 }, { -gs - 2.0f, 2.0f, -1 }, { 0.0f, gs + 1.0f, -1 },
    };
    // The grabs are far apart, so only fade 1's grab is near the presses.
    set_fades (0.3f, 0.02f, 2.0f, 0.2f, 4.0f, 0.2f); // grabs far apart
    for (const auto& c : cases)
    {
        // The grab's left edge is truncated to a whole pixel, as the display draws it, so dx is
        // measured from the drawn grab's centre.
        const int left = (int) std::trunc (axis().x_of (0.3) - gs / 2.0f);
        const float x = (float) left + gs / 2.0f + c.dx;
        window->press ({ x, c.y });
        EXPECT_EQ (display->drag_mode, c.mode) << "dx " << c.dx << " y " << c.y;
        window->release ({ x, c.y });
    }
}

TEST_F (WaveDisplayEditing, ARulerDragZoomsDownAndSkewsRight)
{
    auto* zoom = model.apvts->getParameter ("wd_zoom");
    auto* skew = model.apvts->getParameter ("wd_skew");
    zoom->setValueNotifyingHost (0.9f);
    skew->setValueNotifyingHost (0.2f);
    undo().clearUndoHistory();
    display->update_path();

    // The press lands in the ruler band near the bottom edge.
    const juce::Point<float> from (300.0f, height - 6.0f);
    drag (from, from + juce::Point<float> (width / 6.0f, 0.2f * height));
    // Zoom follows the vertical share: 0.9 + 0.2 is held at 1. Skew follows three times the
    // horizontal share: 0.2 + 3 × 1/6 = 0.7.
    EXPECT_FLOAT_EQ (position ("wd_zoom"), 1.0f) << "0.9 + 0.2, held to 1";
    EXPECT_NEAR (position ("wd_skew"), 0.7f, 1.0e-5f) << "0.2 + 3 x 1/6";
    // A drag_start_zoom01 of -1 means no ruler drag is in progress after the release.
    EXPECT_EQ (display->drag_start_zoom01, -1.0f);

    EXPECT_EQ (undo().getUndoDescription(), "change scale");
    ASSERT_TRUE (undo().undo());
    EXPECT_NEAR (position ("wd_zoom"), 0.9f, 1.0e-5f);
    EXPECT_NEAR (position ("wd_skew"), 0.2f, 1.0e-5f);
}

TEST_F (WaveDisplayEditing, ClosingTheEditorMidDragEndsEveryGestureAndKeepsTheEditAsOneUndoStep)
{
    struct Case
    {
        const char* transaction;
        std::function<juce::Point<float>()> from;
        // The first id is the one that must visibly move; a fade 1 drag also holds fade 2's
        // centre, because moving fade 1 rewrites it.
        juce::StringArray ids; // the parameters the drag holds; the first one moves
    };
    const Case cases[] = {
        { "fade_1", [this] { return grab_centre (0); }, { "fade_1_center", "fade_2_center", "fade_1_length" } },
        { "fade_2", [this] { return grab_centre (1); }, { "fade_2_center", "fade_2_length" } },
        { "fade_out", [this] { return grab_centre (2); }, { "fade_out_center", "fade_out_length" } },
        { "change scale", [] { return juce::Point<float> (300.0f, height - 6.0f); }, { "wd_skew", "wd_zoom" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.transaction);
        set_fades (0.05f, 0.02f, 0.25f, 0.2f, 0.5f, 0.2f);
        std::vector<std::unique_ptr<HostGestures>> hosts;
        std::vector<float> before;
        for (const auto& id : c.ids)
        {
            // HostGestures counts gesture begins and ends that the host sees for one parameter
            // index.
            hosts.push_back (std::make_unique<HostGestures> (*processor, model.apvts->getParameter (id)->getParameterIndex()));
            before.push_back (position (id));
        }

        const auto from = c.from();
        const auto to = from + juce::Point<float> (30.0f, height / 2.0f);
        window->press (from);
        window->drag_to ((from + to) / 2.0f);
        window->drag_to (to);
        std::vector<float> dragged;
        for (int i = 0; i < c.ids.size(); ++i)
        {
            dragged.push_back (position (c.ids[i]));
            // During the drag each held parameter has begun exactly once and has not ended.
            ASSERT_EQ (hosts[(size_t) i]->begins, 1) << c.ids[i];
            ASSERT_EQ (hosts[(size_t) i]->ends, 0) << c.ids[i];
        }
        ASSERT_NE (dragged[0], before[0]) << "the drag moved " << c.ids[0];

        // The editor closes while the button is still down: no mouse-up reaches the display.
        close_editor();
        // The display is gone, so this release reaches nothing. Each gesture must still have ended
        // once when the editor closed, and the values must stay as dragged.
        window->release (to);
        for (int i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_EQ (hosts[(size_t) i]->begins, 1) << c.ids[i];
            EXPECT_EQ (hosts[(size_t) i]->ends, 1) << c.ids[i];
            EXPECT_EQ (position (c.ids[i]), dragged[(size_t) i]) << c.ids[i] << ": the edit up to the close stays";
        }

        EXPECT_EQ (undo().getUndoDescription(), c.transaction);
        ASSERT_TRUE (undo().undo());
        for (int i = 0; i < c.ids.size(); ++i)
            EXPECT_NEAR (position (c.ids[i]), before[(size_t) i], 1.0e-6f) << c.ids[i] << ", undone";
        // The drag up to the close, across all its parameters, undoes as one step.
        EXPECT_FALSE (undo().canUndo()) << "the drag up to the close was one step";

        // close_editor destroyed the display, so the editor and the window are rebuilt for the
        // next case.
        window.reset();
        open_editor();
        window = std::make_unique<TestWindow> (*editor, width, height);
        display->update_path();
    }
}

TEST_F (WaveDisplayEditing, ARulerDoubleClickAsksForTheAutoZoomAndSkewsInItsStep)
{
    const juce::Point<float> at (200.0f, height - 6.0f);
    const float zoom_before = position ("wd_zoom");
    const float skew_before = position ("wd_skew");
    undo().clearUndoHistory();

    double_click (at);
    // With on_auto_zoom_requested unset, a ruler double-click changes neither parameter and adds
    // no undo step.
    EXPECT_EQ (position ("wd_zoom"), zoom_before) << "no request installed: nothing happens";
    EXPECT_EQ (position ("wd_skew"), skew_before);
    EXPECT_FALSE (undo().canUndo());

    int requests = 0;
    display->on_auto_zoom_requested = [&] {
        ++requests;
        undo().start_new_transaction ("Auto Zoom");
        auto& zoom = *model.param_registry->get_param ("wd_zoom")->float_value;
        zoom.begin_gesture();
        zoom.set_value_01_as_part_of_gesture (0.25f);
        zoom.end_gesture();
    };
    // Waiting out the double-click time stops the next clicks from counting on from the earlier
    // pair.
    wait_out_double_click();
    double_click (at);
    EXPECT_EQ (requests, 1);
    EXPECT_FLOAT_EQ (position ("wd_zoom"), 0.25f);
    // The skew set by the display (0.7, about 2.70 ranged) joins the request's "Auto Zoom" step,
    // so one undo restores both parameters.
    EXPECT_FLOAT_EQ (position ("wd_skew"), 0.7f);
    EXPECT_NEAR (ranged ("wd_skew"), 2.70f, 0.01f);

    EXPECT_EQ (undo().getUndoDescription(), "Auto Zoom");
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (position ("wd_zoom"), zoom_before);
    EXPECT_EQ (position ("wd_skew"), skew_before) << "the skew went back with the zoom";
}

TEST_F (WaveDisplayEditing, DoubleClicksAddAndRemovePointsEachOneUndoStep)
{
    set_ranged ("crv_gain", 0.3f);
    select_curve ("crv_gain");
    auto gain = curve ("crv_gain");
    // Painting records painted_curve_value, here 0.3; a new point's value is the shown value less
    // this.
    paint();
    ASSERT_FLOAT_EQ (display->painted_curve_value, 0.3f);
    undo().clearUndoHistory();

    const juce::Point<float> at (axis().x_of (1.5), (float) curve_top());
    double_click (at);
    ASSERT_EQ (points (*gain).size(), 1u);
    EXPECT_NEAR (points (*gain)[0].first, time_at_pixel (at.x), 1.0e-6);
    // The curve area's top shows 1, so the stored value is 1 - 0.3 = 0.7.
    EXPECT_NEAR (points (*gain)[0].second, 0.7, 1.0e-6) << "the top of the curve area is 1 = 0.3 + 0.7";
    EXPECT_EQ (undo().getUndoDescription(), "add curve point");

    wait_out_double_click();
    const auto point = on_screen (points (*gain)[0].first, 1.0f);
    // A double-click 2 pixels off the point still hits it, so the point is removed instead of a
    // second one being added.
    double_click (point + juce::Point<float> (2.0f, 2.0f));
    EXPECT_TRUE (points (*gain).empty()) << "a double-click on a point removes it";
    EXPECT_EQ (undo().getUndoDescription(), "remove curve point");

    // Two undos take back the removal and then the addition, one step each.
    ASSERT_TRUE (undo().undo());
    EXPECT_EQ (points (*gain).size(), 1u);
    ASSERT_TRUE (undo().undo());
    EXPECT_TRUE (points (*gain).empty());
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (WaveDisplayEditing, NewPointValuesAreHeldToPlusMinusOne)
{
    auto gain = curve ("crv_gain");
    select_curve ("crv_gain");
    struct Case
    {
        float amount;
        juce::Point<float> at;
        double value;
    };
    const Case cases[] = {
        { 1.0f, { 20.0f, (float) ruler_top() + 1.0f }, -1.0 }, // below the curve area: -1 less a little, held
        { 0.0f, { 40.0f, 1.0f }, 1.0 },                          // above it: 1 and a little, held
    };
    for (const auto& c : cases)
    {
        set_ranged ("crv_gain", c.amount);
        // Paint on each case, because painted_curve_value must match the amount just set before
        // the new point's value is taken.
        paint();
        ASSERT_FLOAT_EQ (display->painted_curve_value, c.amount);
        const auto before = points (*gain).size();
        double_click (c.at);
        ASSERT_EQ (points (*gain).size(), before + 1);
        EXPECT_EQ (points (*gain).back().second, c.value) << c.amount;
        // Without this wait the next case's first click could pair with this case's clicks.
        wait_out_double_click();
    }
}

TEST_F (WaveDisplayEditing, ADragMovesAPointInOneUndoStep)
{
    set_ranged ("crv_gain", 0.3f);
    auto gain = curve ("crv_gain");
    add_point (*gain, 0.1, 0.2);
    select_curve ("crv_gain");
    paint();
    undo().clearUndoHistory();

    // The stored 0.2 plus the parameter's 0.3 is shown at 0.5, so this grabs the point. Dragging
    // it to a shown 0.9 should store 0.6.
    const auto from = on_screen (0.1, 0.5f);
    const auto to = on_screen (0.3, 0.9f);
    drag (from, to);
    ASSERT_EQ (points (*gain).size(), 1u);
    EXPECT_NEAR (points (*gain)[0].first, time_at_pixel (to.x), 1.0e-6);
    EXPECT_NEAR (points (*gain)[0].second, 0.6, 0.01) << "0.9 shown less the parameter's 0.3";
    // The curve's sorted point list matches the tree after the drag, so the moved point was
    // republished.
    EXPECT_EQ (gain->get_nth_point_sorted (0).t, (float) points (*gain)[0].first) << "republished";

    EXPECT_EQ (undo().getUndoDescription(), "move curve point");
    ASSERT_TRUE (undo().undo());
    EXPECT_NEAR (points (*gain)[0].first, 0.1, 1.0e-9);
    EXPECT_NEAR (points (*gain)[0].second, 0.2, 1.0e-9);
    EXPECT_FALSE (undo().canUndo());
}

TEST_F (WaveDisplayEditing, OverlappingPointsPickTheEarliestChild)
{
    set_ranged ("crv_gain", 0.3f);
    auto gain = curve ("crv_gain");
    add_point (*gain, 0.5, 0.2); // first child, later in time
    add_point (*gain, 0.49, 0.2);
    select_curve ("crv_gain");
    paint();

    const auto a = on_screen (0.5, 0.5f);
    const auto b = on_screen (0.49, 0.5f);
    // The two points lie under 3 pixels apart on screen, so one press can hit both.
    ASSERT_LT (a.getDistanceFrom (b), 3.0f);
    // Between the two points the hit goes to child 0, even though that point is later in time.
    EXPECT_EQ (display->find_curve_point ((a.x + b.x) / 2.0f, a.y), 0);
    // A point's hit box reaches 0.75 × height × curve_dot_size below its centre; one pixel further
    // misses.
    EXPECT_EQ (display->find_curve_point (a.x, a.y + 0.75f * height * display->curve_dot_size + 1.0f), -1);

    double_click ((a + b) / 2.0f);
    ASSERT_EQ (points (*gain).size(), 1u);
    EXPECT_NEAR (points (*gain)[0].first, 0.49, 1.0e-9) << "the first child went";

    display->selected_curve_param = nullptr;
    // With no selected curve parameter, find_curve_point finds nothing, even on a point.
    EXPECT_EQ (display->find_curve_point (b.x, b.y), -1) << "no curve without its parameter";
}

TEST_F (WaveDisplayEditing, ARulerPressStartsARulerDragUnlessAPointIsHit)
{
    set_ranged ("crv_gain", 0.0f);
    auto gain = curve ("crv_gain");
    // A value of 0 sits at the bottom of the curve area, so this point's box overlaps the ruler
    // band.
    add_point (*gain, 2.0, 0.0); // at the bottom of the curve area; its box reaches into the ruler band
    select_curve ("crv_gain");
    paint();

    const juce::Point<float> free_spot (100.0f, ruler_top() + 5.0f);
    window->press (free_spot);
    // On a free part of the ruler a press starts a ruler drag; drag_start_zoom01 is set and no
    // point is held.
    EXPECT_NE (display->drag_start_zoom01, -1.0f) << "a ruler drag";
    EXPECT_EQ (display->drag_point, -1);
    window->release (free_spot);

    const juce::Point<float> on_point (axis().x_of (2.0), ruler_top() + 5.0f);
    window->press (on_point);
    EXPECT_EQ (display->drag_start_zoom01, -1.0f);
    // Where the point's box overlaps the ruler, the point is held and no ruler drag starts.
    EXPECT_EQ (display->drag_point, 0) << "the point wins";
    window->release (on_point);
}

TEST_F (WaveDisplayEditing, OnlyExistingFilesThatAreNoArchiveAreWelcome)
{
    const auto folder = make_temp_folder ("drops");
    auto file = [&] (const juce::String& name) {
        const auto f = folder.getChildFile (name);
        f.replaceWithText ("x");
        return f.getFullPathName();
    };
    struct Case
    {
        juce::StringArray files;
        bool welcome;
    };
    // Order counts here: a .zip after an audio file is welcome, but one before it is not. .zip is
    // matched in any letter case. A folder, a missing file, an empty list and a bare name with no
    // folder are all refused.
    const Case cases[] = {
        { { file ("kick.wav") }, true },
        { { file ("kick.aif"), file ("pack.zip") }, true },
        { { file ("pack.zip") }, false },
        { { file ("PACK.ZIP") }, false },
        { { file ("pack.Zip") }, false },
        { { file ("pack.zip"), file ("kick.wav") }, false },
        { { folder.getFullPathName() }, false },
        { { folder.getChildFile ("missing.wav").getFullPathName() }, false },
        { {}, false },
        { { "kick.wav" }, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (display->isInterestedInFileDrag (c.files), c.welcome) << c.files.joinIntoString (", ");
        // drop_hover follows whether the files are welcome once they enter, and fileDragExit ends
        // the hover before the next case.
        display->fileDragEnter (c.files, width - 1, 10);
        EXPECT_EQ (display->drop_hover, c.welcome) << c.files.joinIntoString (", ");
        display->fileDragExit (c.files);
    }
}

TEST_F (WaveDisplayEditing, TheLayerFollowsTheThirdUnderTheFilesAndTheDropHandsThemOver)
{
    struct Drops : Receiver
    {
        std::vector<std::pair<juce::StringArray, int>> seen;
    } drops;
    display->files_dropped.connect (&drops, [&] (juce::StringArray files, int layer) { drops.seen.emplace_back (files, layer); });

    const juce::StringArray files { write_wav ("drop.wav", rate, 100, { [] (int) { return 0.2f; } }).getFullPathName() };
    // A drop that no drag-enter preceded hands over nothing.
    display->filesDropped (files, 10, 10);
    EXPECT_TRUE (drops.seen.empty()) << "no drop without a drag over the display";

    display->fileDragEnter (files, 0, 10);
    EXPECT_EQ (display->drop_layer, 0);
    struct Case
    {
        int x;
        int layer;
    };
    // drop_layer is the third of the width under x: width/3 - 1 is 0 and width/3 is 1. Positions
    // outside the display are held to 0 and 2.
    for (const auto& c : { Case { width / 3 - 1, 0 }, Case { width / 3, 1 }, Case { 2 * width / 3, 2 }, Case { width - 1, 2 },
                           Case { width + 50, 2 }, Case { -30, 0 }, Case { width / 2, 1 } })
    {
        display->fileDragMove (files, c.x, 10);
        EXPECT_EQ (display->drop_layer, c.layer) << c.x;
    }

    // The drop at x = 0 still hands over layer 1, from the last move. The hover ends, and
    // drop_layer keeps its value.
    display->filesDropped (files, 0, 10);
    ASSERT_EQ (drops.seen.size(), 1u);
    EXPECT_EQ (drops.seen[0].first, files);
    EXPECT_EQ (drops.seen[0].second, 1) << "the layer of the last move, not of the drop";
    EXPECT_FALSE (display->drop_hover);
    EXPECT_EQ (display->drop_layer, 1) << "kept after the drag";
}

TEST_F (WaveDisplayEditing, AReceiverThatDestroysTheDisplayEndsTheDrop)
{
    struct Closer : Receiver
    {
        int calls = 0;
    } closer;
    // The window is closed first; the drop is then driven by direct calls on the display.
    window.reset();
    display->files_dropped.connect (&closer, [&] (juce::StringArray, int) {
        ++closer.calls;
        close_editor(); // the kit owns the display
    });
    const juce::StringArray files { write_wav ("closing.wav", rate, 100, { [] (int) { return 0.2f; } }).getFullPathName() };
    display->fileDragEnter (files, width - 1, 10);
    // The receiver destroys the display during the drop. The call must return without touching it
    // again, and the fixture's pointer is then null.
    display->filesDropped (files, width - 1, 10);
    EXPECT_EQ (closer.calls, 1);
    EXPECT_EQ (display, nullptr);
}
} // namespace ormo::test
