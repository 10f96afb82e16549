#include "kick/VornProcessor.h"

// The one include of a floor above: the plug-in's entry point makes the kick editor
// when the host asks for one; nothing else below the editor knows it.
#include "editor/VornUi.h"
#include "foundation/MessageThreadJob.h"
#include "kick/VornModel.h"

namespace ormo
{
VornProcessor::VornProcessor()
    : PluginProcessor (max_sub_block_samples, min_undo_transactions, voice_count, true)
{
}

VornProcessor::~VornProcessor()
{
    // The model's trees, timers and listeners belong to the message thread; a host
    // may delete the instance on any thread.
    run_on_message_thread_and_wait ([this] {
        stopTimer();
        if (model != nullptr)
            model->on_tear_down();
        model.reset();
    }, message_thread_wait_ms, IfNotTaken::run_here);
}

juce::AudioProcessorEditor* VornProcessor::create_plugin_ui()
{
    return new VornUi (*this, *model->apvts);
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
    // Hosts create instances on their own threads while the framework's message thread
    // already runs its timers (the parameter flush among them); the instance is built
    // on the message thread so that nothing there meets a half-built model.
    // The framework passes the wrapper type to the processor through a thread-local value.
    const auto wrapper_type = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    ormo::VornProcessor* processor = nullptr;
    ormo::run_on_message_thread_and_wait ([&processor, wrapper_type] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper_type);
        auto made = std::make_unique<ormo::VornProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        made->model = std::make_shared<ormo::VornModel> (*made);
        processor = made.release();
    }, ormo::VornProcessor::message_thread_wait_ms, ormo::IfNotTaken::run_here);
    return processor;
}
