#pragma once

#include "engine/Model.h"
#include "engine/PluginProcessor.h"
#include "state/ParamDescription.h"
#include "state/TheState.h"

#include <array>
#include <memory>

namespace ormo::test
{
/** What a model saw of one sub-block. */
struct SubBlockCall
{
    int num_samples = 0;
    int num_events = 0;
    std::array<int, 8> event_positions {};
    std::array<int, 8> event_notes {};
};

/** A model that records every sub-block into fixed storage (so recording allocates
    nothing) and renders a running sample count: left = count, right = -count. */
class RecordingModel : public Model
{
public:
    explicit RecordingModel (PluginProcessor& p) : Model (p) { the_state->set_max_state_bytes (1 << 24); }

    void prepare_to_play (double rate) override { prepared_rate = rate; }
    void stop_all_sound() override { ++stop_calls; }
    void on_tear_down() override {}

    using Model::render_next_block;
    void render_next_block (juce::MidiBuffer& midi, int n) noexcept override
    {
        if (num_calls < (int) calls.size())
        {
            auto& call = calls[(size_t) num_calls];
            call = {};
            call.num_samples = n;
            for (const auto meta : midi)
            {
                if (call.num_events < (int) call.event_positions.size())
                {
                    call.event_positions[(size_t) call.num_events] = meta.samplePosition;
                    call.event_notes[(size_t) call.num_events] = meta.getMessage().getNoteNumber();
                }
                ++call.num_events;
            }
        }
        ++num_calls;
        denormals_were_off = juce::FloatVectorOperations::areDenormalsDisabled();
        for (int i = 0; i < n; ++i)
        {
            output_buffer.left[i] = (float) (rendered + i + 1);
            output_buffer.right[i] = -(float) (rendered + i + 1);
        }
        rendered += n;
    }

    std::array<SubBlockCall, 64> calls {};
    int num_calls = 0;
    juce::int64 rendered = 0;
    double prepared_rate = 0.0;
    int stop_calls = 0;
    bool denormals_were_off = false;
};

/** An editor that does nothing, so the processor's editor creation can be seen. */
class BlankEditor : public juce::AudioProcessorEditor
{
public:
    explicit BlankEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) {}
};

/** A product-like processor around a test model: builds the model right after the
    base, tears it down and releases it before the base goes. */
template <typename ModelType = RecordingModel>
class HostedProcessor : public PluginProcessor
{
public:
    explicit HostedProcessor (int max_sub_block = 256, int undo = 500, int voices = 15, bool synth = true)
        : PluginProcessor (max_sub_block, undo, voices, synth)
    {
        model = std::make_shared<ModelType> (*this);
    }

    ~HostedProcessor() override
    {
        if (model != nullptr)
            model->on_tear_down();
        model.reset();
    }

    juce::AudioProcessorEditor* create_plugin_ui() override { return new BlankEditor (*this); }
    std::shared_ptr<Model> get_model() const override { return model; }
    bool is_on() const noexcept override { return on; }

    std::shared_ptr<ModelType> model;
    bool on = true;
};

inline juce::MidiBuffer make_midi (std::initializer_list<std::pair<int, int>> position_and_note)
{
    juce::MidiBuffer midi;
    for (const auto& [position, note] : position_and_note)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
    return midi;
}
} // namespace ormo::test
