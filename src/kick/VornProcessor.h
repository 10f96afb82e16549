#pragma once

#include "engine/PluginProcessor.h"

#include <memory>

namespace ormo
{
class VornModel;

/** The kick instrument's processor: the processor base set up as an instrument with
    256-sample sub-blocks, at least the last 500 undo steps and 15 voices, owning the
    kick model and making the editor. Made by `createPluginFilter`, which gives it
    its model right after construction. */
class VornProcessor : public PluginProcessor
{
public:
    VornProcessor();

    /** Tells the model to tear down and releases it before the base's parts go. */
    ~VornProcessor() override;

    /** The kick editor. Message thread. */
    juce::AudioProcessorEditor* create_plugin_ui() override;

    /** The model as the hub the base works with; empty until `createPluginFilter` set it. */
    std::shared_ptr<Model> get_model() const override;

    /** The kick is one sound for every note: no MPE, although the base is an instrument. */
    bool supportsMPE() const override;

    std::shared_ptr<VornModel> model;

    static constexpr int max_sub_block_samples = 256;
    static constexpr int min_undo_transactions = 500;
    static constexpr int voice_count = 15;

    /** How long creation and deletion wait for the message thread before doing the work where they are. */
    static constexpr int message_thread_wait_ms = 10000;
};
} // namespace ormo
