/*
 * Checks every slider style keyword against a table of expected classes, parameters and looks.
 * Each Row gives a keyword, a class test, whether modulation and the disabled state change its
 * picture, and its parameter text. The first test builds all rows through the layout reader and
 * checks class and stored values. The second paints sliders from make in four states, three values
 * and two shapes and compares the pictures. The third checks that painting leaves the Graphics
 * context as it was. The fixture's gain parameter and source drive every bound slider, so show
 * must run before each paint.
 */
#include "support/LogReader.h"
#include "support/TestModSrc.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/layouts/V_Layout.h"
#include "ui/UiKit.h"
#include "widgets/LabeledSlider.h"
#include "widgets/styles/DialSliderStyle.h"
#include "widgets/styles/FlatBarSliderStyle.h"
#include "widgets/styles/FullDialStyle.h"
#include "widgets/styles/GenerativeSliderStyles.h"
#include "widgets/styles/LurnaSliderStyle.h"
#include "widgets/styles/StyleTestSupport.h"
#include "widgets/styles/VendralStyle.h"

#include <gtest/gtest.h>

#include <functional>

namespace ormo
{
namespace
{
// Class test for a Row: true when the style's dynamic type is Style or derives from it, false for
// a null pointer.
template <typename Style>
bool is (ISliderStyle* style)
{
    return dynamic_cast<Style*> (style) != nullptr;
}

/** Every keyword: its class, whether its picture shows the modulated value and a
    disabled look, and parameters of its own as a layout line gives them after
    "style" (numbers and quoted texts without blanks). */
struct Row
{
    const char* keyword;
    std::function<bool (ISliderStyle*)> is_its_class;
    bool shows_modulation, disabled_look;
    const char* parameters;
};

// The order must match ISliderStyle::keyword_table, which the first test checks entry by entry
// along with the count. Parameter texts hold no quoted blanks, because apply and the first test
// split them on spaces.
const Row rows[] = {
    { "bar", is<FlatBarSliderStyle>, true, true, "" },
    { "dial", is<DialSliderStyle>, true, true, "dial_frac=0.75 thick=0.15 thick_back=0.25" },
    { "full_dial", is<FullDialStyle>, false, true, "dial_frac=0.9 thick=0.12 grab_size=0.6" },
    { "lurna", is<LurnaSliderStyle>, true, false,
      "file_a=\"layer_disc_png\" file_b=\"layer_rays_png\" SX_a0=0.11 SX_a1=0.135 SY_a0=0.11 SY_a1=0.135 TX_a0=0.36 TX_a1=0.29 "
      "TY_a0=0.36 TY_a1=0.33 AL_a0=0.5 AL_a1=1 R_a0=0 R_a1=0 SX_b0=0.12 SX_b1=0.12 SY_b0=0.12 SY_b1=0.12 R_b0=-20 R_b1=20 "
      "TX_b0=0.33 TX_b1=0.33 TY_b0=0.35 TY_b1=0.35 AL_b0=0.6 AL_b1=1 orb_area_w=0.25 orb_size=2.5 non_bar_clr=\"trans_dark\" "
      "img_back_clr=\"shade2\" orb_clr=\"gold\"" },
    { "vendral", is<VendralStyle>, false, false, "image=\"fader_hills_png\" thick=0.025" },
    { "clr_dot", is<ColourDotStyle>, true, false, "ring_thick=0.05 min_r=0.2 alpha0=0.4 alpha1=1 back=\"shade2\"" },
    { "moire_lines", is<MoireLinesStyle>, true, false, "n_lines=9 line_thick=0.05 back=\"shade2\"" },
    { "spiral", is<SpiralStyle>, true, false, "n_circles=6 n_points=80 line_thick=0.025 back=\"shade2\"" },
    { "star", is<StarStyle>, true, false, "line_thick=0.03 back=\"shade2\"" },
    { "spread", is<SpreadStyle>, true, false, "line_thick=0.03 radius=0.6 back=\"shade2\"" },
    { "rose", is<RoseStyle>, true, false, "n_points=120 line_thick=0.02 max_phi=12 min_fact=1 max_fact=3 back=\"shade2\"" },
    { "irispos", is<IrisPosStyle>, false, false, "line_thick=0.03 radius=0.25 back=\"shade2\"" },
    { "tilt", is<TiltStyle>, true, false, "line_thick=0.04 back=\"shade2\"" },
    { "pan", is<PanStyle>, true, false, "line_thick=0.04 radius=0.5 dist=0.8 back=\"shade2\"" },
    { "gain", is<GainStyle>, true, false, "line_thick=0.04 db0=0.6 top_clr=\"orange\" bot_clr=\"green\" back=\"shade2\"" },
};

/** Writes a line's parameters into the element as the layout reader does: a text
    parameter, then the element's update; once more at the end. */
void apply (Layoutable& element, const juce::String& parameters)
{
    // Splits on spaces with no quote characters, so a quoted text with a blank would be cut apart;
    // empty tokens from doubled blanks are skipped.
    for (const auto& token : juce::StringArray::fromTokens (parameters.trim(), " ", ""))
    {
        if (token.isEmpty())
            continue;
        const auto name = token.upToFirstOccurrenceOf ("=", false, false);
        const auto value = token.fromFirstOccurrenceOf ("=", false, false);
        // A leading quote marks a text, stored without its quotes and followed at once by an
        // update; numbers are stored without one. Because make puts style="..." first, that update
        // runs before any of the style's own numbers are written.
        if (value.startsWith ("\""))
        {
            ASSERT_TRUE (element._named_strings.set (name, value.unquoted())) << name;
            element.updated_named_params();
        }
        else
        {
            ASSERT_TRUE (element._named_floats.set (name, value.getFloatValue())) << name;
        }
    }
    // This update also covers numbers written after the last text.
    element.updated_named_params();
}

/** Pictures stacked top to bottom on the panel colour. */
juce::Image stacked (const juce::Array<juce::Image>& rows_of_pictures)
{
    // Width is the widest picture and height the sum of heights; jmax (1, ...) keeps the image at
    // least 1 x 1 for an empty list.
    int w = 0, h = 0;
    for (const auto& r : rows_of_pictures)
    {
        w = juce::jmax (w, r.getWidth());
        h += r.getHeight();
    }
    juce::Image out (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff131313));
    int y = 0;
    for (const auto& r : rows_of_pictures)
    {
        g.drawImageAt (r, 0, y);
        y += r.getHeight();
    }
    return out;
}

enum class State
{
    unbound,
    bound,
    modulated,
    disabled
};

struct Gallery : test::StyledSliders
{
    /** A labelled slider of the row's style and parameters, in a state. */
    std::unique_ptr<LabeledSlider> make (const Row& row, State state)
    {
        auto s = std::make_unique<LabeledSlider> (nullptr, false);
        apply (*s, juce::String ("style=\"") + row.keyword + "\" " + row.parameters);
        // Every state but unbound binds to the shared gain parameter, so show changes them all at
        // once; the unbound slider gets its own range 0..1 and takes its value in paint.
        if (state != State::unbound)
            s->sync_to (gain, nullptr);
        else
            s->slider->setRange (0.0, 1.0);
        s->setEnabled (state != State::disabled);
        return s;
    }

