// The kick editor as a host opens it: built from the embedded description at its
// size, the components made in code in place, the log lines of its life, and
// closing that leaves nothing behind.

#include "KickEditorFixture.h"

#include "editor/WaveDisplay.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/TabbedLayout.h"
#include "ui/layouts/V_Layout.h"
#include "ui/plugin_ui/DefaultLookAndFeel.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/Syncable.h"
#include "ui/SyncableButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"
#include "widgets/UserMessageWidget.h"

#include <functional>
#include <vector>

namespace ormo::test
{
namespace
{
/** How many slots every signal of the instance that an editor may listen to holds. */
std::vector<int> connections_of (VornProcessor& processor)
{
    // The counts come in a fixed order, so two results can be compared element by element; the
    // parameters are appended in the order the registry's map yields them.
    auto& model = *processor.model;
    std::vector<int> counts {
        processor.undo_manager->_on_action.num_slots(),
        processor.undo_manager->_on_new_transaction.num_slots(),
        model.the_state->_on_patch_name_change.num_slots(),
        model.the_state->_on_unsaved_state_change.num_slots(),
        model.the_state->_on_patch_file_change.num_slots(),
        model.the_state->_on_state_set.num_slots(),
        processor.user_messages->get_signal().num_slots(),
        model.synth->on_kick_rendered.num_slots(),
    };
    // One count per wave state, then two per parameter; for example, 3 waves and 40 parameters add
    // 3 + 80 entries after the first 8.
    for (const auto& wave : model.wave_states)
        counts.push_back (wave->_on_wave_changed.num_slots());
    for (const auto& [id, param] : *model.param_registry->get_params())
    {
        counts.push_back (param->float_value->_on_value01_changed.num_slots());
        counts.push_back (param->float_value->_on_gesture_changed.num_slots());
    }
    return counts;
}

/** Every component below the editor, watched for its deletion. */
std::vector<juce::Component::SafePointer<juce::Component>> all_components_below (juce::Component& root)
{
    std::vector<juce::Component::SafePointer<juce::Component>> all;
    // A depth-first walk that records each child before its own children; the root itself is not
    // in the list.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            // A SafePointer becomes null when its component is deleted, so after the editor closes
            // every entry must read null.
            all.emplace_back (child);
            walk (*child);
        }
    };
    walk (root);
    return all;
}

bool look_and_feel_is_shared()
{
    // True only while the default look-and-feel is a DefaultLookAndFeel, i.e. while editors share
    // it.
    return dynamic_cast<DefaultLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
}
} // namespace

using KickEditor = KickEditorFixture;

