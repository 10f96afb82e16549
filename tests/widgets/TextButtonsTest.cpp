/*
 * Tests TextToggleButton and TextActionButton painting and behaviour. Colours come from the named
 * palette through colour_of, and hover and press lighten them through brightened. Painting covers
 * the framed, circle and underline layouts, and behaviour covers text and tooltip chosen by state,
 * radio groups from a truncated float, the order of state signals and undo of a bound toggle.
 * TextButtons gives each test the editor looks, while BoundTextButtons adds a model whose
 * parameter registry and undo manager a bound toggle writes through. Most checks paint a button
 * into an image and compare single pixels or pixel counts with the expected colours.
 */
#include "PaintedWidgets.h"
#include "kick/KickModelFixture.h"
#include "state/ParamRegistry.h"
#include "support/TestEnvironment.h"
#include "widgets/StateColours.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
using test::colour_of;

struct TextButtons : ::testing::Test
{
    // Held for the whole test, so the named colours stay installed.
    test::EditorLooks looks;
};

// The kick model supplies the parameter registry and undo manager; the looks are added on top.
struct BoundTextButtons : test::KickModel
{
    test::EditorLooks looks;
};

/** A toggle that shows its state colour only in its 3-pixel border. */
struct FramedToggle : TextToggleButton
{
    // Border on and text off, so only the border carries the state colour and the inside stays
    // transparent.
    FramedToggle() : TextToggleButton (nullptr)
    {
        draw_border = 1.0f;
        draw_text = 0.0f;
        setSize (60, 24);
    }
};

// A label for trace messages; any state other than normal or over reads as "down".
juce::String text_button_state_name (juce::Button::ButtonState s)
{
    return s == juce::Button::buttonNormal ? "normal" : s == juce::Button::buttonOver ? "over" : "down";
}
} // namespace

TEST_F (TextButtons, BrighterByFourTenthsMovesEachChannelTowardsWhiteAndKeepsAlpha)
{
    // 255 - (255 - channel) / 1.4, truncated.
    const struct
    {
        // For example, 83: 255 - 172 / 1.4 = 132.14, truncated to 132. For 0: 255 - 182.14 =
        // 72.86, truncated to 72.
        juce::uint8 channel, brighter;
    } cases[] = { { 0, 72 }, { 83, 132 }, { 179, 200 }, { 211, 223 }, { 255, 255 } };
    for (const auto& c : cases)
    {
        // Red and blue take the channel and green its opposite; only red, blue and alpha are
        // checked.
        const auto out = brightened (juce::Colour (c.channel, (juce::uint8) (255 - c.channel), c.channel, (juce::uint8) 0x80));
        EXPECT_EQ (out.getRed(), c.brighter) << (int) c.channel;
        EXPECT_EQ (out.getBlue(), c.brighter) << (int) c.channel;
        EXPECT_EQ (out.getAlpha(), 0x80);
    }
    // 0x53 is 83, which brightens to 132, or 0x84, as in the table.
    EXPECT_EQ (brightened (juce::Colour (0xff535353)), juce::Colour (0xff848484));
}

