/*
 * Wraps one instance of the built plug-in, loaded through the framework's VST3 hosting, and drives
 * it as a host would. The constructor scans the bundle and creates the instance, and prepare sets
 * the rate and block size. process, play_note and play_note_until then feed it blocks on the
 * calling thread. State leaves and returns through get_state and set_state, and edit_state and
 * product_state reach the product's part of it through the component-state helpers. The _prepared
 * flag ties prepare to the destructor, so releaseResources runs only after a prepareToPlay.
 */
#include "HostedPlugin.h"

#include "StateBlock.h"
#include "support/TestEnvironment.h"

#include <cstdlib>

namespace ormo::test
{
juce::File HostedPlugin::built_bundle()
{
    // Only an absolute path counts; an unset variable or a relative path gives an empty file.
    if (const char* path = std::getenv ("KETTRIMA_VST3_BUNDLE"); path != nullptr && path[0] == '/')
        return juce::File (juce::CharPointer_UTF8 (path));
    return {};
}

HostedPlugin::HostedPlugin (const juce::File& bundle)
{
    juce::OwnedArray<juce::PluginDescription> found;
    // found gets one description per class the bundle offers; only the first is used.
    _format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        // instance stays null here, so loaded() reports false and error says why.
        error = "no plug-in found in " + bundle.getFullPathName();
        return;
    }

    description = *found.getFirst();
    // Rate and block size here serve creation only; prepare sets those used for playback. On
    // failure the format writes its reason into error and returns null.
    instance = _format.createInstanceFromDescription (description, 44100.0, 512, error);
}

HostedPlugin::~HostedPlugin()
{
    // releaseResources only balances an earlier prepareToPlay; an instance never prepared is just
    // destroyed.
    if (instance != nullptr && _prepared)
        instance->releaseResources();
    instance.reset();
}

void HostedPlugin::prepare (double new_rate, int new_max_block, bool at_once, bool offline)
{
    // A second prepare releases the first one's resources, so prepareToPlay never runs twice
    // without a release between.
    if (_prepared)
        instance->releaseResources();

    rate = new_rate;
    max_block = new_max_block;
    // Set before prepareToPlay, so an offline run is already offline during set-up.
    instance->setNonRealtime (offline);
    instance->prepareToPlay (rate, max_block);
    _prepared = true;

    // Two render ticks give the plug-in's timer at least one chance to run before the first note.
    if (! at_once)
        run_message_loop_for (2 * render_tick_ms);
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    instance->processBlock (buffer, midi);
}

juce::AudioBuffer<float> HostedPlugin::play_note (int num_samples, int block_size)
{
    juce::AudioBuffer<float> out (2, num_samples);
    out.clear();
    // Sized for the largest block; setSize with avoidReallocating shrinks it per block without new
    // memory.
    juce::AudioBuffer<float> block (2, max_block);
    juce::MidiBuffer midi;

    constexpr int note_off_at = 1000;
    for (int start = 0; start < num_samples; start += block_size)
    {
        // The smallest of the asked size, the samples left and max_block: 14400 samples in blocks
        // of 512 give 28 full blocks and a last one of 64.
        const int n = juce::jmin (block_size, num_samples - start, max_block);
        block.setSize (2, n, false, false, true);
        block.clear();
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        // The note-off goes into the block holding sample 1000, at its offset there: with blocks
        // of 512, the second block at offset 488. With 1000 samples or fewer no note-off is sent.
        if (note_off_at >= start && note_off_at < start + n)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), note_off_at - start);

        process (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

juce::AudioBuffer<float> HostedPlugin::play_note_until (int num_samples,
                                                        const std::function<bool (const juce::AudioBuffer<float>&)>& accept,
                                                        int timeout_ms)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeout_ms;
    for (;;)
    {
        auto note = play_note (num_samples);
        // The timeout is checked only after a note is played, so a note always comes back, the
        // last one even when accept never took it.
        if (accept (note) || juce::Time::getMillisecondCounter() >= end)
            return note;
        // One render tick of message loop between tries lets the plug-in's timer deliver a new
        // render.
        run_message_loop_for (render_tick_ms);
    }
}

juce::AudioProcessorParameter* HostedPlugin::find_parameter (const juce::String& name) const
{
    for (auto* p : instance->getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

juce::MemoryBlock HostedPlugin::get_state()
{
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::set_state (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

bool HostedPlugin::edit_state (const std::function<void (juce::XmlElement&)>& edit)
{
    const auto host_state = get_state();
    // Either taking the component part or splitting it can fail; then false comes back and the
    // plug-in's state is left as it was.
    auto component_state = ComponentState::split (component_part_of (host_state));
    if (! component_state)
        return false;
    auto xml = component_state->own_xml();
    if (xml == nullptr)
        return false;

    edit (*xml);
    // Only the product's XML is replaced; the rest of the host state goes back as it was read.
    component_state->set_own_xml (*xml);
    set_state (with_component_part (host_state, component_state->join()));
    return true;
}

std::unique_ptr<juce::XmlElement> HostedPlugin::product_state()
{
    if (auto component_state = ComponentState::split (component_part_of (get_state())))
        return component_state->own_xml();
    return {};
}

Steinberg::Vst::IComponent* HostedPlugin::component() const
{
    struct Visitor : juce::ExtensionsVisitor
    {
        // Only a VST3 client sets result; for any other instance it stays null.
        void visitVST3Client (const VST3Client& client) override { result = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* result = nullptr;
    } visitor;

    instance->getExtensions (visitor);
    return visitor.result;
}

int last_non_zero (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto* data = buffer.getReadPointer (channel);
    // Counting down from the end, the first non-zero sample met is the last one; all zeros give
    // -1.
    for (int i = buffer.getNumSamples(); --i >= 0;)
        if (data[i] != 0.0f)
            return i;
    return -1;
}

bool channels_identical (const juce::AudioBuffer<float>& buffer)
{
    // Channels 0 and 1 are read unchecked, so the buffer needs at least two.
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (left[i] != right[i])
            return false;
    return true;
}
} // namespace ormo::test