    /** Sets what the sliders show: the value, and for modulated ones an offset. */
    void show (State state, float v)
    {
        gain->float_value->set_value_01_wo_um (v);
        const bool modulated = state == State::modulated;
        // The offset points toward the middle so the modulated value stays inside 0..1: v 0 gives
        // 0.35, 0.5 gives 0.15 and 1 gives 0.65.
        gain->modulated_value.agg_offset.set (modulated ? (v < 0.5f ? 0.35f : -0.35f) : 0.0f);
        // Modulated sliders also get a computer routing source at 0.5, for styles that draw
        // modulation only when it is routed; other states get an empty computer.
        gain->modulated_value.offset_computer.set_next (modulated ? test::make_computer ({ { source, 0.5f } })
                                                                  : std::make_shared<ModValueOffsetComputer>());
    }

    static juce::Image paint (LabeledSlider& s, State state, float v, int w, int h)
    {
        // Only the unbound slider takes the value here; bound ones follow gain as show set it.
        if (state == State::unbound)
            s.slider->setValue ((double) v, juce::dontSendNotification);
        s.setSize (w, h);
        s.update_layout();
        return test::snapshot (s);
    }

    // Shared by every slider the fixture makes.
    std::shared_ptr<PluginParam> gain = param ("crv_gain");
    std::shared_ptr<IModSrc> source = std::make_shared<test::TestModSrc> ("lfo");
};
} // namespace

