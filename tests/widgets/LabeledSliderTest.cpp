/*
 * Tests LabeledSlider on its own and as read from descriptions. The areas covered are the height
 * split between slider and label, label alignment following the bar's direction, style parameters
 * that exist only after a style is chosen, and their removal when the style changes. It also
 * covers an unknown style, recolouring on selection, the label name before and after binding, the
 * widgets each keyword makes, single-click editing, and the embedded description's sliders and
 * labels. KnobStyle and KnobSlider hook style creation to count styles and updates. Layout reads a
 * description string into a "test_ui" kit under a column made in code.
 */
#include "support/LogReader.h"
#include "ui/EmbeddedResources.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/layouts/V_Layout.h"
#include "ui/SelectionGroup.h"
#include "ui/UiKit.h"
#include "ui/UixHelper.h"
#include "widgets/LabeledSlider.h"
#include "widgets/styles/FlatBarSliderStyle.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** A style with a parameter of its own ("knob_size") that also takes over the
    slider's "grab_size"; it counts the parameter passes it is told of. */
struct KnobStyle : FlatBarSliderStyle
{
    // "grab_size" replaces the slider's own entry while this style is active, as the
    // replaced-style test checks.
    void add_named_parameters (Layoutable& element) override
    {
        element._named_floats.add ("knob_size", &knob_size);
        element._named_floats.add ("grab_size", &own_grab_size);
    }
    // Counts every notification that the named parameters changed.
    void named_paremters_have_been_updated() override { ++updates; }
    juce::String get_style_name() override { return "knob"; }
    // The clone copies the counters and values along with the style.
    std::unique_ptr<ISliderStyle> clone() const override { return std::make_unique<KnobStyle> (*this); }

    float knob_size = 0.0f;
    float own_grab_size = 0.0f;
    int updates = 0;
};

/** A labelled slider that also knows the keyword "knob" and counts the styles it makes. */
struct KnobSlider : LabeledSlider
{
    KnobSlider() : LabeledSlider (nullptr, false) {}

    // `made` counts every call, whatever the keyword. So made == 1 shows that a style was made
    // only once.
    std::unique_ptr<ISliderStyle> _make_style (const juce::String& keyword) override
    {
        ++made;
        if (keyword == "knob")
            return std::make_unique<KnobStyle>();
        return LabeledSlider::_make_style (keyword);
    }

    // Null when there is no style or the style is not a KnobStyle.
    KnobStyle* knob() { return dynamic_cast<KnobStyle*> (slider->_style.get()); }

    int made = 0;
};

/** A kit "test_ui" under a column made in code, read from a description. */
struct Layout
{
    Layout() { kit.add_initial_component ("test_ui", &root, false); }

    void read (const juce::String& description)
    {
        // The stream reads the string's UTF-8 buffer without copying it. The buffer lives until
        // read() returns.
        juce::MemoryInputStream stream (description.toRawUTF8(), description.getNumBytesAsUTF8(), false);
        reader._preprocess (stream);
        // Preprocessing must come before add(), as with the embedded description.
        reader.add (kit);
    }

    template <typename T>
    T* find (const juce::String& id)
    {
        // dynamic_cast gives null both for a missing id and for a component of another type.
        return dynamic_cast<T*> (kit._get_as_component (id));
    }

    // Members are built in this order, so root exists when the reader is given its address.
    V_Layout root { nullptr };
    UiKit kit { "test_ui" };
    LayoutReader reader { nullptr, &root, -1 };
};

using LabelledSlider = test::WidgetModel;

int invalid_reports (const juce::String& name)
{
    // Counts over the whole log, so callers subtract a count taken before their read.
    return test::count_in_log ("invalid parameter: '" + name + "'");
}
} // namespace