TEST_F (TextButtons, ToggleColourFollowsStateMouseAndEnablement)
{
    const auto on = colour_of ("text_on");
    const auto off = colour_of ("text_off");
    const auto disabled = colour_of ("text_disabled");
    ASSERT_NE (on, off);

    const struct
    {
        bool toggled;
        juce::Button::ButtonState mouse;
        int enabled; // 1 enabled, 0 itself disabled, -1 its parent disabled
        juce::Colour expected;
    } cases[] = {
        { false, juce::Button::buttonNormal, 1, off },
        { true, juce::Button::buttonNormal, 1, on },
        { false, juce::Button::buttonOver, 1, brightened (off) },
        { true, juce::Button::buttonOver, 1, brightened (on) },
        // A press shows the state the click leads to.
        { false, juce::Button::buttonDown, 1, brightened (on) },
        { true, juce::Button::buttonDown, 1, brightened (off) },
        { false, juce::Button::buttonNormal, 0, disabled },
        { true, juce::Button::buttonOver, 0, disabled },
        { true, juce::Button::buttonDown, -1, disabled },
        { false, juce::Button::buttonOver, -1, disabled },
    };
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.toggled ? "on " : "off ") + text_button_state_name (c.mouse) + " enabled " + juce::String (c.enabled));
        juce::Component parent;
        FramedToggle button;
        parent.addAndMakeVisible (button);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        // 0 disables the button itself; -1 leaves it enabled but disables its parent.
        button.setEnabled (c.enabled != 0);
        parent.setEnabled (c.enabled != -1);
        // Sets the mouse state directly, with no mouse events.
        button.setState (c.mouse);

        const auto image = test::snapshot (button);
        pictures.add (image);
        // Two opposite corners, both inside the 3-pixel border of the 60 × 24 button.
        EXPECT_EQ (image.getPixelAt (1, 1), c.expected);
        EXPECT_EQ (image.getPixelAt (58, 22), c.expected);
        EXPECT_EQ (image.getPixelAt (30, 12).getAlpha(), 0) << "the inside stays empty";
    }
    // One image of every case side by side, for looking at.
    test::write_png (test::gallery (pictures), "text_toggle_states");
}

TEST_F (TextButtons, CircleLayoutDrawsDotInStateColourAndRingInOffColourWhileOn)
{
    const auto on = colour_of ("text_on");
    const auto off = colour_of ("text_off");
    const auto disabled = colour_of ("text_disabled");
    const struct
    {
        bool toggled;
        juce::Button::ButtonState mouse;
        bool enabled;
        juce::Colour dot, ring;
    } cases[] = {
        { false, juce::Button::buttonNormal, true, off, off },
        { true, juce::Button::buttonNormal, true, on, off },
        { false, juce::Button::buttonOver, true, brightened (off), brightened (off) },
        { true, juce::Button::buttonOver, true, brightened (on), off },
        { true, juce::Button::buttonNormal, false, disabled, off },
        { false, juce::Button::buttonNormal, false, disabled, disabled },
    };
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.toggled ? "on " : "off ") + text_button_state_name (c.mouse) + (c.enabled ? "" : " disabled"));
        TextToggleButton button (nullptr);
        button.draw_circle = 1.0f;
        button.circle_thick = 0.1f; // ring 4 pixels thick around (4, 4, 32, 32), dot 22.4 wide
        button.text = "PUNCH";
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.update_button_text();
        button.setEnabled (c.enabled);
        button.setState (c.mouse);

        const auto image = test::painted (button, 120, 40);
        pictures.add (image);
        // (20, 20) is the centre of the circle box (4, 4, 32, 32), inside the dot; (20, 4) and (4,
        // 20) lie on the ring's top and left.
        EXPECT_EQ (image.getPixelAt (20, 20), c.dot);
        EXPECT_EQ (image.getPixelAt (20, 4), c.ring);
        EXPECT_EQ (image.getPixelAt (4, 20), c.ring);
        // The text sits right of the indicator, in the dot's colour.
        int text_pixels = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 42; x < 120; ++x)
                text_pixels += image.getPixelAt (x, y) == c.dot ? 1 : 0;
        EXPECT_GT (text_pixels, 20);
    }
    test::write_png (test::gallery (pictures), "text_toggle_circle");
}

TEST_F (TextButtons, CircleTextKeepsItsOwnColourWhenFixedAndVanishesWhenNarrow)
{
    TextToggleButton button (nullptr);
    button.draw_circle = 1.0f;
    button.fix_text_clr = 1.0f;
    button.text_clr.set_name ("gold");
    button.text = "SOLO";
    button.update_button_text();
    button.setToggleState (true, juce::dontSendNotification);

    auto image = test::painted (button, 120, 40);
    // The text area from x = 42 holds gold text and none in the on colour.
    EXPECT_GT (test::count_pixels (image.getClippedImage ({ 42, 0, 78, 40 }), colour_of ("gold")), 20);
    EXPECT_EQ (test::count_pixels (image.getClippedImage ({ 42, 0, 78, 40 }), colour_of ("text_on")), 0);

    // No wider than h + 2: the text area is empty.
    image = test::painted (button, 42, 40);
    int right_of_ring = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 40; x < 42; ++x)
            right_of_ring += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_EQ (right_of_ring, 0);
}

