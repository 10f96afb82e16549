#include "ui/layouts/V_Layout.h"
#include "widgets/TextLabel.h"
#include "widgets/UpperCaseFilter.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ormo
{
namespace
{
/** The characters a patch name may hold. */
const juce::String patch_name_chars ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz _0123456789.+-");

struct Label : ::testing::Test
{
    Label()
    {
        test::read_embedded_colours();
        label.on_click.connect (&receiver, [this] { events.add ("click"); });
        label.on_right_click.connect (&receiver, [this] { events.add ("right click"); });
        label.on_mouse_up.connect (&receiver, [this] { events.add ("up"); });
        label.on_text_changed.connect (&receiver, [this] (juce::String t) { changes.add (t); });
        label.on_text_edited.connect (&receiver, [this] (juce::String t) { edits.add (t); });
    }

    /** An editable label (as the keyword TextEditor makes it) in a window, painted once. */
    void show_editable (const juce::String& text)
    {
        label.setEditable (true, false, false);
        label.set_text (text);
        window = std::make_unique<test::TestWindow> (label, 300, 40);
        test::snapshot (label);
    }

    /** Opens the editor with a click on the label. Other test processes share the X
        display and may take the keyboard focus at any moment, which commits an edit;
        a modal component inside the label stands in for the focus while the test
        types (the label then leaves its edit alone, as it does while it has the focus). */
    void open_editor()
    {
        focus_stand_in.reset();
        window->click ({ 150.0f, 20.0f });
        ASSERT_TRUE (label.isBeingEdited());
        focus_stand_in = std::make_unique<juce::Component>();
        label.addChildComponent (*focus_stand_in);
        focus_stand_in->enterModalState (false);
    }

    juce::TextEditor& editor()
    {
        auto* ed = label.getCurrentTextEditor();
        if (ed == nullptr)
            throw std::runtime_error ("the label's editor is closed");
        return *ed;
    }

    /** Keys typed into the open editor; its change reports arrive through the message loop. */
    void type (const juce::String& keys)
    {
        for (auto c : keys)
        {
            editor().keyPressed (juce::KeyPress ((int) c, {}, c));
            test::run_message_loop_for (5);
        }
    }

    void press_key (int code)
    {
        editor().keyPressed (juce::KeyPress (code));
        test::run_message_loop_for (5);
    }

    test::ScopedDefaultFont font;
    TextLabel label { nullptr, {} };
    std::unique_ptr<test::TestWindow> window;
    std::unique_ptr<juce::Component> focus_stand_in;
    Receiver receiver;
    juce::StringArray events, changes, edits;
};
} // namespace

TEST_F (Label, PressesCountOnlyOnTheDrawnText)
{
    KETTRIMA_NEEDS_DISPLAY();
    const struct
    {
        const char* text;
        bool hit_centre, hit_sides;
    } cases[] = { { "Hi", true, false }, { "   ", false, false }, { "", true, true } };

    test::TestWindow shown (label, 300, 40);
    for (const auto& c : cases)
    {
        label.set_text (c.text);
        label.resized();
        test::snapshot (label);
        const auto at = [&] (float x)
        {
            events.clear();
            shown.click ({ x, 20.0f });
            return events;
        };
        const juce::StringArray hit { "click", "up" };
        EXPECT_EQ (at (150.0f), c.hit_centre ? hit : juce::StringArray()) << "'" << c.text << "'";
        EXPECT_EQ (at (5.0f), c.hit_sides ? hit : juce::StringArray()) << "'" << c.text << "'";
        EXPECT_EQ (at (295.0f), c.hit_sides ? hit : juce::StringArray()) << "'" << c.text << "'";
    }
}

TEST_F (Label, RightPressGivesClickThenRightClickAndNeverEdits)
{
    KETTRIMA_NEEDS_DISPLAY();
    show_editable ("Kick");

    window->click ({ 150.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (events, (juce::StringArray { "click", "right click", "up" }));
    EXPECT_FALSE (label.isBeingEdited());

    // A control-click is a plain click and does not edit either.
    events.clear();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::ctrlModifier;
    window->click ({ 150.0f, 20.0f });
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_EQ (events, (juce::StringArray { "click", "up" }));
    EXPECT_FALSE (label.isBeingEdited());

    // A single plain click opens the editor, also beside the text, with the text selected.
    window->click ({ 10.0f, 20.0f });
    ASSERT_TRUE (label.isBeingEdited());
    EXPECT_EQ (editor().getText(), "Kick");
    EXPECT_EQ (editor().getHighlightedRegion(), juce::Range<int> (0, 4));
}

TEST_F (Label, InputIsLimitedInLengthAndCharacters)
{
    KETTRIMA_NEEDS_DISPLAY();
    label.max_len = 36.9f; // its integer part counts
    label.allowed_chars = patch_name_chars;
    show_editable ("");
    open_editor();

    type ("ab!c");
    EXPECT_EQ (editor().getText(), "abc") << "a character outside the set is dropped";
    type (juce::String::repeatedString ("x", 33));
    EXPECT_EQ (editor().getText().length(), 36);
    type ("y");
    EXPECT_EQ (editor().getText().length(), 36) << "a 37th character is dropped";

    // A paste keeps what still fits.
    editor().setHighlightedRegion ({ 30, 36 });
    editor().insertTextAtCaret ("0123456789");
    EXPECT_EQ (editor().getText(), "abc" + juce::String::repeatedString ("x", 27) + "012345");

    press_key (juce::KeyPress::returnKey);
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (edits, juce::StringArray (label.text));
    EXPECT_EQ (label.getText(), label.text);
}

TEST_F (Label, OnlyCommittedChangesAreEditsAndEveryKeystrokeIsAChange)
{
    KETTRIMA_NEEDS_DISPLAY();
    show_editable ("Kick");

    // Escape puts the text back.
    open_editor();
    type ("x");
    EXPECT_EQ (changes, juce::StringArray ("x"));
    press_key (juce::KeyPress::escapeKey);
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getText(), "Kick");
    EXPECT_EQ (label.text, "Kick");

    // Committed without a change.
    open_editor();
    press_key (juce::KeyPress::returnKey);
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_TRUE (edits.isEmpty());

    // Committed with a change: one edit, one change per keystroke.
    changes.clear();
    open_editor();
    type ("Snare");
    EXPECT_EQ (changes, (juce::StringArray { "S", "Sn", "Sna", "Snar", "Snare" }));
    press_key (juce::KeyPress::returnKey);
    EXPECT_EQ (edits, juce::StringArray ("Snare"));
    EXPECT_EQ (label.text, "Snare");
    EXPECT_EQ (label.getText(), "Snare");
}

TEST_F (Label, OnlyUppercaseStoresShowsAndTypesUpperCase)
{
    KETTRIMA_NEEDS_DISPLAY();
    label.only_uppercase = 1.0f;
    label.set_text ("deep kick");
    EXPECT_EQ (label.text, "DEEP KICK");
    EXPECT_EQ (label.getText(), "DEEP KICK");

    // A text written by the layout shows at the next resize, upper-cased.
    label.text = "boom";
    label.setSize (300, 40);
    label.resized();
    EXPECT_EQ (label.text, "BOOM");
    EXPECT_EQ (label.getText(), "BOOM");

    // Typed lower case passes only when the set has it, and is entered in upper case.
    const struct
    {
        const char* allowed;
        const char* typed;
        const char* entered;
    } cases[] = { { "", "ab1", "AB1" }, { "abc", "abCd", "AB" }, { "ABCD", "abCD", "CD" } };
    show_editable ("BOOM");
    for (const auto& c : cases)
    {
        label.allowed_chars = c.allowed;
        changes.clear();
        open_editor();
        type (c.typed);
        EXPECT_EQ (editor().getText(), c.entered) << c.allowed;
        EXPECT_EQ (changes[changes.size() - 1], c.entered) << c.allowed;
        press_key (juce::KeyPress::escapeKey);
    }

    // A committed edit is stored in upper case.
    label.allowed_chars = {};
    open_editor();
    editor().setText ("mixed Case", false);
    press_key (juce::KeyPress::returnKey);
    EXPECT_EQ (edits, juce::StringArray ("MIXED CASE"));
    EXPECT_EQ (label.text, "MIXED CASE");
}

TEST_F (Label, FilterCutsToTheLengthLeftBesideTheSelectionThenUpperCases)
{
    juce::TextEditor ed;
    ed.setText ("abcd", false);
    ed.setHighlightedRegion ({ 1, 3 });
    UpperCaseFilter filter (5, "abcdefxyz");
    // Five at most: four present, two of them selected and replaced, so three fit.
    EXPECT_EQ (filter.filterNewText (ed, "x-yzef"), "XYZ");
    UpperCaseFilter unlimited (0, {});
    EXPECT_EQ (unlimited.filterNewText (ed, "any text 1"), "ANY TEXT 1");
}

TEST_F (Label, JustificationPlacesTheText)
{
    const struct
    {
        float h, v;
        int column, row; // -1, 0, 1: left / centre / right and top / middle / bottom
    } cases[] = { { -1, -1, -1, -1 }, { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, { 0.5f, 0.5f, 0, 0 }, { 1, -1, 1, -1 }, { -1, 1, -1, 1 } };

    juce::Array<juce::Image> images;
    for (const auto& c : cases)
    {
        TextLabel l (nullptr, "Hi");
        l.h_just = c.h;
        l.v_just = c.v;
        l.text_h = 0.3f;
        l.setVisible (true);
        l.setSize (200, 100);
        l.resized();
        images.add (test::snapshot (l));
        const auto b = l._text_bounds;
        ASSERT_FALSE (b.isEmpty());
        const auto place = [] (float start, float end, float size)
        { return start < size * 0.1f ? -1 : (end > size * 0.9f ? 1 : (std::abs ((start + end) / 2 - size / 2) < 2.0f ? 0 : 9)); };
        EXPECT_EQ (place (b.getX(), b.getRight(), 200.0f), c.column) << c.h << " " << c.v;
        EXPECT_EQ (place (b.getY(), b.getBottom(), 100.0f), c.row) << c.h << " " << c.v;
    }
    test::write_png (test::side_by_side (images), "label_justification");
}

TEST_F (Label, DisabledLabelOrLayoutDrawsTheDisabledColour)
{
    const auto normal = NamedColour ("slider_selected").get_colour();
    const auto disabled = NamedColour ("text_disabled").get_colour();
    ASSERT_NE (normal, disabled);
    const auto count = [] (const juce::Image& image, juce::Colour c)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == c;
        return n;
    };

    juce::Array<juce::Image> images;
    for (int look = 0; look < 3; ++look)
    {
        V_Layout layout (nullptr);
        TextLabel l (nullptr, "KICK");
        layout.addAndMakeVisible (l);
        *l._named_strings.find ("text_clr") = "slider_selected";
        l.setEnabled (look != 1);
        layout.setEnabled (look != 2);
        l.setSize (120, 40);
        const auto image = test::snapshot (l);
        images.add (image);
        EXPECT_EQ (count (image, normal) > 20, look == 0) << look;
        EXPECT_EQ (count (image, disabled) > 20, look != 0) << look;
    }
    test::write_png (test::side_by_side (images), "label_disabled");
}

TEST_F (Label, WithoutWidthOrHeightNothingIsDrawnOrReported)
{
    for (const auto size : { juce::Point<int> (0, 40), juce::Point<int> (100, 0) })
    {
        TextLabel l (nullptr, "Kick");
        l.setVisible (true);
        l.setSize (size.x, size.y);
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        {
            juce::Graphics g (image);
            l.paint (g);
        }
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
        EXPECT_TRUE (l._text_bounds.isEmpty());
        EXPECT_EQ (l._text_bounds.getWidth() * l._text_bounds.getHeight(), 0.0f);
    }
}
} // namespace ormo
