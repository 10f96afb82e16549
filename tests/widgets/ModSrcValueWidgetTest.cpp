/*
 * Checks the bar that shows a modulation source's value. Each test sets the value and polarity of
 * a test source, polls it through the widget's timer callback or the message loop, then reads the
 * painted pixels or counts repaint requests. A unipolar source fills from the left edge and a
 * bipolar one from the middle, clamped to the widget. Layout description lines are checked to
 * build the bars and ATVSlider knobs with their parameters.
 */
#include "PaintedWidgets.h"
#include "support/TestEnvironment.h"
#include "support/TestModSrc.h"
#include "ui/LayoutTestSupport.h"
#include "widgets/ATVSlider.h"
#include "widgets/ModSrcValueWidget.h"

#include <gtest/gtest.h>

#include <limits>

namespace ormo
{
namespace
{
/** A source of a set value and polarity. */
struct Source : test::TestModSrc
{
    Source() : TestModSrc ("source") {}
    bool is_bipolar() noexcept override { return bipolar; }
    bool bipolar = false;
};

/** Counts the repaints asked of a component; paints it as it would paint itself. */
struct RepaintCounter : juce::CachedComponentImage
{
    // Forwards paint to the component, so snapshots still show what it draws while this object
    // only counts.
    explicit RepaintCounter (juce::Component& c) : component (c) {}
    void paint (juce::Graphics& g) override { component.paint (g); }
    // Each invalidation, whole or partial, adds one to requests. The result is true because the
    // count is positive after the increment.
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    juce::Component& component;
    int requests = 0;
};

/** The columns of the first row that are painted, as [first, last + 1). */
juce::Range<int> painted_columns (const juce::Image& image)
{
    // Only row 0 is read. If columns 25 to 49 are painted, first ends as 25 and end as 50, giving
    // [25, 50). With no painted pixel the result is the empty range [0, 0), which the cases with
    // from = to = 0 expect.
    int first = -1, end = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, 0).getAlpha() != 0)
        {
            if (first < 0)
                first = x;
            end = x + 1;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, end);
}
} // namespace

TEST (ModSrcValueWidget, BarFromTheLeftOrFromTheMiddle)
{
    test::EditorLooks looks;
    const auto colour = test::colour_of ("mod_src_value");
    auto source = std::make_shared<Source>();
    ModSrcValueWidget widget (nullptr, source);

    // At a width of 100, a unipolar value v paints [0, 100v), clamped, so 1.5 paints everything
    // and -0.3 paints nothing. A bipolar value paints from column 50 by 50v, so -0.5 gives [25,
    // 50) and 3.0 is clamped to [50, 100).
    const struct
    {
        float value;
        bool bipolar;
        int from, to; // painted columns of 100
    } cases[] = {
        { 0.25f, false, 0, 25 }, { 0.0f, false, 0, 0 },   { 1.0f, false, 0, 100 }, { 1.5f, false, 0, 100 },
        { -0.3f, false, 0, 0 },  { 0.75f, false, 0, 75 }, { -0.5f, true, 25, 50 }, { 0.0f, true, 0, 0 },
        { 1.0f, true, 50, 100 }, { -1.0f, true, 0, 50 },  { 0.5f, true, 50, 75 },  { 3.0f, true, 50, 100 },
    };
    for (const auto& c : cases)
    {
        source->agg_value = c.value;
        source->bipolar = c.bipolar;
        // Polls the source directly instead of waiting for the timer, so the paint that follows
        // shows this case's value.
        widget.timerCallback();
        const auto image = test::painted (widget, 100, 10);
        const auto label = juce::String (c.value) + (c.bipolar ? " bipolar" : " unipolar");
        EXPECT_EQ (painted_columns (image), juce::Range<int> (c.from, c.to)) << label;
        // Both ends of a non-empty bar are checked at rows 9 and 5, so the bar must fill the
        // height in the named colour.
        if (c.to > c.from)
        {
            EXPECT_EQ (image.getPixelAt (c.from, 9), colour) << label;
            EXPECT_EQ (image.getPixelAt (c.to - 1, 5), colour) << label;
        }
        // The raw value is recorded, not the clamped one: 1.5 and -0.3 are expected unchanged.
        EXPECT_EQ (widget._last_painted_value, c.value) << label;
    }
}

