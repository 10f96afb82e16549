/*
 * Checks the plugin editor through TestEditor on a KickProcessor: its opening size from the stored
 * scale and the instance's last height, how a resize stores the scale, the popup font, the shared
 * default look and feel, user messages, the reload callbacks, the timer and keys, and the software
 * start path with its painting. The EditorBase fixture clears stored settings before each test.
 * make_processor lets a case preset settings before any editor exists. settings_text reads the
 * settings file from disk, so tests can tell whether sizing wrote anything.
 */
#include "support/LogReader.h"
#include "support/TestEnvironment.h"
#include "support/UiHarness.h"
#include "ui/plugin_ui/DefaultLookAndFeel.h"
#include "ui/SettingKeys.h"
#include "ui/TestEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace ormo;
using test::KickProcessor;
using test::TestEditor;

namespace
{
class EditorBase : public ::testing::Test
{
protected:
    // Each test starts from default settings rather than from what an earlier test stored.
    void SetUp() override { test::forget_settings(); }

    // The callback edits the new processor's plugin_settings before any editor is built from them.
    std::unique_ptr<KickProcessor> make_processor (std::function<void (juce::PropertiesFile&)> settings = {})
    {
        auto processor = std::make_unique<KickProcessor>();
        if (settings)
            settings (processor->plugin_settings);
        return processor;
    }

    // Reads the file itself, so a value held only in memory does not count as written.
    static juce::String settings_text() { return PluginProcessor::get_settings_file().loadFileAsString(); }
};
} // namespace

TEST_F (EditorBase, SizeComesFromScaleAspectAndTheInstancesLastHeight)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::PropertiesFile&)> settings;
        int height_before; ///< a first editor of the instance is resized to it; 0 for none
        int width, height;
    };
    // At scale 1 the editor is 1120 × 800, with width = 1.4 × height. Scale 10 is clamped to 4
    // (4480 × 3200) and 0.1 to 0.25 (280 × 200). A first editor left 900 high makes the next one
    // 1260 × 900, unless IGNORE_STORED_UI_SIZE sends it back to the stored scale: 0.5 gives 560 ×
    // 400.
    const std::vector<Case> cases {
        { "defaults", {}, 0, 1120, 800 },
        { "scale 10, clamped to 4", [] (auto& s) { s.setValue (ID::DEFAULT_UI_SCALE, 10.0); }, 0, 4480, 3200 },
        { "scale 0.1, clamped to 0.25", [] (auto& s) { s.setValue (ID::DEFAULT_UI_SCALE, 0.1); }, 0, 280, 200 },
        { "scale 1.5", [] (auto& s) { s.setValue (ID::DEFAULT_UI_SCALE, 1.5); }, 0, 1680, 1200 },
        { "reopened after a resize", {}, 900, 1260, 900 },
        { "reopened after a resize, stored size ignored",
          [] (auto& s) {
              s.setValue (ID::IGNORE_STORED_UI_SIZE, true);
              s.setValue (ID::DEFAULT_UI_SCALE, 0.5);
          },
          900, 560, 400 },
        { "key names in any letter case", [] (auto& s) { s.setValue ("default_ui_scale", 2.0); }, 0, 2240, 1600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared per case, since SetUp runs once for the whole loop and one case's settings must
        // not reach the next.
        test::forget_settings();
        auto processor = make_processor (c.settings);
        if (c.height_before > 0)
        {
            // The processor remembers the first editor's height after it closes. Its width of 700
            // does not carry over, because the ratio sets the width.
            auto first = std::make_unique<TestEditor> (*processor);
            first->setSize (700, c.height_before);
            test::close_editor (*processor, first);
        }

        // Taken after the first editor has closed, so only the second editor's sizing is compared.
        const auto settings_before = settings_text();
        auto editor = std::make_unique<TestEditor> (*processor);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_EQ (processor->_remembered_editor_height, c.height);
        // The layer fills the editor.
        EXPECT_EQ (editor->layer().getBounds(), editor->getLocalBounds());
        // Sizing never writes the settings.
        EXPECT_EQ (settings_text(), settings_before);
        EXPECT_FALSE (processor->plugin_settings.needsToBeSaved());

        // The user may resize within the display, at the layout's aspect ratio.
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_TRUE (editor->isResizable());
        // Compared with 1.4f, so the ratio is held in single precision.
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.4f);
        EXPECT_EQ (constrainer->getMinimumWidth(), 150);
        EXPECT_EQ (constrainer->getMinimumHeight(), 400);
        // This fallback area is used when no display contains the editor.
        auto area = juce::Rectangle<int> (1920, 1080);
        if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds()))
            area = display->userArea;
        EXPECT_EQ (constrainer->getMaximumWidth(), juce::jmax (150, area.getWidth()));
        // On a display 1080 high the maximum height is 1056. The minimums of 150 and 400 win on
        // tiny displays.
        EXPECT_EQ (constrainer->getMaximumHeight(), juce::jmax (400, area.getHeight() - 24));
        test::close_editor (*processor, editor);
    }
}

