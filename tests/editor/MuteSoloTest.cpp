// Mute and solo in the kick editor: which sections are greyed for which values, the
// exclusive solo click and its undo step, and how the sections look.

#include "LayerEditorFixture.h"

#include "ui/layouts/H_Layout.h"
#include "widgets/LabeledSlider.h"
#include "widgets/SvgActionButton.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"
#include "widgets/ToolTipWidget.h"

namespace ormo::test
{
namespace
{
struct MuteSolo : LayerEditorFixture
{
    // Builds ids such as "wave_2_solo" for layer 1: layers count from 0, parameter ids from 1.
    void set (const char* kind, int layer, float v) { value (juce::String ("wave_") + juce::String (layer + 1) + "_" + kind).set_value_01_wo_um (v); }

    float solo (int layer) { return value ("wave_" + juce::String (layer + 1) + "_solo").get_value_01(); }

    /** Every colour name the recolouring sets for a layer, in one text. */
    juce::String section_colours (int layer)
    {
        const auto n = juce::String (layer + 1);
        juce::StringArray names;
        // Ten names in a fixed order: line background, section title, file name, three symbol
        // buttons, then four sliders as grab/bar. heard_colours and silent_colours list the same
        // order.
        names.add (*get<H_Layout> ("clr_line_" + n)->_named_strings.find ("back_clr"));
        // The titles are indexed by layer, so only layers 0 to 2 are valid.
        const char* const titles[] = { "transient", "body", "tail" };
        names.add (get<TextLabel> (titles[layer])->text_clr.get_name());
        names.add (get<TextLabel> ("wave_" + n + "_src")->text_clr.get_name());
        for (const auto* symbol : { "_burger", "_prev", "_next" })
            names.add (get<SvgActionButton> ("wav_" + n + symbol)->off_clr.get_name());
        for (const auto* part : { "offset", "phase", "pitch", "gain" })
        {
            auto* slider = get<LabeledSlider> ("wv" + n + "_" + part);
            names.add (slider->slider->grab_clr.get_name() + "/" + slider->slider->bar_clr.get_name());
        }
        return names.joinIntoString (" ");
    }

    juce::String copy_colour (const char* id) { return get<TextActionButton> (id)->text_clr.get_name(); }

    static juce::String heard_colours (int layer)
    {
        const auto clr = "wave_" + juce::String (layer + 1) + "_clr";
        const auto slider = clr + "/" + clr + "_dim2";
        // For layer 1 this is "wave_2_clr shade8 text_normal symb_on symb_on symb_on" followed by
        // "wave_2_clr/wave_2_clr_dim2" four times.
        return clr + " shade8 text_normal symb_on symb_on symb_on " + slider + " " + slider + " " + slider + " " + slider;
    }

    // A silent section has every plain name in shade4 and each slider with a shade5 grab on a
    // shade4 bar.
    static juce::String silent_colours() { return "shade4 shade4 shade4 shade4 shade4 shade4 shade5/shade4 shade5/shade4 shade5/shade4 shade5/shade4"; }

    void load_all_layers()
    {
        // Writes "layer 0.wav" to "layer 2.wav"; a later test deletes "layer 1.wav", which belongs
        // to layer 1, BODY.
        for (int i = 0; i < 3; ++i)
            load (i, write_sample (files.getChildFile ("layer " + juce::String (i) + ".wav")));
    }
};

struct MuteSoloOnScreen : MuteSolo
{
    void SetUp() override
    {
        MuteSolo::SetUp();
        // The window exists only when there is a display, so each test that uses it starts with
        // KETTRIMA_NEEDS_DISPLAY().
        if (HasFatalFailure() || ! has_display())
            return;
        window = std::make_unique<TestWindow> (*editor, editor->getWidth(), editor->getHeight());
    }

    void TearDown() override
    {
        // Modifier keys are shared across the whole process, so they are cleared before the window
        // goes and cannot leak into later tests.
        juce::ModifierKeys::currentModifiers = {};
        window.reset();
        MuteSolo::TearDown();
    }

    juce::Rectangle<int> area_of (const juce::String& id)
    {
        auto* c = get<juce::Component> (id);
        // Editor coordinates, the ones both the window's clicks and the snapshot images use.
        return editor->getLocalArea (c, c->getLocalBounds());
    }