TEST_F (Gallery, EveryKeywordMakesItsClassAndTakesItsParametersAfterTheStyle)
{
    ASSERT_EQ (ISliderStyle::keyword_table().size(), std::size (rows));
    V_Layout root (nullptr);
    UiKit kit ("test_ui");
    kit.add_initial_component ("test_ui", &root, false);
    LayoutReader reader (nullptr, &root, -1);

    // A layout text with the test_ui line, then one indented slider line per row, named s_ plus
    // the keyword.
    juce::String description = "NL=test_ui\n";
    for (const auto& row : rows)
        description << "    NonSelectableSlider=s_" << row.keyword << " style=\"" << row.keyword << "\" " << row.parameters << "\n";
    // The log keeps earlier messages, so new "invalid parameter" lines are counted as a
    // difference; any parameter the reader rejects fails the test.
    const int invalid_before = test::count_in_log ("invalid parameter");
    juce::MemoryInputStream stream (description.toRawUTF8(), description.getNumBytesAsUTF8(), false);
    reader._preprocess (stream);
    reader.add (kit);
    EXPECT_EQ (test::count_in_log ("invalid parameter") - invalid_before, 0);

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        EXPECT_STREQ (ISliderStyle::keyword_table()[i].keyword, row.keyword) << "the table's order";
        auto* s = dynamic_cast<LabeledSlider*> (kit._get_as_component (juce::String ("s_") + row.keyword));
        ASSERT_NE (s, nullptr) << row.keyword;
        ASSERT_NE (s->slider->_style, nullptr) << row.keyword;
        EXPECT_TRUE (row.is_its_class (s->slider->_style.get())) << row.keyword;
        EXPECT_EQ (s->slider->_style->get_style_name(), row.keyword);
        // Whatever the keyword, the slider ends in rotary drag with no text box.
        EXPECT_EQ (s->slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag) << row.keyword;
        EXPECT_EQ (s->slider->getTextBoxPosition(), juce::Slider::NoTextBox) << row.keyword;

        // Every number reached the style, and so does the copy the slider would make.
        const auto copy = s->slider->_style->clone();
        EXPECT_TRUE (row.is_its_class (copy.get())) << row.keyword;
        for (const auto& token : juce::StringArray::fromTokens (juce::String (row.parameters).trim(), " ", ""))
        {
            if (token.isEmpty())
                continue;
            const auto name = token.upToFirstOccurrenceOf ("=", false, false);
            const auto value = token.fromFirstOccurrenceOf ("=", false, false);
            // Parses as apply does: quoted tokens are looked up among named strings, the others
            // among named floats and compared exactly.
            if (value.startsWith ("\""))
                EXPECT_EQ (*s->_named_strings.find (name), value.unquoted()) << row.keyword << " " << name;
            else
                EXPECT_EQ (*s->_named_floats.find (name), value.getFloatValue()) << row.keyword << " " << name;
        }
    }
}