TEST_F (KickEditor, OpensAtItsSizeWithTheComponentsMadeInCodeInPlace)
{
    EXPECT_EQ (editor->getWidth(), 1120);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_EQ (processor->open_editors.load(), 1);

    // The description attached what the code made, where its lines name it.
    auto* layer = get<OGL_Layout> ("ogl_master");
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->getParentComponent(), editor);
    // The OpenGL layer fills the whole editor, and the main rows fill the whole layer.
    EXPECT_EQ (layer->getBounds(), editor->getLocalBounds());
    auto* rows = get<FileDropLayout<V_Layout>> ("main_rows");
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (rows->getParentComponent(), layer);
    EXPECT_EQ (rows->getBounds(), layer->getLocalBounds());

    auto* display = get<WaveDisplay> ("wave_display");
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getParentComponent(), get<juce::Component> ("central"));
    // Whether the display is showing is checked only when the editor is on the desktop.
    EXPECT_TRUE (display->isShowing() || ! editor->isOnDesktop());
    // More than half the editor's width, i.e. wider than 560 of its 1120 pixels.
    EXPECT_GT (display->getWidth(), editor->getWidth() / 2);

    const juce::StringArray sections { "wave_1_layout", "wave_2_layout", "wave_3_layout" };
    // Starting at -1 lets the first section sit at x 0; after that each section has to lie
    // strictly to the right of the one before.
    int left = -1;
    for (const auto& id : sections)
    {
        auto* section = get<FileDropLayout<V_Layout>> (id);
        ASSERT_NE (section, nullptr) << id;
        EXPECT_EQ (section->getParentComponent(), get<juce::Component> ("waves")) << id;
        EXPECT_GT (section->getX(), left) << id << " lies right of the one before";
        left = section->getX();
    }

    // Kept for descriptions that place them, never shown by this one.
    for (const auto* id : { "fx_pages", "mod_pages", "crt_slider_name" })
    {
        auto* kept = get<juce::Component> (id);
        ASSERT_NE (kept, nullptr) << id;
        EXPECT_FALSE (kept->isShowing()) << id;
        // Having no parent is what keeps them hidden, even though the uikit still owns them.
        EXPECT_EQ (kept->getParentComponent(), nullptr) << id;
    }
    EXPECT_NE (get<TabbedLayout> ("fx_pages"), nullptr);

    // The logos offer their web pages.
    auto* maker = get<Layoutable> ("ormo_logo");
    auto* publisher = get<Layoutable> ("tarvo_logo");
    ASSERT_NE (maker, nullptr);
    ASSERT_NE (publisher, nullptr);
    EXPECT_EQ (maker->get_tooltip(), "Click to open " + TheVST::_company_url);
    EXPECT_EQ (publisher->get_tooltip(), "Click to open " + TheVST::_publisher_url);
    EXPECT_TRUE (TheVST::_publisher_url.startsWith ("https://"));
    EXPECT_NE (get<TextLabel> ("crt_slider_name"), nullptr);
}

TEST_F (KickEditor, EveryWidgetWithASyncIdIsBoundToThatParameter)
{
    int bound = 0;
    for (juce::HashMap<juce::String, juce::Component*>::Iterator it (editor->_uikit._components); it.next();)
    {
        auto* syncable = dynamic_cast<Syncable*> (it.getValue());
        // Skips components that have no parameter binding and syncables whose sync id is empty.
        if (syncable == nullptr || syncable->_sync_to.isEmpty())
            continue;
        std::shared_ptr<PluginParam> param;
        // Only buttons and labelled sliders give a parameter; any other syncable keeps a null
        // param and fails the comparison below.
        if (auto* button = dynamic_cast<SyncableButton*> (syncable))
            param = button->_param;
        else if (auto* slider = dynamic_cast<LabeledSlider*> (syncable))
            param = slider->_param;
        const auto wanted = model().param_registry->get_param (syncable->_sync_to);
        ASSERT_NE (wanted, nullptr) << it.getKey() << " names " << syncable->_sync_to;
        EXPECT_EQ (param, wanted) << it.getKey() << " is bound to " << syncable->_sync_to;
        ++bound;
    }
    // The number of bound widgets in the embedded description; adding or removing a line with a
    // sync id changes it.
    EXPECT_EQ (bound, 30);

    // A line's later parameter wins over its macro's, and "1.2f" reads as 1.2.
    int punch_buttons = 0;
    for (juce::HashMap<juce::String, juce::Component*>::Iterator it (editor->_uikit._components); it.next();)
    {
        if (auto* button = dynamic_cast<TextToggleButton*> (it.getValue()); button != nullptr && button->_sync_to == "punch_protect_on")
        {
            // 1.0 and "Punch Protect" come from the line itself, which overrides the values its
            // macro sets.
            EXPECT_FLOAT_EQ (button->border_strength, 1.0f);
            EXPECT_EQ (button->getButtonText(), "Punch Protect");
            ++punch_buttons;
        }
    }
    EXPECT_EQ (punch_buttons, 1);
    for (const auto* id : { "wave1_wave2", "wave2_wave1", "wave2_wave3", "wave3_wave2" })
    {
        auto* copy = get<TextActionButton> (id);
        ASSERT_NE (copy, nullptr) << id;
        EXPECT_FLOAT_EQ (copy->text_h, 1.2f) << id;
    }
}