TEST_F (LabelledSlider, HideLabelAndLabelShareSplitTheHeight)
{
    const struct
    {
        // Worked example: label_h 0.3 of 100 gives a 30-pixel label and a 70-pixel slider. Only
        // hide_label exactly 1 hides the label and gives the slider all 100 pixels; 0.99 and 2.0
        // do not.
        float hide_label, label_h;
        int slider_height, label_height;
        bool label_visible;
    } cases[] = {
        { 0.0f, 0.3f, 70, 30, true }, { 1.0f, 0.3f, 100, 0, false }, { 0.99f, 0.3f, 70, 30, true },
        { 2.0f, 0.3f, 70, 30, true }, { 0.0f, 0.2f, 80, 20, true },  { 1.0f, 0.2f, 100, 0, false },
    };
    for (const auto& c : cases)
    {
        LabeledSlider s (nullptr, false);
        s.hide_label = c.hide_label;
        s.label_h = c.label_h;
        s.setSize (60, 100);
        s.update_layout();
        const auto label = juce::String (c.hide_label) + " / " + juce::String (c.label_h);
        EXPECT_EQ (s.slider->getBounds(), juce::Rectangle<int> (0, 0, 60, c.slider_height)) << label;
        EXPECT_EQ (s.label->getHeight(), c.label_height) << label;
        if (c.label_visible)
        {
            EXPECT_EQ (s.label->getY(), c.slider_height) << label;
        }
        EXPECT_EQ (s.label->isVisible(), c.label_visible) << label;
    }

    // A label hidden once shows again when hide_label changes.
    LabeledSlider s (nullptr, false);
    s.hide_label = 1.0f;
    s.setSize (60, 100);
    s.update_layout();
    s.hide_label = 0.0f;
    s.update_layout();
    EXPECT_TRUE (s.label->isVisible());
    EXPECT_EQ (s.label->getHeight(), 30);
}

TEST_F (LabelledSlider, TheLabelFollowsTheBarsDirection)
{
    const struct
    {
        const char* style;
        int width, height;
        float h_just;
        float side_inset;
        int label_x;
    } cases[] = {
        { "bar", 200, 60, -1.0f, 0.1f, 20 }, // wide bar: left-aligned, indented like the bar
        { "bar", 30, 200, 0.0f, 0.0f, 0 },   // tall bar: centred, no inset
        { "Bar", 200, 60, 1.0f, 0.1f, 20 },  // no style: the label keeps its own justification
    };
    for (const auto& c : cases)
    {
        LabeledSlider s (nullptr, false);
        s.style = c.style;
        *s._named_floats.find ("bar_margin_w") = 0.1f;
        *s._named_floats.find ("h_just") = 1.0f;
        s.updated_named_params();
        s.setSize (c.width, c.height);
        s.update_layout();
        s.update_layout(); // the label's new inset shows at its next layout

        EXPECT_EQ (s.label->h_just, c.h_just) << c.style << " " << c.width;
        EXPECT_FLOAT_EQ (s.label->_size_hints.S, c.side_inset) << c.style << " " << c.width;
        EXPECT_EQ (s.label->getX(), c.label_x) << c.style << " " << c.width;
        // The bar's x is 0.1 × width truncated: 20 for 200 pixels, 3 for 30.
        EXPECT_EQ (s.slider->getX(), (int) (0.1f * (float) c.width)) << c.style << " " << c.width;
    }
}

