// Times the plug-in's process call: 256-sample blocks at 48 kHz with the automatic
// trigger on, with one sounding voice and with fifteen notes started in every block.

#include "FactorySamples.h"

#include "kick/VornModel.h"
#include "kick/VornProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using namespace ormo;

constexpr double rate = 48000.0;
constexpr int block_size = 256;
constexpr int blocks_per_run = 3750; // 20 s of audio
constexpr int runs = 7;

bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        stream != nullptr ? wav.createWriterFor (stream.get(), factory::FactorySamples::rate, 1, 24, {}, 0) : nullptr);
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

/** The instrument with the factory samples in its layers, prepared and rendered. */
std::unique_ptr<VornProcessor> make_instrument (const juce::File& folder)
{
    std::unique_ptr<VornProcessor> processor (dynamic_cast<VornProcessor*> (createPluginFilter()));
    auto& model = *processor->model;

    const std::pair<const char*, juce::AudioBuffer<float> (*)()> layers[] = {
        { "click.wav", &factory::FactorySamples::transient },
        { "body.wav", &factory::FactorySamples::body },
        { "tail.wav", &factory::FactorySamples::tail },
    };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto file = folder.getChildFile (layers[i].first);
        if (! write_wav (file, layers[i].second()))
            return {};
        model.wave_states[i]->_set_new_wave (file.getFullPathName(), nullptr, false);
    }

    processor->prepareToPlay (rate, block_size);
    model.synth->check_and_update_if_needed(); // the render the preparation asked for, at once
    model.auto_play_on = true;
    return processor;
}

/** Median time of one run of blocks; `notes_per_block` notes start in every block, one
    key at a time (on and off at one position), before the automatic trigger's. */
double median_run_seconds (VornProcessor& processor, int notes_per_block)
{
    juce::AudioBuffer<float> buffer (2, block_size);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);

    std::vector<double> seconds;
    for (int run = 0; run <= runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks_per_run; ++b)
        {
            midi.clear();
            for (int n = 0; n < notes_per_block; ++n)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), n);
                midi.addEvent (juce::MidiMessage::noteOff (1, 40 + n), n);
            }
            processor.processBlock (buffer, midi);
        }
        const auto end = std::chrono::steady_clock::now();
        if (run > 0) // the first run warms up
            seconds.push_back (std::chrono::duration<double> (end - start).count());
    }

    std::sort (seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}
} // namespace

int main()
{
    // The instrument's folders and log go to a scratch folder, not the user's.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kettrima-bench", {});
    scratch.createDirectory();
    setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_STATE_HOME", scratch.getChildFile ("state").getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_init;
        auto processor = make_instrument (scratch);
        if (processor == nullptr)
        {
            std::fprintf (stderr, "could not set up the instrument\n");
            result = 1;
        }
        else
        {
            std::printf ("Process call, %d-sample blocks at %.0f Hz, automatic trigger on at 120 bpm,\n"
                         "median of %d runs of %.0f s of audio each (after a warm-up run)\n\n",
                         block_size, rate, runs, blocks_per_run * block_size / rate);
            std::printf ("%-52s %12s %14s\n", "case", "ns/sample", "% real time");

            struct Case
            {
                const char* name;
                int notes_per_block;
            };
            const Case cases[] = {
                { "1 voice (the trigger's kick)", 0 },
                { "15 voices (15 notes start in every block)", 15 },
            };

            const double audio_seconds = blocks_per_run * block_size / rate;
            for (const auto& c : cases)
            {
                const auto seconds = median_run_seconds (*processor, c.notes_per_block);
                std::printf ("%-52s %12.1f %14.3f\n", c.name, seconds * 1.0e9 / (blocks_per_run * block_size),
                             100.0 * seconds / audio_seconds);
            }
            std::printf ("\nEach new note fades every other sounding voice out within 50 samples, so\n"
                         "fifteen voices sound together only for the first samples of each block.\n");
        }
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