    void click (const juce::String& id, juce::ModifierKeys keys = {})
    {
        // Modifiers apply only to this click. The posted messages delivered afterwards let the
        // parameter changes and the recolouring land before the checks.
        juce::ModifierKeys::currentModifiers = keys;
        window->click (area_of (id).getCentre().toFloat());
        juce::ModifierKeys::currentModifiers = {};
        deliver_posted_messages();
    }

    std::unique_ptr<TestWindow> window;
};

int pixels_of (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Counts exact colour matches only, so blended edge pixels do not count; a count equal to the
    // area's size means a solid fill.
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}
} // namespace

TEST_F (MuteSolo, SectionsAreGreyedExactlyWhenTheirLayerCannotBeHeard)
{
    load_all_layers();
    struct Case
    {
        const char* what;
        float mutes[3];
        float solos[3];
        bool heard[3];
        const char* mute_on_colour;
    };
    // From the expectations: a value is on only above 0.5. While any solo is on, exactly the
    // soloed layers are heard, whether or not they are muted; otherwise every layer that is not
    // muted is heard. The mute button's on colour is dialog_red without a solo and shade5 with
    // one.
    const Case cases[] = {
        { "nothing set", { 0, 0, 0 }, { 0, 0, 0 }, { true, true, true }, "dialog_red" },
        { "TRANSIENT muted", { 1, 0, 0 }, { 0, 0, 0 }, { false, true, true }, "dialog_red" },
        { "BODY soloed", { 0, 0, 0 }, { 0, 1, 0 }, { false, true, false }, "shade5" },
        { "BODY soloed and muted: the solo wins", { 0, 1, 0 }, { 0, 1, 0 }, { false, true, false }, "shade5" },
        { "TRANSIENT and TAIL soloed", { 0, 0, 0 }, { 1, 0, 1 }, { true, false, true }, "shade5" },
        { "exactly 0.5 is off", { 0.5f, 0, 0 }, { 0, 0.5f, 0 }, { true, true, true }, "dialog_red" },
        { "just above 0.5 is on", { 0.51f, 0, 0 }, { 0, 0, 0 }, { false, true, true }, "dialog_red" },
        { "TAIL muted, TRANSIENT soloed", { 0, 0, 1 }, { 1, 0, 0 }, { true, false, false }, "shade5" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All six values are set on each pass, so nothing from the previous case stays.
        for (int i = 0; i < 3; ++i)
        {
            set ("mute", i, c.mutes[i]);
            set ("solo", i, c.solos[i]);
        }
        deliver_posted_messages();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (model().is_part_playing (i), c.heard[i]) << i;
            EXPECT_EQ (section_colours (i), c.heard[i] ? heard_colours (i) : silent_colours()) << i;
            EXPECT_EQ (get<TextToggleButton> ("wv" + juce::String (i + 1) + "_mute")->on_clr.get_name(), c.mute_on_colour);
        }
        // Each copy button's text colour follows whether the first layer in its id is heard.
        const auto copy = [&] (int layer) { return c.heard[layer] ? "wave_" + juce::String (layer + 1) + "_clr" : juce::String ("shade4"); };
        EXPECT_EQ (copy_colour ("wave1_wave2"), copy (0));
        EXPECT_EQ (copy_colour ("wave2_wave1"), copy (1));
        EXPECT_EQ (copy_colour ("wave2_wave3"), copy (1));
        EXPECT_EQ (copy_colour ("wave3_wave2"), copy (2));
    }

    // A heard layer whose file went keeps its colours but greys its file name.
    files.getChildFile ("layer 1.wav").deleteFile();
    // The last case left TRANSIENT soloed and TAIL muted; clearing the solo makes BODY heard and
    // recolours it with its file gone.
    set ("solo", 0, 0.0f);
    deliver_posted_messages();
    // BODY is heard, so its title keeps shade8, while its file name turns grey because the file
    // was deleted.
    EXPECT_EQ (get<TextLabel> ("wave_2_src")->text_clr.get_name(), "shade4");
    EXPECT_EQ (get<TextLabel> ("body")->text_clr.get_name(), "shade8");
}

TEST_F (MuteSolo, TheEditorDoesNotRecolourWhenItOpensButItsFileNamesFollowTheRule)
{
    load_all_layers();
    set ("mute", 0, 1.0f);
    deliver_posted_messages();
    // The editor opens after the mute: the layout colour is not recoloured, but the file name
    // labels already follow the rule.
    open_editor();
    EXPECT_EQ (*get<H_Layout> ("clr_line_1")->_named_strings.find ("back_clr"), "wave_1_clr") << "the layout's colour";
    EXPECT_EQ (get<TextLabel> ("wave_1_src")->text_clr.get_name(), "shade4");
    EXPECT_EQ (get<TextLabel> ("wave_2_src")->text_clr.get_name(), "text_normal");

    // The next change recolours, and now the muted TRANSIENT line turns grey.
    set ("mute", 1, 1.0f);
    deliver_posted_messages();
    EXPECT_EQ (*get<H_Layout> ("clr_line_1")->_named_strings.find ("back_clr"), "shade4");
}

TEST_F (MuteSoloOnScreen, APlainSoloClickIsExclusiveAndAModifierAddsTheLayer)
{
    KETTRIMA_NEEDS_DISPLAY();
    const struct
    {
        const char* button;
        juce::ModifierKeys keys;
        float expected[3];
    } steps[] = {
        { "wv1_solo", {}, { 1, 0, 0 } },
        { "wv3_solo", juce::ModifierKeys::shiftModifier, { 1, 0, 1 } },
        { "wv2_solo", juce::ModifierKeys::ctrlModifier, { 1, 1, 1 } },
        { "wv2_solo", {}, { 0, 0, 0 } }, // the other two off, then this one toggles off
        { "wv2_solo", {}, { 0, 1, 0 } },
        { "wv3_solo", juce::ModifierKeys::altModifier, { 0, 1, 1 } },
        { "wv1_solo", {}, { 1, 0, 0 } },
        { "wv1_solo", {}, { 0, 0, 0 } }, // the only soloed layer: no solo at all
        { "wv1_solo", {}, { 1, 0, 0 } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.button) + " with modifiers " + juce::String (step.keys.getRawFlags()));
        click (step.button, step.keys);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (solo (i), step.expected[i]) << i;
    }