TEST_F (KickEditor, OpensWithItsVersionTheTempoAndNoPitchBeforeTheFirstEstimate)
{
    // The instance has no sample rate yet, so its kick has no estimate.
    EXPECT_TRUE (model().synth->get_pitch_note_text().isEmpty());
    // The labels are filled by the editor's step, not by its constructor, so one step runs before
    // they are read.
    editor->on_timer_callback();

    struct Case
    {
        const char* id;
        const char* text;
    };
    for (const auto& c : { Case { "version", "1.3" }, Case { "bpm_value", "120" }, Case { "pitch_estimate", "?" }, Case { "pitch_hz", "???Hz" } })
    {
        auto* label = get<TextLabel> (c.id);
        ASSERT_NE (label, nullptr) << c.id;
        EXPECT_EQ (label->text, c.text) << c.id;
    }

    // The message line shows what the instance tells the user.
    auto* messages = get<UserMessageWidget> ("user_message");
    ASSERT_NE (messages, nullptr);
    editor->set_user_err_msg ("Can't load - invalid format!");
    EXPECT_EQ (messages->text, "Can't load - invalid format!");
    EXPECT_EQ (messages->text_clr.get_name(), messages->error_clr.get_name());
}

TEST_F (KickEditor, TheStepShowsTheTempoRoundedAndTheEstimateOfTheLastRender)
{
    auto* bpm = get<TextLabel> ("bpm_value");
    ASSERT_NE (bpm, nullptr);
    struct Case
    {
        double bpm;
        const char* shown;
    };
    // Rounds halves up: 119.5 shows 120, 119.49 shows 119, 120.4 stays 120, 120.5 shows 121.
    for (const auto& c : { Case { 119.5, "120" }, Case { 119.49, "119" }, Case { 120.4, "120" }, Case { 120.5, "121" }, Case { 60.0, "60" } })
    {
        processor->playhead->bpm = c.bpm;
        editor->on_timer_callback();
        EXPECT_EQ (bpm->text, c.shown) << c.bpm;
    }

    // Only with a sample rate does the synth render and estimate a pitch; the test waits up to 20
    // s for the estimate.
    processor->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (run_message_loop_until ([this] { return model().synth->get_pitch_note_text().isNotEmpty(); }, 20000));
    editor->on_timer_callback();
    EXPECT_EQ (get<TextLabel> ("pitch_estimate")->text, model().synth->get_pitch_note_text());
    EXPECT_EQ (get<TextLabel> ("pitch_hz")->text, model().synth->get_pitch_hz_text() + "Hz");
    EXPECT_NE (get<TextLabel> ("pitch_hz")->text, "???Hz");
}

TEST_F (KickEditor, AReloadBindsTheParametersAgainAndNothingElse)
{
    const auto connections = connections_of (*processor);
    const auto size = editor->getBounds();
    ASSERT_TRUE (editor->_layout_reader._layout_reload_callback);

    // Two reloads: if bindings were added instead of replaced, the counts would grow with each
    // reload.
    for (int reload = 0; reload < 2; ++reload)
        editor->_layout_reader._layout_reload_callback();

    // The same bindings, not a second set: a change reaches each widget once.
    EXPECT_EQ (connections_of (*processor), connections);
    EXPECT_EQ (editor->getBounds(), size);
    auto* slider = get<LabeledSlider> ("wv2_offset");
    ASSERT_NE (slider, nullptr);
    // After a reload the slider is still bound to the parameter its line names.
    EXPECT_EQ (slider->_param, model().param_registry->get_param ("wave_2_offset"));
}