TEST_F (EditorBase, RememberedScaleFollowsEveryLaterResizeInSinglePrecision)
{
    // With REMEMBER_UI_DIMENSIONS on, each resize stores height / 800 as the scale.
    auto processor = make_processor ([] (auto& s) { s.setValue (ID::REMEMBER_UI_DIMENSIONS, true); });
    auto editor = std::make_unique<TestEditor> (*processor);
    EXPECT_FALSE (processor->plugin_settings.containsKey (ID::DEFAULT_UI_SCALE)) << "sizing stores nothing";

    struct Case
    {
        int height;
        const char* stored;
    };
    // 999 / 800 = 1.24875 is not exact in float, so it is stored as 1.2487499713897705. Heights
    // 1000 and 400 give the exact values 1.25 and 0.5.
    for (const auto& c : { Case { 1000, "1.25" }, Case { 999, "1.2487499713897705" }, Case { 400, "0.5" } })
    {
        editor->setSize (1400, c.height);
        EXPECT_EQ (processor->plugin_settings.getValue (ID::DEFAULT_UI_SCALE), c.stored) << c.height;
        // The stored scale is a float quotient widened to double, not the double quotient.
        EXPECT_DOUBLE_EQ (processor->plugin_settings.getDoubleValue (ID::DEFAULT_UI_SCALE), (double) (float) (c.height / 800.0));
        // Written at once.
        EXPECT_TRUE (settings_text().contains ("\"" + juce::String (c.stored) + "\"")) << settings_text();
        EXPECT_FALSE (processor->plugin_settings.needsToBeSaved());
    }
    test::close_editor (*processor, editor);

    // The next editor of a new instance opens at the stored scale.
    processor = make_processor();
    editor = std::make_unique<TestEditor> (*processor);
    EXPECT_EQ (editor->getHeight(), 400);
    test::close_editor (*processor, editor);
}

TEST_F (EditorBase, PopupFontFollowsTheEditorHeightWithinLimits)
{
    auto processor = make_processor();
    auto editor = std::make_unique<TestEditor> (*processor);
    auto* laf = dynamic_cast<LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (laf, nullptr);
    // The font is height / 40, which gives 20 at the opening height of 800.
    EXPECT_FLOAT_EQ (laf->_popup_font_height, 20.0f);

    struct Case
    {
        int height;
        float font;
    };
    // 400 → 10, raised to the floor of 14. 2000 → 50, cut to the cap of 40. 1000 → 25. Height 0
    // falls to 14.
    for (const auto& c : { Case { 400, 14.0f }, Case { 2000, 40.0f }, Case { 800, 20.0f }, Case { 1000, 25.0f }, Case { 0, 14.0f } })
    {
        editor->setSize (700, c.height);
        EXPECT_FLOAT_EQ (laf->_popup_font_height, c.font) << c.height;
        EXPECT_FLOAT_EQ (laf->getPopupMenuFont().getHeight(), c.font) << c.height;
    }
    // A zero height leaves the layer and the remembered height alone.
    EXPECT_EQ (processor->_remembered_editor_height, 1000);
    EXPECT_EQ (editor->layer().getHeight(), 1000);
    test::close_editor (*processor, editor);
}

TEST_F (EditorBase, OpenEditorsShareOneDefaultLookAndFeelWithTheEmbeddedFont)
{
    auto processor = make_processor();
    const auto* framework_default = &juce::LookAndFeel::getDefaultLookAndFeel();
    // Before any editor exists, the framework's own look and feel is the default.
    ASSERT_EQ (dynamic_cast<const DefaultLookAndFeel*> (framework_default), nullptr);
    EXPECT_EQ (processor->open_editors, 0);

    auto first = std::make_unique<TestEditor> (*processor);
    EXPECT_EQ (processor->open_editors, 1);
    // The first editor installs the shared look and feel. Its scheme takes the widget background
    // and the outline from the colour table.
    auto* shared = dynamic_cast<DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (shared->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground),
               NamedColour ("panel_back_clr").get_colour());
    EXPECT_EQ (shared->getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::outline),
               NamedColour ("shade5").get_colour());
    EXPECT_EQ (shared->getTypefaceForFont (juce::Font (12.0f))->getName(), "Barlow");

    auto second = std::make_unique<TestEditor> (*processor);
    EXPECT_EQ (processor->open_editors, 2);
    // A second editor reuses the same instance, which is removed only when open_editors is back to
    // 0.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    test::close_editor (*processor, first);
    EXPECT_EQ (processor->open_editors, 1);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), shared);

    test::close_editor (*processor, second);
    EXPECT_EQ (processor->open_editors, 0);
    EXPECT_EQ (dynamic_cast<DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorBase, UserMessagesAreLoggedAndShown)
{
    auto processor = make_processor();
    auto editor = std::make_unique<TestEditor> (*processor);
    // A fresh Uuid makes each text unique, so counting the log finds only this run's lines.
    const auto info = "sample loaded " + juce::Uuid().toString();
    const auto error = "sample missing " + juce::Uuid().toString();

    editor->set_user_info_msg (info);
    EXPECT_EQ (processor->user_messages->get_info_text(), info);
    EXPECT_EQ (test::count_in_log (info), 1);

    editor->set_user_err_msg (error);
    EXPECT_EQ (processor->user_messages->get_error_text(), error);
    // Errors are logged with an "ERROR - " prefix and a trailing run of 52 '#' characters.
    EXPECT_EQ (test::count_in_log ("ERROR - " + error + " " + juce::String::repeatedString ("#", 52)), 1);
    test::close_editor (*processor, editor);
}