TEST_F (LabelledSlider, StyleParametersAreAcceptedOnlyAfterTheStyle)
{
    const struct
    {
        const char* line;
        int invalid;
        float knob_size;
    } cases[] = {
        { "s knob_size=0.5 style=\"knob\"", 1, 0.0f },
        { "s style=\"knob\" knob_size=0.5", 0, 0.5f },
        { "s style=\"knob\" knob_size=0.5 style=\"knob\" knob_size=0.7", 0, 0.7f },
    };
    for (const auto& c : cases)
    {
        Layout layout;
        KnobSlider s;
        layout.kit.add_initial_component ("s", &s, false);
        const int before = invalid_reports ("knob_size");
        layout.read (juce::String ("NL=test_ui\n    ") + c.line + "\n");

        EXPECT_EQ (invalid_reports ("knob_size") - before, c.invalid) << c.line;
        ASSERT_NE (s.knob(), nullptr) << c.line;
        EXPECT_EQ (s.knob()->knob_size, c.knob_size) << c.line;
        // One style however often the line names it; every pass is told to it.
        EXPECT_EQ (s.made, 1) << c.line;
        // The style must hear of at least two parameter passes.
        EXPECT_GE (s.knob()->updates, 2) << c.line;
        // Choosing the knob style puts the slider in rotary drag mode.
        EXPECT_EQ (s.slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << c.line;
    }
}

TEST_F (LabelledSlider, AReplacedStyleLeavesNoParameterBehind)
{
    KnobSlider s;
    // With no style yet, "grab_size" points at the slider's own field.
    auto* const slider_grab = s._named_floats.find ("grab_size");
    ASSERT_EQ (slider_grab, &s.slider->grab_size);

    s.style = "knob";
    s.updated_named_params();
    ASSERT_NE (s.knob(), nullptr);
    EXPECT_EQ (s._named_floats.find ("knob_size"), &s.knob()->knob_size);
    EXPECT_EQ (s._named_floats.find ("grab_size"), &s.knob()->own_grab_size);
    const int entries = s._named_floats.size();

    // Another style: the old one's names go, the slider's own comes back.
    for (const char* next : { "bar", "knob", "no such style" })
    {
        s.style = next;
        s.updated_named_params();
        const bool knob = juce::String (next) == "knob";
        EXPECT_EQ (s.knob() != nullptr, knob) << next;
        EXPECT_EQ (s._named_floats.find ("knob_size"), knob ? &s.knob()->knob_size : nullptr) << next;
        EXPECT_EQ (s._named_floats.find ("grab_size"), knob ? &s.knob()->own_grab_size : slider_grab) << next;
        // The knob style adds "knob_size" and takes over "grab_size". Any other choice removes
        // "knob_size", giving one entry fewer, and points "grab_size" back at the slider.
        EXPECT_EQ (s._named_floats.size(), knob ? entries : entries - 1) << next;
    }
    // The last choice, "no such style", leaves no style object.
    EXPECT_EQ (s.slider->_style, nullptr);

    // Writing the old style's parameter now is refused by name.
    Layout layout;
    layout.kit.add_initial_component ("s", &s, false);
    const int before = invalid_reports ("knob_size");
    // knob_size is refused by name, while grab_size reaches the slider's own field.
    layout.read ("NL=test_ui\n    s knob_size=0.3 grab_size=0.25\n");
    EXPECT_EQ (invalid_reports ("knob_size") - before, 1);
    EXPECT_FLOAT_EQ (s.slider->grab_size, 0.25f);
}

TEST_F (LabelledSlider, UnknownStyleLeavesTheSliderRedAndDraggable)
{
    KETTRIMA_NEEDS_DISPLAY();
    Layout layout;
    // "Bar" is not a known style keyword, so no style is made.
    layout.read ("NL=test_ui\n"
                 "    NonSelectableSlider=zoom style=\"Bar\" sync_to=\"wd_zoom\"\n");
    auto* s = layout.find<LabeledSlider> ("zoom");
    ASSERT_NE (s, nullptr);
    UixHelper::sync_to_state (layout.kit, {}, *model.param_registry);
    EXPECT_EQ (s->slider->_style, nullptr);

    test::TestWindow window (*s, 300, 60);
    s->update_layout();
    const auto image = test::snapshot (*s);
    test::write_png (image, "labelled_slider_unknown_style");
    // The test expects opaque red at this point of the unstyled bar.
    EXPECT_EQ (image.getPixelAt (250, 20), juce::Colour (0xffff0000));

    const float before = param ("wd_zoom")->float_value->get_value_01();
    window.press ({ 200.0f, 20.0f });
    window.drag_to ({ 290.0f, 20.0f });
    window.release ({ 290.0f, 20.0f });
    EXPECT_GT (param ("wd_zoom")->float_value->get_value_01(), before);
    // The drag raises the value and records exactly one transaction named "change Zoom".
    EXPECT_EQ (transactions, juce::StringArray ("change Zoom"));
}

TEST_F (LabelledSlider, SelectionRecoloursLabelAndBar)
{
    KETTRIMA_NEEDS_DISPLAY();
    const auto selected_text = colour ("slider_selected_text");
    const auto selected_bar = colour ("slider_selected");
    const auto normal_bar = colour ("bar_slider_val");

    // Runs once normally and once with ignore_sel set. The test treats values below 0.5 as off.
    for (const float ignore_sel : { 0.0f, 1.0f })
    {
        Layout layout;
        layout.read ("NL=test_ui\n"
                     "    HL=row\n"
                     "        NonSelectableSlider=a style=\"bar\" sync_to=\"crv_gain\"\n"
                     "        NonSelectableSlider=b style=\"bar\" sync_to=\"crv_sat\"\n");
        auto* a = layout.find<LabeledSlider> ("a");
        auto* b = layout.find<LabeledSlider> ("b");
        ASSERT_TRUE (a != nullptr && b != nullptr);
        a->ignore_sel = ignore_sel;
        SelectionGroup group ("slider");
        a->join (group);
        b->join (group);
        UixHelper::sync_to_state (layout.kit, {}, *model.param_registry);
        // Sets the gain without the undo manager, so no transaction is recorded for it.
        param ("crv_gain")->float_value->set_value_01_wo_um (0.5f);

        test::TestWindow window (layout.root, 400, 100);
        layout.root.update_layout();
        const auto label_colour = [&] { return a->label->text_clr.get_name(); };
        // With ignore_sel set, the label shows "bar_slider_val" whether selected or not.
        const auto unselected_label = ignore_sel < 0.5f ? "slider_normal_text" : "bar_slider_val";
        EXPECT_EQ (label_colour(), unselected_label);

        // A press on the bar selects the labelled slider (and starts a drag).
        window.click ({ 100.0f, 30.0f });
        ASSERT_EQ (group._the_selected.get(), static_cast<Selectable*> (a));
        EXPECT_TRUE (a->slider->_selected);
        EXPECT_EQ (label_colour(), ignore_sel < 0.5f ? "slider_selected_text" : "bar_slider_val");
        auto image = test::snapshot (*a);
        test::write_png (image, "labelled_slider_selected_" + juce::String ((int) ignore_sel));
        EXPECT_EQ (image.getPixelAt (40, 30), selected_bar);
        // The bottom-left pixel is where the selection mark is drawn.
        EXPECT_EQ (image.getPixelAt (1, image.getHeight() - 5), colour ("slider_sel_indicator")) << "selection mark";

        // A resize gives the label its own colour again until the selection changes.
        a->setSize (200, 90);
        EXPECT_EQ (label_colour(), unselected_label);

        window.click ({ 300.0f, 30.0f });
        ASSERT_EQ (group._the_selected.get(), static_cast<Selectable*> (b));
        EXPECT_FALSE (a->slider->_selected);
        EXPECT_EQ (label_colour(), unselected_label);
        image = test::snapshot (*a);
        EXPECT_EQ (image.getPixelAt (40, 30), normal_bar);
        EXPECT_NE (image.getPixelAt (1, image.getHeight() - 5), colour ("slider_sel_indicator"));
        if (ignore_sel < 0.5f)
        {
            const auto label_image = test::snapshot (*b->label);
            int text_pixels = 0;
            for (int y = 0; y < label_image.getHeight(); ++y)
                for (int x = 0; x < label_image.getWidth(); ++x)
                    text_pixels += label_image.getPixelAt (x, y) == selected_text;
            EXPECT_GT (text_pixels, 5) << "the selected one's name in its selected colour";
        }
    }
}

TEST_F (LabelledSlider, TheNameShowsUntilTheParameterIsBound)
{
    Layout layout;
    layout.read ("NL=test_ui\n"
                 "    Slider=s name=\"NAME\" style=\"bar\" sync_to=\"crv_pitch\"\n");
    auto* s = layout.find<LabeledSlider> ("s");
    ASSERT_NE (s, nullptr);
    s->setSize (100, 100);
    s->update_layout();
    EXPECT_EQ (s->label->getText(), "NAME");
    // "INVALID" is the bound id before any binding.
    EXPECT_EQ (s->_bound_param_id, "INVALID");

    UixHelper::sync_to_state (layout.kit, {}, *model.param_registry);
    EXPECT_EQ (s->label->getText(), "Pitch");
    EXPECT_EQ (s->_bound_param_id, "crv_pitch");
    EXPECT_EQ (s->_bound_object_id, "crv_pitch");
    EXPECT_EQ (s->slider->_param, param ("crv_pitch"));

    // Binding the same parameter again changes nothing.
    s->label->set_text ("other");
    // Binding the same parameter again leaves the label text untouched.
    s->sync_to (param ("crv_pitch"), model.undo_manager);
    EXPECT_EQ (s->label->getText(), "other");

    // Another parameter: its display name.
    s->sync_to (param ("wave_2_gain"), model.undo_manager);
    EXPECT_EQ (s->label->getText(), "Gain");
    EXPECT_EQ (s->_bound_param_id, "wave_2_gain");
}

TEST_F (LabelledSlider, KeywordsMakeTheirWidgets)
{
    Layout layout;
    // Registers a "Label" keyword that would make a V_Layout. The description's Label lines still
    // yield TextLabels.
    layout.reader.add_keyword ("Label", [] { return new V_Layout (nullptr); });
    layout.read ("NL=test_ui\n"
                 "    Label=bpm text=\"BPM\"\n"
                 "    Slider=selectable\n"
                 "    NonSelectableSlider=fixed\n"
                 "    TextEditor=patch_name\n"
                 "    Label\n");
    auto* bpm = layout.find<TextLabel> ("bpm");
    auto* patch_name = layout.find<TextLabel> ("patch_name");
    ASSERT_NE (bpm, nullptr) << "the built-in keyword beats a registered one";
    ASSERT_NE (patch_name, nullptr);
    EXPECT_NE (layout.find<LabeledSlider> ("selectable"), nullptr);
    EXPECT_NE (layout.find<LabeledSlider> ("fixed"), nullptr);
    // The unnamed Label line is found under a generated id.
    EXPECT_NE (layout.find<TextLabel> ("Label_6_"), nullptr);

    bpm->setSize (100, 30);
    bpm->resized();
    EXPECT_EQ (bpm->getText(), "BPM");
    EXPECT_FALSE (bpm->isEditableOnSingleClick() || bpm->isEditableOnDoubleClick());
    EXPECT_TRUE (patch_name->isEditableOnSingleClick());
    EXPECT_FALSE (patch_name->isEditableOnDoubleClick());
    EXPECT_FALSE (patch_name->doesLossOfFocusDiscardChanges());
    EXPECT_TRUE (patch_name->getWantsKeyboardFocus());
    // The five widget lines give five children; the NL line names the root itself.
    EXPECT_EQ (layout.root.getNumChildComponents(), 5);
}

TEST_F (LabelledSlider, TextEditorEditsOnASingleClick)
{
    KETTRIMA_NEEDS_DISPLAY();
    Layout layout;
    layout.read ("NL=test_ui\n"
                 "    TextEditor=patch_name text=\"INIT\"\n"
                 "    Label=version text=\"1.3\"\n");
    test::TestWindow window (layout.root, 200, 80);
    layout.root.update_layout();
    auto* patch_name = layout.find<TextLabel> ("patch_name");
    auto* version = layout.find<TextLabel> ("version");
    ASSERT_TRUE (patch_name != nullptr && version != nullptr);

    // With two rows in 80 pixels, y 60 falls on the version label and y 20 on the text field.
    window.click ({ 100.0f, 60.0f });
    EXPECT_FALSE (version->isBeingEdited());
    window.click ({ 100.0f, 20.0f });
    ASSERT_TRUE (patch_name->isBeingEdited());
    EXPECT_EQ (patch_name->getCurrentTextEditor()->getText(), "INIT");
}

TEST_F (LabelledSlider, TheEmbeddedDescriptionsSlidersAndLabelsTakeEveryParameterTheyAreGiven)
{
    // The editor's own block, read into a kit of that name: components made in code
    // are missing here, but every widget line still makes its widget and stores its
    // parameters; none of a label's, a text field's or a slider's may be refused.
    V_Layout root (nullptr);
    UiKit kit ("plugin_ui");
    kit.add_initial_component ("plugin_ui", &root, false);
    LayoutReader reader (nullptr, &root, -1);
    auto stream = EmbeddedResources::open (EmbeddedResources::layout_description);
    ASSERT_NE (stream, nullptr);
    reader._preprocess (*stream);

    // As in the button test, only the log lines this read writes are scanned.
    const int log_lines_before = juce::StringArray::fromLines (test::read_log_file()).size();
    reader.add (kit);
    const auto log = juce::StringArray::fromLines (test::read_log_file());

    juce::StringArray refused;
    for (int i = log_lines_before; i + 1 < log.size(); ++i)
        if (log[i].contains ("invalid parameter: '"))
            refused.add (log[i + 1].fromFirstOccurrenceOf ("'", false, false).fromFirstOccurrenceOf (" ", false, false)
                         + "  <- " + log[i].fromFirstOccurrenceOf ("invalid parameter: ", true, false));
    for (const auto& line : refused)
        for (const char* keyword : { "Label=", "TextEditor=", "Slider=", "NonSelectableSlider=" })
            EXPECT_FALSE (line.startsWith (keyword)) << line;

    // The widgets are there, styled as their lines say.
    int sliders = 0;
    for (const char* id : { "master_gain", "wd_zoom", "wd_skew", "pitch", "gain", "wv1_offset", "wv3_gain" })
    {
        auto* s = kit.get_as<LabeledSlider> (id);
        ASSERT_NE (s, nullptr) << id;
        EXPECT_NE (s->slider->_style, nullptr) << id;
        // All seven must carry a sync_to name, so the count must reach 7.
        sliders += s->_sync_to.isNotEmpty();
    }
    EXPECT_EQ (sliders, 7);
    auto* patch_name = kit.get_as<TextLabel> ("patch_name");
    ASSERT_NE (patch_name, nullptr);
    EXPECT_TRUE (patch_name->isEditableOnSingleClick());
    EXPECT_NE (kit.get_as<TextLabel> ("bpm"), nullptr);
}
} // namespace ormo
