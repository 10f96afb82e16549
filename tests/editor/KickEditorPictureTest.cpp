// The whole kick editor painted at its opening size with a rendered kick: the
// picture is written for a look, and pixels are checked inside elements found by id.

#include "KickEditorFixture.h"

#include "editor/WaveDisplay.h"
#include "state/ParamRegistry.h"
#include "ui/ColourRegistry.h"
#include "widgets/LabeledSlider.h"

namespace ormo::test
{
namespace
{
juce::Colour named (const char* name)
{
    return ColourRegistry::_the_registry._get_clr (name);
}

/** The element's area in the editor's pixels. */
juce::Rectangle<int> area_of (VornUi& editor, juce::Component& element)
{
    return editor.getLocalArea (&element, element.getLocalBounds());
}

/** How many pixels of the image area have exactly the colour. */
int count_colour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += image.getPixelAt (x, y) == colour ? 1 : 0;
    return n;
}
/** Where the grab colour lies inside the area, as a share from its low end: from the
    left for a row, from the bottom for a column; -1 when it is not there. */
double grab_position (const juce::Image& image, juce::Rectangle<int> area, juce::Colour grab, bool vertical)
{
    double sum = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) == grab)
            {
                sum += vertical ? (double) (area.getBottom() - 1 - y) / (area.getHeight() - 1) : (double) (x - area.getX()) / (area.getWidth() - 1);
                ++n;
            }
    return n > 0 ? sum / n : -1.0;
}
} // namespace

using KickEditorPicture = KickEditorFixture;

TEST_F (KickEditorPicture, WholeEditorShowsItsRowsTheKickAndTheControls)
{
    ScopedDefaultFont font;
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (run_message_loop_until ([this] {
        return model().synth->get_newest_kick()->sample_rate == 48000.0 && ! model().synth->needs_update.load();
    }, 20000));
    // One step of the editor and of the display: labels and paths follow the new kick.
    editor->on_timer_callback();
    auto* display = get<WaveDisplay> ("wave_display");
    ASSERT_NE (display, nullptr);
    display->timerCallback();

    const auto picture = snapshot (*editor);
    write_png (picture, "kick_editor");
    ASSERT_EQ (picture.getWidth(), 1120);
    ASSERT_EQ (picture.getHeight(), 800);

    // The top row's background, left of the publisher's logo.
    auto* top_row = get<juce::Component> ("top_row");
    ASSERT_NE (top_row, nullptr);
    const auto top = area_of (*editor, *top_row);
    EXPECT_EQ (top.getY(), 0);
    EXPECT_EQ (top.getWidth(), 1120);
    EXPECT_EQ (picture.getPixelAt (top.getX() + 4, top.getCentreY()), named ("shade1"));

    // The empty start of the main row shows the panel.
    auto* central = get<juce::Component> ("central");
    ASSERT_NE (central, nullptr);
    const auto centre_column = area_of (*editor, *central);
    EXPECT_EQ (picture.getPixelAt (centre_column.getX() / 2, centre_column.getCentreY()), named ("panel_back_clr"));

    // The wave display: the ruler band in the colour its layout line gives it, and
    // the kick drawn above it.
    const auto shown = area_of (*editor, *display);
    const auto ruler = shown.withTop (shown.getY() + display->get_ruler_top());
    EXPECT_GT (count_colour (picture, ruler, named ("shade2")), ruler.getWidth() * ruler.getHeight() / 2);
    const auto curves = shown.withBottom (shown.getY() + display->get_ruler_top());
    EXPECT_GT (count_colour (picture, curves, named ("wave_clr")), 200) << "the kick's outline";

    // Slider grabs in the colours their lines give them, where the values put them.
    struct Grab
    {
        const char* id;
        const char* colour;
        bool vertical;
    };
    for (const auto& g : { Grab { "wv1_gain", "wave_1_clr", true }, Grab { "wv3_pitch", "wave_3_clr", true }, Grab { "pitch", "shade7", false } })
    {
        auto* slider = get<LabeledSlider> (g.id);
        ASSERT_NE (slider, nullptr) << g.id;
        const auto value = slider->_param->float_value->get_value_01();
        const auto at = grab_position (picture, area_of (*editor, *slider->slider), named (g.colour), g.vertical);
        EXPECT_NEAR (at, value, 0.05) << g.id << " grab in " << g.colour;
    }
}
} // namespace ormo::test
