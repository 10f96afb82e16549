#include "kick/VornProcessor.h"

#include "kick/VornModel.h"

namespace ormo
{
namespace
{
    /** The framework's editor of all host parameters, counted as an open editor. */
    class CountedGenericEditor : public juce::GenericAudioProcessorEditor
    {
    public:
        explicit CountedGenericEditor (VornProcessor& owner)
            : juce::GenericAudioProcessorEditor (owner),
              _processor (owner)
        {
            ++_processor.open_editors;
        }

        ~CountedGenericEditor() override { --_processor.open_editors; }

    private:
        VornProcessor& _processor;
    };
} // namespace

VornProcessor::VornProcessor()
    : PluginProcessor (max_sub_block_samples, min_undo_transactions, voice_count, true)
{
}

VornProcessor::~VornProcessor()
{
    if (model != nullptr)
        model->on_tear_down();
    model.reset();
}

juce::AudioProcessorEditor* VornProcessor::create_plugin_ui()
{
    return new CountedGenericEditor (*this);
}

std::shared_ptr<Model> VornProcessor::get_model() const
{
    return model;
}

bool VornProcessor::supportsMPE() const
{
    return false;
}
} // namespace ormo

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new ormo::VornProcessor();
    processor->model = std::make_shared<ormo::VornModel> (*processor);
    return processor;
}