    // A press that is released beside the button resets nothing.
    const auto beside = area_of ("wv2_solo").getCentre().toFloat() + juce::Point<float> (0, 200);
    // A press on the button, a drag 200 pixels down and a release there; the solos stay as the
    // last step left them, { 1, 0, 0 }.
    window->press (area_of ("wv2_solo").getCentre().toFloat());
    window->drag_to (beside);
    window->release (beside);
    deliver_posted_messages();
    EXPECT_EQ (solo (0), 1.0f);
    EXPECT_EQ (solo (1), 0.0f);
}

TEST_F (MuteSoloOnScreen, OneUndoAfterAPlainSoloClickBringsTheOtherSolosBackAndLeavesTheEditBefore)
{
    KETTRIMA_NEEDS_DISPLAY();
    click ("wv1_solo");
    click ("wv3_solo", juce::ModifierKeys::shiftModifier);

    // An edit between: one gesture on TAIL's gain as its own transaction.
    auto& gain = value ("wave_3_gain");
    // The gain gesture runs in its own transaction, so the solo click that follows gets a separate
    // undo step.
    undo().start_new_transaction (gain.transaction_name);
    gain.begin_gesture();
    gain.set_value_01_as_part_of_gesture (0.8f);
    gain.end_gesture();
    const auto steps = undo_steps();

    click ("wv2_solo");
    EXPECT_EQ (solo (0), 0.0f);
    EXPECT_EQ (solo (1), 1.0f);
    EXPECT_EQ (solo (2), 0.0f);
    EXPECT_EQ (undo_steps(), steps + 1) << "the click is one undo step";
    EXPECT_EQ (undo().getUndoDescription(), value ("wave_2_solo").transaction_name);

    // Emits the undo widget's mouse-down signal directly instead of clicking it.
    get<Layoutable> ("undo")->_observer._on_mouse_down.emit();
    deliver_posted_messages();
    // One undo brings back both solos the click turned off and keeps the gain edit made before the
    // click.
    EXPECT_EQ (solo (0), 1.0f);
    EXPECT_EQ (solo (1), 0.0f);
    EXPECT_EQ (solo (2), 1.0f);
    EXPECT_NEAR (gain.get_value_01(), 0.8f, 1.0e-5f);
    // BODY is silent again, because its solo was undone while the other two layers are soloed.
    EXPECT_EQ (section_colours (1), silent_colours());
}

