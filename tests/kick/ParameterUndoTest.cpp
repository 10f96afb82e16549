// Undo of parameter edits on a real kick model: each edit is recorded in the
// transaction open while it is made, and nothing the host does joins it.

#include "kick/KickModelFixture.h"
#include "state/FloatValueSyncer.h"

#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace ormo;

namespace
{
struct Action
{
    enum Kind
    {
        edit,       // one complete gesture per value, as a button or a switch makes it
        drag,       // one gesture through every value, as a slider drag makes it
        host,       // the host's own control, on the message thread
        automation, // the host's automation, on another thread
        flush,      // the framework copies the parameter values into its tree
        load        // a host state that differs from the current one in these values
    };
    Kind kind;
    std::vector<std::pair<const char*, float>> values;
};

/** An expected value; none means the value the parameter had before the case began. */
using Expected = std::vector<std::pair<const char*, std::optional<float>>>;

struct Case
{
    const char* name;
    std::vector<Action> actions;
    std::vector<juce::String> steps; // the undo history, newest first: a parameter id or "switch sound"
    std::vector<Expected> after_undo; // the values after the first, second, ... undo
};

struct ParameterUndo : test::KickModel
{
    std::shared_ptr<FloatValue> value (const juce::String& id) { return model.param_registry->get_param (id)->float_value; }

    /** The value a ranged value becomes once it is set: snapped to its range. */
    float legal (const juce::String& id, float ranged) { return value (id)->convert_from_01 (value (id)->convert_to_01 (ranged)); }

    void run (const Action& action)
    {
        auto* um = model.undo_manager;
        switch (action.kind)
        {
            case Action::edit:
                for (const auto& [id, v] : action.values)
                    FloatValueSyncer (value (id), um).set_ranged_value_as_complete_gesture (v);
                break;
            case Action::drag:
            {
                auto dragged = value (action.values.front().first);
                um->start_new_transaction (dragged->transaction_name);
                dragged->begin_gesture();
                for (const auto& [id, v] : action.values)
                    dragged->set_value_01_as_part_of_gesture (dragged->convert_to_01 (v));
                dragged->end_gesture();
                um->finish_transaction();
                break;
            }
            case Action::host:
                for (const auto& [id, v] : action.values)
                    set_ranged (id, v);
                break;
            case Action::automation:
            {
                std::thread host_thread ([this, values = action.values] {
                    for (const auto& [id, v] : values)
                    {
                        auto* p = model.apvts->getParameter (id);
                        p->setValueNotifyingHost (p->convertTo0to1 (v));
                    }
                });
                host_thread.join();
                model.param_registry->poll_host_parameters();
                break;
            }
            case Action::flush:
                model.apvts->copyState();
                break;
            case Action::load:
            {
                juce::MemoryBlock block;
                processor->getStateInformation (block);
                auto state = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()));
                for (const auto& [id, v] : action.values)
                    state.getChildWithProperty (ID::PARAM_ID, id).setProperty (ID::VALUE, v, nullptr);
                this->load (TheState::encode_state (state, true));
                break;
            }
        }
    }
};

const juce::Identifier undo_case_ids[] = { "wd_zoom", "crv_gain", "master_gain" };
} // namespace