TEST_F (TextButtons, UnderlineOnlyWhileOnInThePlainLayout)
{
    const struct
    {
        bool toggled;
        bool circle;
        bool underlined;
    } cases[] = { { true, false, true }, { false, false, false }, { true, true, false } };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        button.text = "VEL";
        button.underline = 1.0f;
        button.underline_h = 0.1f;
        button.h_just = -1.0f; // the underline is centred whatever the text's placement
        button.draw_circle = c.circle ? 1.0f : 0.0f;
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.update_button_text();

        const auto image = test::painted (button, 100, 40);
        const auto colour = c.toggled ? colour_of ("text_on") : colour_of ("text_off");
        // The underline fills rows 36..39 across the text width plus 10 pixels.
        int row_pixels = 0;
        for (int x = 0; x < 100; ++x)
            row_pixels += image.getPixelAt (x, 38) == colour ? 1 : 0;
        if (c.underlined)
        {
            // A font 0.9 of the 40-pixel height, as the button draws it.
            const auto text_width = juce::Font (0.9f * 40.0f).getStringWidthFloat ("VEL");
            // The drawn underline is the text width plus 10, within 2 pixels.
            EXPECT_NEAR (row_pixels, text_width + 10.0f, 2.0f);
            // The centre pixel is covered because the underline is centred.
            EXPECT_EQ (image.getPixelAt (50, 38), colour);
        }
        else
        {
            EXPECT_EQ (row_pixels, 0);
        }
    }
}

TEST_F (TextButtons, TextFollowsTheStateUnlessFixedAndStateOnMeansExactlyOn)
{
    TextToggleButton fresh (nullptr);
    // With no state and no text set, the off word shows.
    fresh.update_button_text();
    EXPECT_EQ (fresh.getButtonText(), "OFF");
    fresh.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (fresh.getButtonText(), "ON");
    // on_text replaces "ON" while on.
    fresh.on_text = "PLAYING";
    fresh.setToggleState (false, juce::sendNotificationSync);
    fresh.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (fresh.getButtonText(), "PLAYING");
    // A set text replaces the state words; here it shows while off.
    fresh.text = "PLAY";
    fresh.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (fresh.getButtonText(), "PLAY");

    const struct
    {
        const char* state;
        bool on;
    } cases[] = { { "on", true }, { "On", false }, { "off", false }, { "ON", false }, { "", false }, { "on ", false } };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        int clicks = 0;
        button.onClick = [&] { ++clicks; };
        button.state = c.state;
        // Applies the named state; switching on also sends a click.
        button.updated_named_params();
        EXPECT_EQ (button.getToggleState(), c.on) << "'" << c.state << "'";
        EXPECT_EQ (clicks, c.on ? 1 : 0) << "switched on with a click message";
        EXPECT_EQ (button.getButtonText(), c.on ? "ON" : "OFF");
    }
}