TEST (ModSrcValueWidget, WithoutASourceNothingIsEverDrawn)
{
    test::EditorLooks looks;
    ModSrcValueWidget widget (nullptr, {});
    EXPECT_TRUE (widget.isTimerRunning());
    EXPECT_EQ (widget.getTimerInterval(), ModSrcValueWidget::poll_interval_ms);
    widget.timerCallback();
    const auto image = test::painted (widget, 100, 10);
    // All 1000 pixels must stay the default juce::Colour, transparent black.
    EXPECT_EQ (test::count_pixels (image, juce::Colour()), 100 * 10);
}

TEST (ModSrcValueWidget, RepaintsOnlyWhenTheValueChanged)
{
    test::EditorLooks looks;
    auto source = std::make_shared<Source>();
    source->agg_value = 0.5f;
    ModSrcValueWidget widget (nullptr, source);
    // The component takes ownership of the cached image it is given, so this object is not deleted
    // here.
    auto& counter = *new RepaintCounter (widget);
    widget.setCachedComponentImage (&counter);
    widget.setSize (100, 10);
    widget.setVisible (true);

    // The first step repaints although 0.5 was set before construction, because nothing has been
    // painted yet.
    const struct
    {
        float value;
        bool repaints;
    } steps[] = {
        { 0.5f, true }, { 0.5f, false }, { 0.6f, true }, { 0.6f, false },
        // A NaN asks for nothing; once painted it must not stop later repaints.
        { std::numeric_limits<float>::quiet_NaN(), false }, { 0.0f, true }, { 0.0f, false },
    };
    for (const auto& s : steps)
    {
        counter.requests = 0;
        source->agg_value = s.value;
        // Four poll intervals give the timer several chances to fire, so a step may ask more than
        // once and only one request is required.
        test::run_message_loop_for (4 * ModSrcValueWidget::poll_interval_ms);
        if (s.repaints)
            EXPECT_GE (counter.requests, 1) << s.value;
        else
            EXPECT_EQ (counter.requests, 0) << s.value;
        test::snapshot (widget); // what the editor's next paint does
    }
}

struct ModulationWidgetKeywords : test::LayoutFixture
{
    test::EditorLooks looks;
};

TEST_F (ModulationWidgetKeywords, DescriptionLinesMakeTheKnobAndTheBar)
{
    const int invalid_before = test::count_in_log ("invalid parameter");
    read ("NL=test_ui\n"
                 "    ATVSlider=depth dot=0.2 ring=0.15 symb_clr=\"gold\" sync_to=\"wave_1_pitch\"\n"
                 "    ATVSlider\n"
                 "    ModSrcValue=lfo_value\n"
                 "    ModSrcValue\n");
    EXPECT_EQ (test::count_in_log ("invalid parameter") - invalid_before, 0) << "every parameter is the widget's";

    auto* depth = find<ATVSlider> ("depth");
    ASSERT_NE (depth, nullptr);
    EXPECT_FLOAT_EQ (depth->dot, 0.2f);
    EXPECT_FLOAT_EQ (depth->ring, 0.15f);
    EXPECT_EQ (depth->symb_clr.get_name(), "gold");
    EXPECT_EQ (depth->_sync_to, "wave_1_pitch");
    EXPECT_EQ (depth->getMinimum(), -1.0);
    EXPECT_EQ (depth->getMaximum(), 1.0);
    // An unnamed element's id is its type name plus its position in the description, counting the
    // NL line as 1.
    EXPECT_NE (find<ATVSlider> ("ATVSlider_3_"), nullptr);

    for (const char* id : { "lfo_value", "ModSrcValue_5_" })
    {
        auto* bar = find<ModSrcValueWidget> (id);
        ASSERT_NE (bar, nullptr) << id;
        // Bars made from a description have no source yet, but their timer already runs.
        EXPECT_EQ (bar->source, nullptr) << id;
        EXPECT_TRUE (bar->isTimerRunning()) << id;
    }
    EXPECT_EQ (child_ids (root),
               (juce::StringArray { "depth", "ATVSlider_3_", "lfo_value", "ModSrcValue_5_" }));
}
} // namespace ormo