TEST_F (KickEditor, LogsItsLifeAndCountsItselfOpen)
{
    close_editor();
    EXPECT_EQ (processor->open_editors.load(), 0);

    const auto ctor = count_in_log ("VornUi ctor");
    const auto dtor = count_in_log ("VornUi dtor");
    // SetUp deleted the settings file, so the editor finds OpenGL off and logs this once per
    // opening.
    const auto no_gl = count_in_log ("open_gl disabled in plugin settings - no try to activate opengl.");
    const auto parse_errors = count_in_log ("ERROR: while parsing dynamic layout");
    const auto failed_lookups = count_in_log ("ERROR: uikit ");

    open_editor();
    EXPECT_EQ (processor->open_editors.load(), 1);
    EXPECT_EQ (count_in_log ("VornUi ctor"), ctor + 1);
    EXPECT_EQ (count_in_log ("open_gl disabled in plugin settings - no try to activate opengl."), no_gl + 1)
        << "no settings file: OpenGL stays off";
    // Every line of the description found its keyword or its component, and every
    // binding and the first steps found their widgets.
    EXPECT_EQ (count_in_log ("ERROR: while parsing dynamic layout"), parse_errors);
    // The step looks up widgets by id, so it runs before the failed-lookup count is compared.
    editor->on_timer_callback();
    EXPECT_EQ (count_in_log ("ERROR: uikit "), failed_lookups);
    EXPECT_EQ (count_in_log ("VornUi dtor"), dtor);

    close_editor();
    EXPECT_EQ (processor->open_editors.load(), 0);
    EXPECT_EQ (count_in_log ("VornUi dtor"), dtor + 1);
}

TEST_F (KickEditor, EditorsOfTwoInstancesCloseInEitherOrder)
{
    close_editor();
    for (const bool first_closes_first : { true, false })
    {
        SCOPED_TRACE (first_closes_first ? "first closed first" : "second closed first");
        auto other = make_kick_processor();
        ASSERT_NE (other, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> a (processor->createEditorIfNeeded());
        std::unique_ptr<juce::AudioProcessorEditor> b (other->createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<VornUi*> (a.get()), nullptr);
        ASSERT_NE (dynamic_cast<VornUi*> (b.get()), nullptr);
        // While both editors are open they share one default look-and-feel.
        EXPECT_TRUE (look_and_feel_is_shared());

        auto close = [] (VornProcessor& p, std::unique_ptr<juce::AudioProcessorEditor>& e) {
            p.editorBeingDeleted (e.get());
            e.reset();
        };
        if (first_closes_first)
            close (*processor, a);
        else
            close (*other, b);

        // The other editor is intact: it still lays itself out and paints.
        auto& open = a != nullptr ? *a : *b;
        // Resizing makes the remaining editor lay itself out again, which would touch anything the
        // closed editor freed.
        open.setSize (700, 500);
        EXPECT_TRUE (look_and_feel_is_shared());
        const auto picture = snapshot (open);
        EXPECT_EQ (picture.getWidth(), open.getWidth());

        if (a != nullptr)
            close (*processor, a);
        if (b != nullptr)
            close (*other, b);
        // Only after both editors are gone does the default look-and-feel stop being a
        // DefaultLookAndFeel.
        EXPECT_FALSE (look_and_feel_is_shared()) << "the last editor frees the shared look-and-feel";
        EXPECT_EQ (processor->open_editors.load(), 0);
        EXPECT_EQ (other->open_editors.load(), 0);
    }
}

TEST_F (KickEditor, FiftyOpeningsLeaveNoComponentAndNoConnectionBehind)
{
    close_editor();
    const auto before = connections_of (*processor);

    for (int round = 0; round < 50; ++round)
    {
        open_editor();
        ASSERT_NE (editor, nullptr);
        // An open editor adds slots to the instance's signals; this shows that the comparison
        // after closing can detect leftover bindings.
        ASSERT_NE (connections_of (*processor), before) << "the editor listens to the instance";
        auto components = all_components_below (*editor);
        // Checks that the walk covers a real tree of more than 100 components, so the deletion
        // check below is not vacuous.
        ASSERT_GT (components.size(), 100u);
        close_editor();

        for (const auto& c : components)
            ASSERT_EQ (c.getComponent(), nullptr) << "a component of round " << round << " outlives the editor";
        // Every slot the editor added is gone once it closes; this is checked in every one of the
        // 50 rounds, so a leak stops the test at the round where it first appears.
        ASSERT_EQ (connections_of (*processor), before) << "round " << round;
    }
    EXPECT_EQ (processor->open_editors.load(), 0);
}
} // namespace ormo::test