TEST_F (TextButtons, GroupIdIsTruncatedAndJoiningAGroupWhileOnSwitchesTheOthersOff)
{
    const struct
    {
        float group_id;
        int group;
    } cases[] = { { 0.9f, 0 }, { 2.7f, 2 }, { 1.0f, 1 }, { -1.5f, -1 } };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        button.group_id = c.group_id;
        // The group is applied when the button is laid out, not when group_id is set.
        button.setSize (40, 20);
        EXPECT_EQ (button.getRadioGroupId(), c.group) << c.group_id;
    }

    juce::Component parent;
    TextToggleButton a (nullptr), b (nullptr), c (nullptr);
    for (auto* button : { &a, &b, &c })
    {
        parent.addAndMakeVisible (button);
        button->group_id = 2.7f;
    }
    c.group_id = 0.9f;
    for (auto* button : { &a, &b, &c })
        button->setToggleState (true, juce::dontSendNotification);
    a.setBounds (0, 0, 40, 20); // a's first layout applies group 2 while a is on
    EXPECT_TRUE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState()) << "b has no group yet";
    // b joins group 2 while on, which switches a off.
    b.setBounds (40, 0, 40, 20);
    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (b.getToggleState());
    c.setBounds (80, 0, 40, 20);
    EXPECT_TRUE (c.getToggleState()) << "0.9 is no group";
    EXPECT_TRUE (b.getToggleState());
}

TEST_F (TextButtons, ToggleTooltipByStateWithItsFallback)
{
    const struct
    {
        const char* tooltip;
        const char* tooltip_off;
        bool on;
        const char* expected;
    } cases[] = {
        { "", "", false, "Button state is set to: PLAY" },
        { "", "", true, "Button state is set to: PLAY" },
        { "Plays each beat", "", false, "Plays each beat" },
        { "Plays each beat", "", true, "Plays each beat" },
        { "Stops playing", "Starts playing", false, "Starts playing" },
        { "Stops playing", "Starts playing", true, "Stops playing" },
        { "", "Starts playing", true, "Button state is set to: PLAY" },
    };
    for (const auto& c : cases)
    {
        TextToggleButton button (nullptr);
        button.text = "PLAY";
        button.set_tooltip (c.tooltip);
        button.tooltip_off = c.tooltip_off;
        button.update_button_text();
        button.setToggleState (c.on, juce::sendNotificationSync);
        EXPECT_EQ (button.get_tooltip(), juce::String (c.expected)) << c.tooltip << "|" << c.tooltip_off << "|" << c.on;
    }
}

TEST_F (TextButtons, EveryStateChangeUpdatesTheTextThenEmitsBothSignals)
{
    KETTRIMA_NEEDS_DISPLAY();
    TextToggleButton button (nullptr);
    button.update_button_text();
    // Owns the two connections for the test's length.
    Receiver r;
    juce::StringArray calls;
    button.on_state_changed.connect (&r, [&] { calls.add ("changed " + button.getButtonText()); });
    button.on_new_state.connect (&r, [&] (bool on) { calls.add (on ? "new on" : "new off"); });

    test::TestWindow window (button, 80, 30);
    window.move_to ({ 40.0f, 15.0f });
    // Only the mouse entered: the state is told again, unchanged.
    EXPECT_EQ (calls, (juce::StringArray { "changed OFF", "new off" }));

    calls.clear();
    window.press ({ 40.0f, 15.0f });
    window.release ({ 40.0f, 15.0f });
    EXPECT_TRUE (button.getToggleState());
    // Press, toggle, release: each told in the same order; the text follows first.
    ASSERT_GE (calls.size(), 6);
    EXPECT_EQ (calls[0], "changed OFF");
    EXPECT_EQ (calls[1], "new off");
    EXPECT_TRUE (calls.contains ("changed ON"));
    EXPECT_EQ (calls[calls.size() - 1], "new on");
    // Every "changed" is followed by its "new".
    for (int i = 0; i + 1 < calls.size(); i += 2)
    {
        EXPECT_TRUE (calls[i].startsWith ("changed")) << i;
        EXPECT_TRUE (calls[i + 1].startsWith ("new")) << i;
    }
}

