#pragma once

#include "foundation/LockWithCounter.h"
#include "foundation/ReleasePool.h"
#include "foundation/UserMessage.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamDescription.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"
#include "support/TestProcessor.h"

#include <atomic>
#include <memory>

namespace ormo::test
{
/** One instance's state objects around a bare processor: the host-parameter tree
    built from every host row of the table, the state lock, the undo manager and the state;
    optionally the parameter registry with every host parameter, listening to the state.
    Like the model, the host-parameter tree has no undo manager of its own.
    The fixture keeps the release pool alive, as the processor does in the product. */
struct StateFixture
{
    struct WithRegistry
    {
        int num_voices = 4;
    };

    explicit StateFixture (int instance = 1)
        : undo_manager (std::make_unique<OrmoUndoManager> (instance, 500)),
          apvts (processor, nullptr, "Kettrima_Plugin", ParamDescription::create_param_layout (nullptr)),
          state (std::make_unique<TheState> (instance, state_lock, &apvts, undo_manager.get(), nullptr, user_messages, open_editors))
    {
        state->set_max_state_bytes (64 * 1024 * 1024);
    }

    StateFixture (int instance, WithRegistry options)
        : undo_manager (std::make_unique<OrmoUndoManager> (instance, 500)),
          apvts (processor, nullptr, "Kettrima_Plugin", ParamDescription::create_param_layout (nullptr)),
          param_registry (std::make_shared<ParamRegistry> (instance, undo_manager.get(), options.num_voices)),
          state ((param_registry->register_host_parameters (apvts, state_lock),
                  std::make_unique<TheState> (instance, state_lock, &apvts, undo_manager.get(), param_registry, user_messages, open_editors)))
    {
        state->set_max_state_bytes (64 * 1024 * 1024);
        state->add_listener (param_registry.get());
    }

    juce::RangedAudioParameter* param (const juce::String& id) { return apvts.getParameter (id); }

    ReleasePool::Share release_pool;
    TestProcessor processor;
    std::shared_ptr<LockWithCounter> state_lock = std::make_shared<LockWithCounter>();
    std::shared_ptr<UserMessage> user_messages = std::make_shared<UserMessage> (10000, 10000);
    std::atomic<int> open_editors { 0 };
    std::unique_ptr<OrmoUndoManager> undo_manager;
    juce::AudioProcessorValueTreeState apvts;
    std::shared_ptr<ParamRegistry> param_registry;
    std::unique_ptr<TheState> state;
};
} // namespace ormo::test
