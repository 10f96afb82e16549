// The kick editor as a host opens it: built from the embedded description at its
// size, the components made in code in place, the log lines of its life, and
// closing that leaves nothing behind.

#include "KickEditorFixture.h"

#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/DefaultLookAndFeel.h"
#include "ui/FileDropLayout.h"
#include "ui/OGL_Layout.h"
#include "ui/TabbedLayout.h"
#include "ui/V_Layout.h"
#include "editor/WaveDisplay.h"

#include <functional>
#include <vector>

namespace ormo::test
{
namespace
{
/** How many slots every signal of the instance that an editor may listen to holds. */
std::vector<int> connections_of (VornProcessor& processor)
{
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
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            all.emplace_back (child);
            walk (*child);
        }
    };
    walk (root);
    return all;
}

bool look_and_feel_is_shared()
{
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
    EXPECT_EQ (layer->getBounds(), editor->getLocalBounds());
    auto* rows = get<FileDropLayout<V_Layout>> ("main_rows");
    ASSERT_NE (rows, nullptr);
    EXPECT_EQ (rows->getParentComponent(), layer);
    EXPECT_EQ (rows->getBounds(), layer->getLocalBounds());

    auto* display = get<WaveDisplay> ("wave_display");
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (display->getParentComponent(), get<juce::Component> ("central"));
    EXPECT_TRUE (display->isShowing() || ! editor->isOnDesktop());
    EXPECT_GT (display->getWidth(), editor->getWidth() / 2);

    const juce::StringArray sections { "wave_1_layout", "wave_2_layout", "wave_3_layout" };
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
    for (const auto* id : { "fx_pages", "mod_pages" })
    {
        auto* pages = get<TabbedLayout> (id);
        ASSERT_NE (pages, nullptr) << id;
        EXPECT_FALSE (pages->isShowing()) << id;
        EXPECT_EQ (pages->getParentComponent(), nullptr) << id;
    }
}

TEST_F (KickEditor, LogsItsLifeAndCountsItselfOpen)
{
    close_editor();
    EXPECT_EQ (processor->open_editors.load(), 0);

    const auto ctor = count_in_log ("VornUi ctor");
    const auto dtor = count_in_log ("VornUi dtor");
    const auto no_gl = count_in_log ("open_gl disabled in plugin settings - no try to activate opengl.");
    const auto parse_errors = count_in_log ("ERROR: while parsing dynamic layout");

    open_editor();
    EXPECT_EQ (processor->open_editors.load(), 1);
    EXPECT_EQ (count_in_log ("VornUi ctor"), ctor + 1);
    EXPECT_EQ (count_in_log ("open_gl disabled in plugin settings - no try to activate opengl."), no_gl + 1)
        << "no settings file: OpenGL stays off";
    EXPECT_EQ (count_in_log ("ERROR: while parsing dynamic layout"), parse_errors);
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
        open.setSize (700, 500);
        EXPECT_TRUE (look_and_feel_is_shared());
        const auto picture = snapshot (open);
        EXPECT_EQ (picture.getWidth(), open.getWidth());

        if (a != nullptr)
            close (*processor, a);
        if (b != nullptr)
            close (*other, b);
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
        ASSERT_NE (connections_of (*processor), before) << "the editor listens to the instance";
        auto components = all_components_below (*editor);
        ASSERT_GT (components.size(), 100u);
        close_editor();

        for (const auto& c : components)
            ASSERT_EQ (c.getComponent(), nullptr) << "a component of round " << round << " outlives the editor";
        ASSERT_EQ (connections_of (*processor), before) << "round " << round;
    }
    EXPECT_EQ (processor->open_editors.load(), 0);
}
} // namespace ormo::test
