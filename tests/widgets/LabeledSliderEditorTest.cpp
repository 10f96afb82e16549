/*
 * Builds a RecordingEditor from a two-slider description and binds it to the model's parameters.
 * It checks that only the selectable slider joins the editor's "slider" selection group. It also
 * checks that presses reaching the labelled slider beside its bar go to the editor's
 * slider_clicked, while left presses on the bar stay with the slider. The fixture clears stored
 * settings, builds and syncs the editor, and looks up both sliders. Teardown closes the window
 * first, then tells the processor before the editor is deleted.
 */
#include "WidgetTestSupport.h"
#include "ui/TestEditor.h"
#include "ui/UixHelper.h"
#include "widgets/LabeledSlider.h"

#include <gtest/gtest.h>

namespace ormo
{
namespace
{
/** Two labelled sliders side by side in the editor's top layer. */
const char* const two_sliders = "NL=plugin_ui\n"
                                "ASPECT_RATIO 1.0\n"
                                "    NL=ogl_master\n"
                                "        HL\n"
                                "            Slider=pitch style=\"bar\" bar_margin_w=0.1 sync_to=\"crv_pitch\"\n"
                                "            NonSelectableSlider=zoom style=\"bar\" bar_margin_w=0.1 sync_to=\"wd_zoom\"\n";

/** An editor that records the presses its labelled sliders report. */
struct RecordingEditor : test::TestEditor
{
    // TestEditor reads two_sliders as the layout description.
    explicit RecordingEditor (test::KickProcessor& p) : TestEditor (p, two_sliders) {}

    void slider_clicked (LabeledSlider* slider, const juce::MouseEvent& e) override
    {
        // Records the id and the button so the tests can check order and button together.
        clicks.add (slider->_id + (e.mods.isRightButtonDown() ? " right" : " left"));
    }

    juce::StringArray clicks;
};

struct SliderInEditor : test::WidgetModel
{
    SliderInEditor()
    {
        // Stored settings are forgotten before the editor is built, so they cannot change what it
        // shows.
        test::forget_settings();
        editor = std::make_unique<RecordingEditor> (*processor);
        // Binds each sync_to name to its parameter. pitch or zoom may be null here, so the tests
        // assert on them.
        UixHelper::sync_to_state (editor->_uikit, {}, *model.param_registry);
        pitch = editor->_uikit.get_as<LabeledSlider> ("pitch");
        zoom = editor->_uikit.get_as<LabeledSlider> ("zoom");
    }

    ~SliderInEditor() override
    {
        // The window goes before the editor it shows.
        window.reset();
        processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** Shows the editor 400 x 400: each slider 200 wide, its bar 280 high with 20 pixels
        of the labelled slider's own area on either side. */
    void show()
    {
        window = std::make_unique<test::TestWindow> (*editor, 400, 400);
        // Called explicitly so the editor lays out at 400 x 400 right away.
        editor->resized();
    }

    std::unique_ptr<RecordingEditor> editor;
    std::unique_ptr<test::TestWindow> window;
    LabeledSlider* pitch = nullptr;
    LabeledSlider* zoom = nullptr;
};
} // namespace

TEST_F (SliderInEditor, OnlySelectableSlidersJoinTheEditorsGroup)
{
    KETTRIMA_NEEDS_DISPLAY();
    ASSERT_TRUE (pitch != nullptr && zoom != nullptr);
    show();
    // With bar_margin_w 0.1 of the 200-pixel-wide labelled slider, the bar starts at x 20 and is
    // 160 wide.
    ASSERT_EQ (pitch->slider->getBounds(), juce::Rectangle<int> (20, 0, 160, 280));
    auto group = editor->_selection_groups.get_or_create ("slider");

    // (300, 100) lies on zoom's bar, which spans x 220..380. A press there selects nothing.
    window->click ({ 300.0f, 100.0f });
    EXPECT_EQ (group->_the_selected.get(), nullptr);
    window->click ({ 100.0f, 100.0f });
    EXPECT_EQ (group->_the_selected.get(), static_cast<Selectable*> (pitch));
    EXPECT_TRUE (pitch->slider->_selected);
    window->click ({ 300.0f, 100.0f });
    EXPECT_EQ (group->_the_selected.get(), static_cast<Selectable*> (pitch)) << "a non-selectable one leaves the selection";
    EXPECT_FALSE (zoom->slider->_selected);
}

TEST_F (SliderInEditor, PressesThatReachTheLabelledSliderGoToTheEditor)
{
    KETTRIMA_NEEDS_DISPLAY();
    ASSERT_TRUE (pitch != nullptr && zoom != nullptr);
    show();
    model.undo_manager->clearUndoHistory();
    // The value is read first so the test can show that the right drag wrote nothing.
    const float before = param ("crv_pitch")->float_value->get_value_01();
    // Counts the gesture begins and value changes that reach the host for crv_pitch.
    test::HostGestures host (*processor, host_index ("crv_pitch"));

    // A right drag on the bar: reported, nothing written.
    window->press ({ 100.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier);
    window->drag_to ({ 180.0f, 40.0f });
    window->release ({ 180.0f, 40.0f });
    EXPECT_EQ (editor->clicks, juce::StringArray ("pitch right"));
    EXPECT_EQ (param ("crv_pitch")->float_value->get_value_01(), before);
    EXPECT_TRUE (transactions.isEmpty());
    EXPECT_EQ (host.begins, 0);
    EXPECT_EQ (host.changes, 0);

    // A left press on the bar is the slider's own; beside the bar it reaches the editor.
    window->click ({ 100.0f, 100.0f });
    // x 10 lies in pitch's 20-pixel margin and x 390 in zoom's, which spans 380..400. The left
    // click on the bar just before adds no entry.
    window->click ({ 10.0f, 100.0f });
    window->click ({ 390.0f, 100.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (editor->clicks, (juce::StringArray { "pitch right", "pitch left", "zoom right" }));
}
} // namespace ormo
