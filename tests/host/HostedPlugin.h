#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ormo::test
{
/** One instance of the built plug-in, loaded from its bundle through the VST3
    factory by the framework's hosting, as a desktop host loads it. The calling
    thread is the host's message thread; the plug-in runs its own. */
class HostedPlugin
{
public:
    /** The bundle the build made (KETTRIMA_VST3_BUNDLE); an empty file when unset. */
    static juce::File built_bundle();

    /** Scans the bundle and creates its instrument; check `loaded` and `error`. */
    explicit HostedPlugin (const juce::File& bundle);
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    bool loaded() const noexcept { return instance != nullptr; }

    /** Prepares playback at the rate (released and prepared anew when it ran before),
        processing offline from the set-up on when asked, then, unless `at_once`, runs the
        message loop for longer than the plug-in's render tick, as the host's message
        thread would before the first note. */
    void prepare (double rate, int max_block = 4096, bool at_once = false, bool offline = false);

    /** One host block on the calling thread. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** One note (on at the first sample, off 1000 samples later, as a short key press)
        and num_samples of output in host blocks of block_size. */
    juce::AudioBuffer<float> play_note (int num_samples, int block_size = 4096);

    /** Plays notes until `accept` takes one, running the message loop between tries so
        that the plug-in's render can land; the last note played. */
    juce::AudioBuffer<float> play_note_until (int num_samples, const std::function<bool (const juce::AudioBuffer<float>&)>& accept,
                                              int timeout_ms = 60000);

    /** The host parameter with this name; null when there is none. */
    juce::AudioProcessorParameter* find_parameter (const juce::String& name) const;

    /** The host state through the framework's hosting (component and controller parts). */
    juce::MemoryBlock get_state();
    void set_state (const juce::MemoryBlock& state);

    /** Takes the plug-in's state, lets `edit` change the product's part as XML and hands
        the result back through the host state calls; false when the state could not be read. */
    bool edit_state (const std::function<void (juce::XmlElement&)>& edit);

    /** The product's part of the component state, as XML; null when unreadable. */
    std::unique_ptr<juce::XmlElement> product_state();

    /** The plug-in's component, as the framework's hosting holds it. */
    Steinberg::Vst::IComponent* component() const;

    /** The plug-in renders its kick on a timer of this period. */
    static constexpr int render_tick_ms = 50;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::String error;
    double rate = 0.0;
    int max_block = 0;

private:
    juce::VST3PluginFormat _format;
    bool _prepared = false;
};

/** Index of the last sample whose magnitude is above 0 in a channel; -1 when silent. */
int last_non_zero (const juce::AudioBuffer<float>& buffer, int channel);

/** Whether both channels hold exactly the same samples. */
bool channels_identical (const juce::AudioBuffer<float>& buffer);
} // namespace ormo::test