TEST_F (ParameterUndo, EachEditIsItsOwnStepAtOnceAndHostChangesNeverJoinIt)
{
    const Case cases[] = {
        { "one gesture can be undone as soon as it ends",
          { { Action::edit, { { "wd_zoom", 2.0f } } } },
          { "wd_zoom" },
          { { { "wd_zoom", {} } } } },
        { "two edits of two parameters are two steps, each undoing only its own",
          { { Action::edit, { { "wd_zoom", 2.0f }, { "crv_gain", 0.8f } } } },
          { "crv_gain", "wd_zoom" },
          { { { "crv_gain", {} }, { "wd_zoom", 2.0f } }, { { "crv_gain", {} }, { "wd_zoom", {} } } } },
        { "the host's own control after an edit stays out of its step",
          { { Action::edit, { { "wd_zoom", 2.0f } } }, { Action::host, { { "crv_gain", 0.2f } } }, { Action::flush, {} } },
          { "wd_zoom" },
          { { { "wd_zoom", {} }, { "crv_gain", 0.2f } } } },
        { "automation after an edit stays out of its step",
          { { Action::edit, { { "wd_zoom", 2.0f } } }, { Action::automation, { { "crv_gain", 0.2f } } }, { Action::flush, {} } },
          { "wd_zoom" },
          { { { "wd_zoom", {} }, { "crv_gain", 0.2f } } } },
        { "a slider drag is one step",
          { { Action::drag, { { "master_gain", 0.5f }, { "master_gain", 1.0f }, { "master_gain", 1.7f }, { "master_gain", 3.0f } } } },
          { "master_gain" },
          { { { "master_gain", {} } } } },
        { "an edit right after a host change undoes to the host's value",
          { { Action::host, { { "crv_gain", 0.2f } } }, { Action::edit, { { "crv_gain", 0.8f } } } },
          { "crv_gain" },
          { { { "crv_gain", 0.2f } } } },
        { "a state load is one step and undoes whole",
          { { Action::edit, { { "wd_zoom", 2.0f } } }, { Action::load, { { "crv_gain", 0.9f }, { "master_gain", 1.0f }, { "wd_zoom", 7.0f } } } },
          { "switch sound", "wd_zoom" },
          { { { "crv_gain", {} }, { "master_gain", {} }, { "wd_zoom", 2.0f } }, { { "wd_zoom", {} } } } },
    };

    juce::MemoryBlock initial;
    processor->getStateInformation (initial);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load (initial);
        auto* um = model.undo_manager;
        um->clearUndoHistory();
        std::map<juce::String, float> before;
        for (const auto& id : undo_case_ids)
            before[id.toString()] = ranged (id.toString());

        for (const auto& action : c.actions)
            run (action);

        // Nothing waits for the framework's timer: the history is complete now.
        juce::StringArray expected_steps;
        for (const auto& step : c.steps)
            expected_steps.add (step == "switch sound" ? step : value (step)->transaction_name);
        EXPECT_EQ (um->getUndoDescriptions(), expected_steps);

        for (size_t u = 0; u < c.after_undo.size(); ++u)
        {
            SCOPED_TRACE ("after undo " + juce::String ((int) u + 1));
            ASSERT_TRUE (um->undo());
            model.apvts->copyState(); // a later flush must not bring anything back
            for (const auto& [id, expected] : c.after_undo[u])
            {
                const float want = expected.has_value() ? legal (id, *expected) : before[id];
                EXPECT_NEAR (ranged (id), want, 1e-5f) << id;
                EXPECT_NEAR (model.apvts->getParameter (id)->getValue(), value (id)->convert_to_01 (want), 1e-6f) << id << ": what the host sees";
            }
        }
        EXPECT_FALSE (um->canUndo());
    }
}

TEST_F (ParameterUndo, HostChangesMarkTheStateUnsavedWithoutTouchingTheHistory)
{
    const Action host_changes[] = {
        { Action::host, { { "crv_gain", 0.2f } } },
        { Action::automation, { { "crv_gain", 0.6f } } },
    };
    auto* um = model.undo_manager;
    float zoom = 2.0f;
    for (const auto& change : host_changes)
    {
        zoom += 1.0f;
        SCOPED_TRACE (change.kind == Action::host ? "host control" : "automation");
        run ({ Action::flush, {} }); // saved, as a save does it: flushed first
        model.the_state->set_has_unsaved_changes (false);
        um->clearUndoHistory();
        const float zoom_before = ranged ("wd_zoom");

        run ({ Action::edit, { { "wd_zoom", zoom } } });
        EXPECT_TRUE (model.the_state->has_unsaved_changes());
        ASSERT_TRUE (um->undo());
        EXPECT_FALSE (model.the_state->has_unsaved_changes()) << "the edit's step takes its own mark back";
        EXPECT_NEAR (ranged ("wd_zoom"), zoom_before, 1e-5f);

        run (change);
        run ({ Action::flush, {} });
        EXPECT_TRUE (model.the_state->has_unsaved_changes());
        EXPECT_FALSE (um->canUndo()) << "nothing of the host's is recorded";
        ASSERT_TRUE (um->redo()) << "so the undone edit can still be redone";
        EXPECT_NEAR (ranged ("wd_zoom"), legal ("wd_zoom", zoom), 1e-5f);
        EXPECT_NEAR (ranged ("crv_gain"), legal ("crv_gain", change.values[0].second), 1e-5f) << "the redo leaves the host's value alone";
    }
}
