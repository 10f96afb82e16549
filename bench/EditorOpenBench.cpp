// Times opening and closing the kick editor of one instance, as a host opens it
// (the processor's createEditorIfNeeded) and closes it (editorBeingDeleted, then the
// editor deleted). The instance has the factory kit "Standard" in its layers and a
// rendered kick. The first opening of the process also makes the shared
// look-and-feel and registers the font; it counts among the openings. The
// openings follow each other at once, so the image cache keeps the decoded logos
// between them; as many openings again start with that cache emptied, as after
// the editor stayed closed for a while.
//
// The steps of an opening are then timed again, one by one, on an open editor:
// preprocessing the embedded description, parsing the kit's block again, sizing the
// editor from 0 x 0 as at its opening, and binding the widgets again.
//
//   kettrima_bench_editor [openings [step runs]]    (50 and 20 when not given; needs an X display)

#include "FactorySamples.h"

#include "editor/VornUi.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "kick/WavFileWriter.h"
#include "ui/EmbeddedResources.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using namespace ormo;
using clock_type = std::chrono::steady_clock;

int step_repeats = 20;

bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    return WavFileWriter::write_mono (file, samples.getReadPointer (0), samples.getNumSamples(), factory::FactorySamples::rate, 24)
        .isEmpty();
}

/** The instrument with a factory kit in its layers and its kick rendered. */
std::unique_ptr<VornProcessor> make_instrument (const juce::File& folder)
{
    std::unique_ptr<VornProcessor> processor (dynamic_cast<VornProcessor*> (createPluginFilter()));
    if (processor == nullptr)
        return {};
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
    processor->prepareToPlay (48000.0, 256);
    model.synth->check_and_update_if_needed();
    return processor;
}

double milliseconds_since (clock_type::time_point start)
{
    return std::chrono::duration<double, std::milli> (clock_type::now() - start).count();
}

struct Figures
{
    double median = 0.0;
    double slowest = 0.0;
};

Figures figures_of (std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    return { ms[ms.size() / 2], ms.back() };
}

Figures time_step (const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < step_repeats; ++i)
    {
        const auto start = clock_type::now();
        step();
        ms.push_back (milliseconds_since (start));
    }
    return figures_of (ms);
}

/** Lets the messages that an opening or closing posted arrive, untimed. */
void deliver_posted_messages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void print_row (const char* name, Figures f)
{
    std::printf ("%-44s %10.2f %10.2f\n", name, f.median, f.slowest);
}

/** Opens and closes the editor, timing both; false when no kick editor came. */
bool open_and_close (VornProcessor& processor, std::vector<double>& open_ms, std::vector<double>& close_ms)
{
    auto start = clock_type::now();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    open_ms.push_back (milliseconds_since (start));
    if (dynamic_cast<VornUi*> (editor.get()) == nullptr)
    {
        std::fprintf (stderr, "the processor made no kick editor\n");
        return false;
    }
    deliver_posted_messages();

    start = clock_type::now();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    close_ms.push_back (milliseconds_since (start));
    deliver_posted_messages();
    return true;
}

int run (VornProcessor& processor, int openings)
{
    std::vector<double> open_ms, close_ms;
    for (int round = 0; round < openings; ++round)
        if (! open_and_close (processor, open_ms, close_ms))
            return 1;

    // As when the editor opens again after a while: the image cache has let the
    // decoded logos go.
    std::vector<double> cold_open_ms, cold_close_ms;
    for (int round = 0; round < openings; ++round)
    {
        juce::ImageCache::releaseUnusedImages();
        if (! open_and_close (processor, cold_open_ms, cold_close_ms))
            return 1;
    }

    std::unique_ptr<juce::AudioProcessorEditor> holder (processor.createEditorIfNeeded());
    auto& editor = dynamic_cast<VornUi&> (*holder);

    const auto description = EmbeddedResources::find (EmbeddedResources::layout_description);
    const auto preprocess = time_step ([&] {
        juce::MemoryInputStream stream (description.data, description.size, false);
        editor._layout_reader._preprocess (stream);
    });

    // A parse runs the reload callback when done; only the parse is timed here.
    auto reload = std::move (editor._layout_reader._layout_reload_callback);
    editor._layout_reader._layout_reload_callback = nullptr;
    const auto parse = time_step ([&] { editor._layout_reader._parse (editor._uikit); });
    editor._layout_reader._layout_reload_callback = std::move (reload);
    editor.on_layout_has_been_updated();
    editor.set_plugin_dimensions();

    const auto size = time_step ([&] {
        editor.setBounds (0, 0, 0, 0);
        editor.set_plugin_dimensions();
    });
    const auto bind = time_step ([&] { editor.on_layout_has_been_updated(); });
    const auto bounds = editor.getBounds();

    processor.editorBeingDeleted (holder.get());
    holder.reset();
    deliver_posted_messages();

    std::printf ("Kick editor of one instance (a factory kit in its layers, kick rendered), %d x %d,\n"
                 "opened and closed %d times; the first opening of the process counts among them\n\n",
                 bounds.getWidth(), bounds.getHeight(), openings);
    std::printf ("%-44s %10s %10s\n", "", "median ms", "slowest ms");
    print_row ("opening (createEditorIfNeeded)", figures_of (open_ms));
    std::printf ("%-44s %10.2f\n", "  the first opening", open_ms.front());
    print_row ("  no decoded picture kept from before", figures_of (cold_open_ms));
    print_row ("closing (editorBeingDeleted, delete)", figures_of (close_ms));
    std::printf ("\nSteps of an opening, each run %d times again on an open editor:\n", step_repeats);
    print_row ("  preprocess the embedded description", preprocess);
    print_row ("  parse the kit's block again", parse);
    print_row ("  size from 0 x 0 (set_plugin_dimensions)", size);
    print_row ("  bind the widgets again", bind);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int openings = argc > 1 ? std::max (1, std::atoi (argv[1])) : 50;
    if (argc > 2)
        step_repeats = std::max (1, std::atoi (argv[2]));

    // The instance's folders, settings and log go to a scratch folder, not the user's.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kettrima-bench", {});
    scratch.createDirectory();
    for (const auto& [variable, sub] : { std::pair { "HOME", "home" }, { "XDG_DATA_HOME", "data" },
                                         { "XDG_STATE_HOME", "state" }, { "XDG_CONFIG_HOME", "config" } })
    {
        const auto folder = scratch.getChildFile (sub);
        folder.createDirectory();
        setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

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
            result = run (*processor, openings);
        }
        processor.reset();
        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