TEST_F (Gallery, EveryStyleOnWideAndTallSlidersInEveryState)
{
    // The indices bound = 1, modulated = 2 and disabled = 3 used below are positions in this
    // array.
    const State states[] = { State::unbound, State::bound, State::modulated, State::disabled };
    const float values[] = { 0.0f, 0.5f, 1.0f };
    const struct
    {
        const char* name;
        int w, h;
    } shapes[] = { { "horizontal", 150, 70 }, { "vertical", 60, 170 } };

    // Each slider decodes its pictures once and is painted in both shapes.
    juce::Array<juce::Image> picture_rows[2];
    for (const auto& row : rows)
    {
        std::vector<std::unique_ptr<LabeledSlider>> sliders;
        for (const auto state : states)
            sliders.push_back (make (row, state));

        for (int shape_index = 0; shape_index < 2; ++shape_index)
        {
            const auto& shape = shapes[shape_index];
            juce::Array<juce::Image> pictures;
            // [state][value], the slider alone
            juce::Image slider_alone[4][3];
            // Values run outer and states inner because show sets the shared parameter for one
            // state just before that state's slider is painted. slider_alone snapshots only the
            // inner slider, so the comparisons see the style's drawing alone.
            for (int vi = 0; vi < 3; ++vi)
                for (int si = 0; si < 4; ++si)
                {
                    show (states[si], values[vi]);
                    pictures.add (paint (*sliders[(size_t) si], states[si], values[vi], shape.w, shape.h));
                    slider_alone[si][vi] = test::snapshot (*sliders[(size_t) si]->slider);
                }
            picture_rows[shape_index].add (test::side_by_side (pictures));

            const auto label = juce::String (row.keyword) + " " + shape.name;
            const int bound = 1, modulated = 2, disabled = 3;
            // (The iris points up at 0 and at 1.)
            EXPECT_FALSE (test::same_picture (slider_alone[bound][0], slider_alone[bound][1])) << label << ": shows the value";
            EXPECT_FALSE (test::same_picture (slider_alone[0][0], slider_alone[0][1])) << label << ": unbound shows the value";
            bool modulation_shows = false, disabled_differs = false;
            // A difference at any one value counts, and the result must equal the row's flag, so a
            // row marked false must paint identically when modulated or disabled.
            for (int vi = 0; vi < 3; ++vi)
            {
                modulation_shows |= ! test::same_picture (slider_alone[bound][vi], slider_alone[modulated][vi]);
                disabled_differs |= ! test::same_picture (slider_alone[bound][vi], slider_alone[disabled][vi]);
            }
            EXPECT_EQ (modulation_shows, row.shows_modulation) << label;
            EXPECT_EQ (disabled_differs, row.disabled_look) << label;
        }
    }
    for (int shape_index = 0; shape_index < 2; ++shape_index)
        test::write_png (stacked (picture_rows[shape_index]), juce::String ("style_gallery_") + shapes[shape_index].name);
}

TEST_F (Gallery, NoStyleLeavesAClipOrATransformBehind)
{
    // Paint each style into an image, then mark two corners: both marks must land
    // where they are drawn, at their size.
    const juce::Colour mark (0xff12ab34);
    for (const auto& row : rows)
        for (const float v : { 0.0f, 0.3f, 1.0f })
        {
            auto s = make (row, State::modulated);
            show (State::modulated, v);
            s->setSize (90, 120);
            s->update_layout();
            auto& slider = *s->slider;
            juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
            {
                juce::Graphics g (image);
                // Paint runs on the same context that then draws the marks, so a clip or transform
                // the style leaves on g would move, shrink or hide the 3 x 3 marks.
                slider.paint (g);
                g.setColour (mark);
                g.fillRect (0, 0, 3, 3);
                g.fillRect (slider.getWidth() - 3, slider.getHeight() - 3, 3, 3);
            }
            const auto label = juce::String (row.keyword) + " at " + juce::String (v);
            EXPECT_EQ (image.getPixelAt (1, 1), mark) << label;
            EXPECT_EQ (image.getPixelAt (slider.getWidth() - 2, slider.getHeight() - 2), mark) << label;
            // (4, 4) lies outside the 3 x 3 mark, so a scale left on the context that enlarged the
            // mark would show here.
            EXPECT_NE (image.getPixelAt (4, 4), mark) << label;
        }
}
} // namespace ormo