TEST_F (EditorBase, ReloadCallbacksBindSizeLayOutAndRepaint)
{
    auto processor = make_processor();
    auto editor = std::make_unique<TestEditor> (*processor);
    ASSERT_TRUE (editor->_colour_updater._on_colours_changed != nullptr);
    ASSERT_TRUE (editor->_layout_reader._layout_reload_callback != nullptr);

    // The colour reload and the layout reload are checked the same way.
    for (auto* callback : { &editor->_colour_updater._on_colours_changed, &editor->_layout_reader._layout_reload_callback })
    {
        // A host made the window smaller; a reload sizes it from the last height again.
        const auto updates = editor->layout_updates;
        editor->layer().setBounds (0, 0, 10, 10);
        // The layer is squeezed to 10 × 10 and 600 is remembered. A reload must then size the
        // editor to 840 × 600 (600 × 1.4), lay out exactly once and stretch the layer to match.
        processor->_remembered_editor_height = 600;
        (*callback)();
        EXPECT_EQ (editor->layout_updates, updates + 1);
        EXPECT_EQ (editor->getBounds().getWidth(), 840);
        EXPECT_EQ (editor->getHeight(), 600);
        EXPECT_EQ (editor->layer().getBounds(), juce::Rectangle<int> (0, 0, 840, 600));
    }
    test::close_editor (*processor, editor);
}

TEST_F (EditorBase, TimerRunsTheEditorsWorkEvery50ms)
{
    auto processor = make_processor();
    auto editor = std::make_unique<TestEditor> (*processor);
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 50);
    // Waits up to 2000 ms of message loop for two timer calls.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return editor->timer_calls >= 2; }, 2000));
    EXPECT_TRUE (editor->getWantsKeyboardFocus());
    EXPECT_TRUE (editor->isKeyboardFocusContainer());
    // Command-Z is not consumed by the editor.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    test::close_editor (*processor, editor);
}

TEST_F (EditorBase, SoftwareEditorLogsItsStartAndPaintsPanelAndGrip)
{
    auto processor = make_processor();
    // Log counts are taken before the editor exists, so each check sees only the lines this editor
    // adds.
    const auto read = test::count_in_log ("Read dynamic layout from binary description.");
    const auto disabled = test::count_in_log ("open_gl disabled in plugin settings - no try to activate opengl.");
    const auto open_gl = test::count_in_log ("OpenGL");

    auto editor = std::make_unique<TestEditor> (*processor);
    // With OpenGL off in the settings, the editor must log reading the layout once and the skipped
    // GL once, add no line mentioning OpenGL, and leave the layer without a context.
    EXPECT_FALSE (editor->_open_gl_disabled == false);
    EXPECT_EQ (test::count_in_log ("Read dynamic layout from binary description."), read + 1);
    EXPECT_EQ (test::count_in_log ("open_gl disabled in plugin settings - no try to activate opengl."), disabled + 1);
    EXPECT_EQ (test::count_in_log ("OpenGL"), open_gl);
    EXPECT_EQ (editor->layer()._configurator._context, nullptr);

    test::ScopedDefaultFont font;
    const auto image = test::snapshot (*editor);
    test::write_png (image, "editor_software");
    test::write_png (image.getClippedImage ({ 1070, 770, 50, 30 }).rescaled (400, 240, juce::Graphics::lowResamplingQuality),
                     "editor_software_corner");
    const auto panel = NamedColour ("panel_back_clr").get_colour();
    EXPECT_EQ (image.getPixelAt (5, 5), panel);
    EXPECT_EQ (image.getPixelAt (1000, 700), panel);

    // The grip's first light line runs from (1097.6, 801) to (1121, 777.6); the
    // framework's own corner resizer covers only the last 18 pixels.
    int bottom = -1, right = -1;
    // Finds the first non-panel pixel in the bottom row and in the right column, staying −1 if
    // there is none.
    for (int x = 0; x < 1120 && bottom < 0; ++x)
        if (image.getPixelAt (x, 799) != panel)
            bottom = x;
    for (int y = 0; y < 800 && right < 0; ++y)
        if (image.getPixelAt (1119, y) != panel)
            right = y;
    // The bounds allow about a pixel and a half on either side of 1097.6 and 777.6 for line
    // thickness and smoothing.
    EXPECT_GE (bottom, 1096);
    EXPECT_LE (bottom, 1099);
    EXPECT_GE (right, 776);
    EXPECT_LE (right, 779);
    test::close_editor (*processor, editor);
}
