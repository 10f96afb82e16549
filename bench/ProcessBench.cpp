// Times the plug-in's process call: 256-sample blocks at 48 kHz with the automatic
// trigger on, with one sounding voice and with fifteen notes started in every block.
// With the argument "bounce": the memory an offline bounce with no message loop holds,
// its Gain automated before every note.

#include "FactorySamples.h"

#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "kick/VornSynth.h"
#include "kick/VornVoice.h"
#include "kick/WavFileWriter.h"
#include "state/ParamRegistry.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "foundation/ReleasePool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace
{
using namespace ormo;

constexpr double rate = 48000.0;
constexpr int block_size = 256;
int blocks_per_run = 3750; // 20 s of audio
int runs = 7;

bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    return WavFileWriter::write_mono (file, samples.getReadPointer (0), samples.getNumSamples(), factory::FactorySamples::rate, 24)
        .isEmpty();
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

/** Where the n-th note of a block starts. A new note fades every other sounding voice
    out within 50 samples, so the previous block's last kick still sounds at the start of
    the block: fourteen notes start on the first fourteen samples, while that kick fades
    out, and the fifteenth at sample 64, when its voice is free again. Every note of the
    block finds a voice, and fifteen voices sound together before the fifteenth starts. */
int note_position (int n)
{
    return n < 14 ? n : 64;
}

/** The number of notes the synthesiser started so far (its voices count their starts). */
juce::uint32 notes_started (VornProcessor& processor)
{
    juce::uint32 newest = 0;
    for (auto* voice : processor.model->synth->voices)
        newest = std::max (newest, voice->noteOnTime);
    return newest;
}

struct RunResult
{
    double seconds = 0.0;
    juce::uint32 notes = 0;
};

/** One run of blocks; `notes_per_block` notes start in every block, one key at a time
    (on and off at one position), before the automatic trigger's. Only the process calls
    are timed: the host's MIDI buffers are filled beforehand. */
RunResult run_seconds (VornProcessor& processor, int notes_per_block)
{
    juce::AudioBuffer<float> buffer (2, block_size);
    std::vector<juce::MidiBuffer> midi ((size_t) blocks_per_run);

    for (auto& block : midi)
    {
        block.ensureSize (2048);
        for (int n = 0; n < notes_per_block; ++n)
        {
            block.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), note_position (n));
            block.addEvent (juce::MidiMessage::noteOff (1, 40 + n), note_position (n));
        }
    }

    const auto notes_before = notes_started (processor);
    const auto start = std::chrono::steady_clock::now();
    for (auto& block : midi)
        processor.processBlock (buffer, block);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return { seconds, notes_started (processor) - notes_before };
}

/** The floor of a case: as many copies of the rendered kick as it has voices, each from
    its own position with its own gain ramp, mixed into both channels of a cleared block,
    with no synthesiser around them: what the voices' sound itself costs. */
class Floor
{
public:
    Floor (std::shared_ptr<const RenderedKick> kick_, int copies) : kick (std::move (kick_)), buffer (2, block_size)
    {
        const auto size = juce::jmax (1, kick->samples.size());
        for (int c = 0; c < copies; ++c)
        {
            Copy copy;
            copy.gain.steps_per_ramp = VornVoice::gain_ramp_steps_for (rate);
            copy.gain.current = copy.gain.target = 1.0f;
            copy.position = c * 997 % size;
            voices.push_back (copy);
        }
    }

    double run_seconds()
    {
        const auto* samples = kick->samples.begin();
        const auto size = kick->samples.size();

        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks_per_run; ++b)
        {
            buffer.clear();
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (auto& voice : voices)
            {
                // The copy's ramp and position as locals: otherwise every store into the
                // block makes the compiler read them again (floats may alias), and where
                // the heap happens to place them decides how much that costs.
                auto gain = voice.gain;
                auto position = voice.position;
                for (int i = 0; i < block_size; ++i)
                {
                    const auto y = gain.next() * samples[position];
                    if (++position >= size)
                        position = 0;
                    left[i] += y;
                    right[i] += y;
                }
                voice.gain = gain;
                voice.position = position;
            }
        }
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

private:
    struct Copy
    {
        LinearRamp gain;
        int position = 0;
    };

    std::shared_ptr<const RenderedKick> kick;
    juce::AudioBuffer<float> buffer;
    std::vector<Copy> voices;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

juce::String load_average()
{
    const juce::File file ("/proc/loadavg");
    const auto text = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    const auto fields = juce::StringArray::fromTokens (text, " ", "");
    return fields.size() >= 2 ? fields[0] + " " + fields[1] : juce::String ("unknown");
}

/** The process's resident memory in MB, from /proc/self/statm. */
double resident_mb()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), " ", "");
    return fields.size() > 1 ? fields[1].getDoubleValue() * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0) : 0.0;
}

/** An offline bounce as a host makes it with no message loop: blocks back to back, the
    Gain curve amount moved through its host parameter before each 0.3 s note, so every
    note renders a kick of its own. Prints what the process holds after so many notes. */