TEST_F (BoundTextButtons, ClickOnABoundToggleIsOneUndoStep)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto clip = model.param_registry->get_param ("clip_on");
    ASSERT_NE (clip, nullptr);
    clip->float_value->set_value_01_wo_um (0.0f);
    model.undo_manager->clearUndoHistory();

    TextToggleButton button (nullptr);
    // The name the button is bound by, set before binding.
    button._sync_to = "clip_on";
    button.sync_to (clip, model.undo_manager);
    test::TestWindow window (button, 80, 30);
    window.click ({ 40.0f, 15.0f });

    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clip->float_value->get_ranged_value(), 1.0f);
    EXPECT_EQ (button.getButtonText(), "ON");
    ASSERT_TRUE (model.undo_manager->canUndo());
    ASSERT_TRUE (model.undo_manager->undo());
    // Lets the undone value reach the button through the message loop.
    test::run_message_loop_for (20);
    EXPECT_EQ (clip->float_value->get_ranged_value(), 0.0f);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_FALSE (model.undo_manager->canUndo()) << "the click was a single step";
}

TEST_F (TextButtons, ActionButtonBrightensOnceOverTwicePressedAndDimsDisabled)
{
    const auto normal = colour_of ("gold");
    const struct
    {
        juce::Button::ButtonState mouse;
        bool enabled;
        juce::Colour expected;
    } cases[] = {
        { juce::Button::buttonNormal, true, normal },
        { juce::Button::buttonOver, true, brightened (normal) },
        { juce::Button::buttonDown, true, brightened (brightened (normal)) },
        { juce::Button::buttonOver, false, colour_of ("shade3") },
        { juce::Button::buttonDown, false, colour_of ("shade3") },
    };
    juce::Array<juce::Image> pictures;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (text_button_state_name (c.mouse) + (c.enabled ? "" : " disabled"));
        TextActionButton button (nullptr, "SAVE");
        button.text_clr.set_name ("gold");
        button.disabled_clr.set_name ("shade3");
        button.back_clr.set_name ("lila_dark");
        button.draw_border = 0.5f; // any value above 0 draws it
        button.border_strength = 2.0f;
        button.setEnabled (c.enabled);
        button.setState (c.mouse);

        const auto image = test::painted (button, 80, 30);
        pictures.add (image);
        // Two pixels on the 2-pixel border; (2, 2) lies just inside it.
        EXPECT_EQ (image.getPixelAt (0, 0), c.expected);
        EXPECT_EQ (image.getPixelAt (1, 15), c.expected);
        EXPECT_EQ (image.getPixelAt (2, 2), colour_of ("lila_dark")) << "the background fills the rest";
        // 2400 - 1976 = 424 border pixels for a 2-pixel border round 80 × 30; more than 30 beyond
        // that must be text.
        const int border_pixels = 80 * 30 - 76 * 26;
        EXPECT_GT (test::count_pixels (image, c.expected), border_pixels + 30) << "border and text";
    }
    test::write_png (test::gallery (pictures), "text_action_states");
}

TEST_F (TextButtons, ActionButtonShowsItsTextFromTheNextLayoutOn)
{
    TextActionButton button (nullptr, "text");
    // The text appears only at the first layout.
    EXPECT_EQ (button.getButtonText(), "");
    button.setSize (60, 20);
    EXPECT_EQ (button.getButtonText(), "text");
    button.text = "UNDO";
    // A changed text waits for the next layout.
    EXPECT_EQ (button.getButtonText(), "text");
    // A new width, because setting the same size again lays nothing out.
    button.setSize (61, 20);
    EXPECT_EQ (button.getButtonText(), "UNDO");
    EXPECT_FALSE (button.is_dragable());
    EXPECT_FALSE (button.getClickingTogglesState());

    // text_h above 1: the font is taller than the button, the text stays centred
    // and what lies outside is clipped.
    button.text_h = 1.2f;
    const auto image = test::painted (button, 60, 20);
    int top = 20, bottom = -1, left = 60, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }
    // A font 1.2 × 20 = 24 pixels tall.
    EXPECT_GE (bottom - top, 14) << "capitals of a 24-pixel font";
    // Equal margins within 2 pixels; the right margin is 59 - right.
    EXPECT_NEAR (left, 59 - right, 2);
}
} // namespace ormo