TEST_F (MuteSoloOnScreen, TheTooltipLineOffersWhatAClickOnMuteOrSoloDoes)
{
    KETTRIMA_NEEDS_DISPLAY();
    auto* line = get<ToolTipWidget> ("tooltips");
    ASSERT_NE (line, nullptr);
    // Moves the mouse over the button and runs the timer callback directly, so the tooltip line
    // updates without waiting.
    const auto line_over = [&] (const char* id) {
        window->move_to (area_of (id).getCentre().toFloat());
        line->timerCallback();
        return line->getText();
    };

    const struct
    {
        const char* button;
        const char* parameter;
        const char* while_off;
        const char* while_on;
    } buttons[] = {
        { "wv1_mute", "wave_1_mute", "Click to mute the TRANSIENT.", "Click to un-mute the TRANSIENT." },
        { "wv1_solo", "wave_1_solo", "Click to solo the TRANSIENT.", "Click to un-solo the TRANSIENT." },
    };
    for (const auto& b : buttons)
    {
        SCOPED_TRACE (b.button);
        // Each button starts off and is clicked twice, so it ends in its starting state.
        ASSERT_EQ (value (b.parameter).get_value_01(), 0.0f);
        EXPECT_EQ (line_over (b.button), juce::String (b.while_off));
        click (b.button);
        ASSERT_EQ (value (b.parameter).get_value_01(), 1.0f);
        EXPECT_EQ (line_over (b.button), juce::String (b.while_on));
        click (b.button);
        ASSERT_EQ (value (b.parameter).get_value_01(), 0.0f);
        EXPECT_EQ (line_over (b.button), juce::String (b.while_off));
    }
}

TEST_F (MuteSoloOnScreen, PictureWithBodySoloedGreysTheOthersAndDimsTheMuteColour)
{
    KETTRIMA_NEEDS_DISPLAY();
    load_all_layers();
    ScopedDefaultFont font;
    click ("wv1_mute");
    ASSERT_EQ (value ("wave_1_mute").get_value_01(), 1.0f);
    const auto red = NamedColour ("dialog_red").get_colour();
    const auto shade4 = NamedColour ("shade4").get_colour();
    const auto shade5 = NamedColour ("shade5").get_colour();
    const auto mute_1 = area_of ("wv1_mute");
    const auto before = snapshot (*editor);
    // Before any solo, the muted TRANSIENT's button shows red.
    EXPECT_GT (pixels_of (before, mute_1, red), 0) << "a mute that decides shows red";

    click ("wv2_solo");
    const auto after = snapshot (*editor);
    write_png (after, "mute_solo_body_soloed");
    for (const auto* line : { "clr_line_1", "clr_line_3" })
    {
        const auto area = area_of (line);
        // A full count means the line of a layer that is not heard is filled solid with shade4.
        EXPECT_EQ (pixels_of (after, area, shade4), area.getWidth() * area.getHeight()) << line;
    }
    const auto body_line = area_of ("clr_line_2");
    EXPECT_EQ (pixels_of (after, body_line, NamedColour ("wave_2_clr").get_colour()), body_line.getWidth() * body_line.getHeight());
    // After BODY is soloed, the mute is still on but drawn in shade5 with no red left.
    EXPECT_EQ (pixels_of (after, mute_1, red), 0);
    EXPECT_GT (pixels_of (after, mute_1, shade5), 0) << "the mute is on, in the dimmed colour";
    for (const auto* title : { "transient", "tail" })
        EXPECT_GT (pixels_of (after, area_of (title), shade4), 0) << title;
    // The unheard TRANSIENT title shows no shade8, while the heard BODY title still does.
    EXPECT_EQ (pixels_of (after, area_of ("transient"), NamedColour ("shade8").get_colour()), 0);
    EXPECT_GT (pixels_of (after, area_of ("body"), NamedColour ("shade8").get_colour()), 0);
}
} // namespace ormo::test