void bounce_memory (VornProcessor& processor)
{
    constexpr int bounce_block = 512;
    constexpr int note_blocks = (int) (0.3 * rate) / bounce_block;
    const int marks[] = { 8, 64, 256, 1000 };
    auto* gain = processor.model->apvts->getParameter ("crv_gain");
    const auto kick = processor.model->synth->get_newest_kick();
    const double kick_mb = (double) kick->samples.size() * sizeof (float) / (1024.0 * 1024.0);

    processor.setNonRealtime (true);
    juce::AudioBuffer<float> buffer (2, bounce_block);
    juce::MidiBuffer midi;
    const double before = resident_mb();
    std::printf ("Offline bounce with no message loop, %.0f Hz, %d-sample blocks, a %.1f s note per step,\n"
                 "Gain moved before every note (one kick of %.2f MB each). Load average (1, 5 min): %s\n\n",
                 rate, bounce_block, note_blocks * bounce_block / rate, kick_mb, load_average().toRawUTF8());
    std::printf ("%8s %16s %20s\n", "notes", "pool entries", "resident MB (+start)");
    int note = 0;
    for (const int mark : marks)
    {
        for (; note < mark; ++note)
        {
            gain->setValueNotifyingHost ((float) (note % 97) / 97.0f);
            for (int b = 0; b < note_blocks; ++b)
            {
                midi.clear();
                if (b == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
                buffer.clear();
                processor.processBlock (buffer, midi);
            }
        }
        ReleasePool::Share pool;
        std::printf ("%8d %16d %12.1f (+%.1f)\n", mark, pool->get_num_entries(), resident_mb(), resident_mb() - before);
    }
    processor.setNonRealtime (false);
}
} // namespace

int main (int argc, char** argv)
{
    // Optional, for profiling: the number of runs, the seconds of audio in each, and the
    // voice count of the one case to time (1 or 15).
    const bool bounce = argc > 1 && juce::String (argv[1]) == "bounce";
    if (bounce)
        argc = 1;
    int only_voices = 0;
    if (argc > 3)
        only_voices = juce::String (argv[3]).getIntValue();
    if (argc > 1)
        runs = juce::jmax (1, juce::String (argv[1]).getIntValue());
    if (argc > 2)
        blocks_per_run = juce::jmax (1, (int) (juce::String (argv[2]).getDoubleValue() * rate / block_size));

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
        else if (bounce)
        {
            bounce_memory (*processor);
        }
        else
        {
            std::printf ("Process call, %d-sample blocks at %.0f Hz, automatic trigger on at 120 bpm; median of\n"
                         "%d runs of %.0f s of audio each, in turns with its floor (after a warm-up run of both).\n"
                         "floor = as many gain-ramped copies of the kick as the case has voices, mixed into the\n"
                         "output without a synthesiser; ratio = case / floor. Load average (1, 5 min) at start: %s\n",
                         block_size, rate, runs, blocks_per_run * block_size / rate, load_average().toRawUTF8());

            struct Case
            {
                const char* name;
                int notes_per_block;
                int voices;
            };
            const Case cases[] = {
                { "1 voice (the trigger's kick)", 0, 1 },
                { "15 voices (15 notes start in every block)", 15, 15 },
            };

            int modulated = 0, registered = 0;
            for (const auto& entry : *processor->model->param_registry->get_params())
            {
                ++registered;
                if (entry.second->modulated_value.offset_computer.get_next()->get_num_pairs() > 0)
                    ++modulated;
            }
            std::printf ("(%d registered parameters, %d of them modulated)\n\n", registered, modulated);
            std::printf ("%-44s %10s %12s %16s %7s %12s\n", "case", "ns/sample", "% real time", "floor ns/sample", "ratio",
                         "notes/block");

            const double samples_per_run = blocks_per_run * block_size;
            const double audio_seconds = samples_per_run / rate;
            const auto kick = processor->model->synth->get_newest_kick();

            for (const auto& c : cases)
            {
                if (only_voices > 0 && c.voices != only_voices)
                    continue;
                Floor floor (kick, c.voices);
                std::vector<double> case_seconds, floor_seconds;
                juce::uint32 notes = 0;

                for (int run = 0; run <= runs; ++run)
                {
                    const auto s_case = run_seconds (*processor, c.notes_per_block);
                    const auto s_floor = floor.run_seconds();
                    if (run > 0) // the first run of each warms up
                    {
                        case_seconds.push_back (s_case.seconds);
                        floor_seconds.push_back (s_floor);
                        notes += s_case.notes;
                    }
                }

                const auto t_case = median (case_seconds);
                const auto t_floor = median (floor_seconds);
                std::printf ("%-44s %10.1f %12.3f %16.1f %7.2f %12.2f\n", c.name, t_case * 1.0e9 / samples_per_run,
                             100.0 * t_case / audio_seconds, t_floor * 1.0e9 / samples_per_run, t_case / t_floor,
                             (double) notes / ((double) runs * blocks_per_run));
            }
            std::printf ("\nnotes/block = notes the synthesiser started (the automatic trigger's included), per\n"
                         "block. Each new note fades every other sounding voice out within 50 samples, so\n"
                         "fifteen voices sound together only in the first samples of each block.\n"
                         "Load average (1, 5 min) at the end: %s\n",
                         load_average().toRawUTF8());
        }
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
