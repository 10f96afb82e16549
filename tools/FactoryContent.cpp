// Writes the factory content into a static data folder: the three factory samples
// and the start-up patch "INIT", made with the plug-in's own model and state code.
//
//   kettrima_factory_content <static data folder>
//
// The patch stores each sample's path below the maker's shared folder as macOS spells
// it; the plug-in maps such a path to the static data folder of the machine it runs
// on, so the layers find their files wherever the content was installed.

#include "FactorySamples.h"

#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "foundation/OrmoFile.h"
#include "kick/TheVST.h"
#include "kick/VornMainEnvelopeSanitizer.h"
#include "kick/VornModel.h"
#include "kick/VornProcessor.h"
#include "state/ID.h"
#include "state/VTHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// One-shot framework timers (the unsaved flag settling after a load) still pending when
// the tool ends are never run and never freed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::Timer::callAfterDelay\n";
}

namespace
{
using namespace ormo;

struct Layer
{
    const char* folder;
    const char* file_name;
    juce::AudioBuffer<float> (*make)();
};

const std::array<Layer, 3> layers { {
    { "Transient", "Click.wav", &factory::FactorySamples::transient },
    { "Body", "Body.wav", &factory::FactorySamples::body },
    { "Tail", "Tail.wav", &factory::FactorySamples::tail },
} };

int fail (const juce::String& message)
{
    std::fprintf (stderr, "kettrima_factory_content: %s\n", message.toRawUTF8());
    return 1;
}

juce::String relative_sample_path (const Layer& layer)
{
    return juce::String ("Samples/Factory/") + layer.folder + "/" + layer.file_name;
}

/** The path stored in the patch: the maker's shared folder as macOS spells it. */
juce::String stored_sample_path (const Layer& layer)
{
    return OrmoFile::mac_maker_root + "/" + TheVST::_plugin_name + "/" + relative_sample_path (layer);
}

bool write_wav (const juce::File& file, const juce::AudioBuffer<float>& samples)
{
    if (! file.getParentDirectory().createDirectory() || ! file.deleteFile())
        return false;

    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), factory::FactorySamples::rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

/** Points the product's data locations (and its log) at a folder, for this process. */
void use_data_home (const juce::File& data_home, const juce::File& state_home)
{
    setenv ("XDG_DATA_HOME", data_home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_STATE_HOME", state_home.getFullPathName().toRawUTF8(), 1);
}

std::unique_ptr<VornProcessor> make_processor()
{
    return std::unique_ptr<VornProcessor> (dynamic_cast<VornProcessor*> (createPluginFilter()));
}

bool layer_holds_samples (const WaveState& layer)
{
    const auto* data = layer.value_tree.getChild (0)[WaveState::WAVE_DATA_ID].getBinaryData();
    return data != nullptr && data->getSize() > 0;
}

/** Builds the start-up patch in a model that began from the defaults and saves it. */
juce::String write_start_up_patch (const juce::File& folder, const juce::File& patch)
{
    auto processor = make_processor();
    if (processor == nullptr || processor->model == nullptr)
        return "the plug-in made no model";
    auto& model = *processor->model;

    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (size_t i = 0; i < layers.size(); ++i)
    {
        auto& layer = *model.wave_states[i];
        const auto file = folder.getChildFile (relative_sample_path (layers[i]));
        layer._set_new_wave (file.getFullPathName(), nullptr, false);
        if (layer.value_tree.getChild (0)[WaveState::FILE_PATH_ID].toString() != file.getFullPathName() || ! layer_holds_samples (layer))
            return "could not load " + file.getFullPathName();

        // The samples travel inside the patch; the path is what the editor shows and checks.
        layer.value_tree.getChild (0).setProperty (WaveState::FILE_PATH_ID, stored_sample_path (layers[i]), nullptr);
    }

    auto strip = model.mod_strip_state->get_value_tree();
    if (! VornMainEnvelopeSanitizer::has_main_envelope (strip))
    {
        const auto info = model.mod_src_registry->get_info (ID::MAIN_ADSR_TYPE_ID.toString());
        strip.addChild (VTHelpers::assign_fresh_uuid_recursively (info.default_tree.createCopy()), 0, nullptr);
    }

    // Named before saving, so that the patch is not stored as changed by a new name.
    model.the_state->set_and_validate_patch_name (patch.getFileNameWithoutExtension(), false);
    if (! model.the_state->save_state_as_file (patch, false, model.use_xml_to_store_data_in_host()))
        return "could not write " + patch.getFullPathName();
    return {};
}

/** A fresh instance, with the folder as its static data folder, loads the patch at
    start-up and finds every layer's file again. */
juce::String check_as_installed (const juce::File& folder)
{
    auto processor = make_processor();
    if (processor == nullptr || processor->model == nullptr)
        return "the plug-in made no model";
    auto& model = *processor->model;

    if (TheVST::get_plugin_static_data_dir() != folder)
        return "the folder is no static data folder";
    if (model.the_state->get_patch_name() != "INIT")
        return "a new instance did not load the start-up patch";
    if (! VornMainEnvelopeSanitizer::has_main_envelope (model.mod_strip_state->get_value_tree()))
        return "the start-up patch has no main envelope";

    for (size_t i = 0; i < layers.size(); ++i)
    {
        const auto& layer = *model.wave_states[i];
        if (! layer_holds_samples (layer) || ! layer.wave_file_exists())
            return juce::String ("the ") + layers[i].folder + " layer does not find " + layer.get_full_path_name_or_just_the_name();
    }

    for (auto* parameter : processor->getParameters())
        if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-5f)
            return "parameter " + parameter->getName (100) + " is not at its default";
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return fail ("usage: kettrima_factory_content \"<data folder>/Application Support/Quilmora/Kettrima\"");

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (argv[1])));
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    // The model starts from the start-up patch of the data folder it sees. A scratch
    // folder keeps an older installed patch (and the tool's log) out of the way.
    // mkdtemp: several tools may run at once (parallel tests), each needs its own folder.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kettrima-factory-XXXXXX").getFullPathName().toStdString();
    if (mkdtemp (pattern.data()) == nullptr)
        return fail ("cannot create a scratch folder in " + juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName());
    const juce::File scratch { juce::String (pattern.c_str()) };
    use_data_home (scratch.getChildFile ("data"), scratch.getChildFile ("state"));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce_init;

        for (const auto& layer : layers)
        {
            const auto file = folder.getChildFile (relative_sample_path (layer));
            if (! write_wav (file, layer.make()))
            {
                result = fail ("could not write " + file.getFullPathName());
                break;
            }
        }

        const auto patch = folder.getChildFile ("Factory Patches").getChildFile ("INIT" + TheVST::_preset_suffix);
        if (result == 0)
            if (const auto error = write_start_up_patch (folder, patch); error.isNotEmpty())
                result = fail (error);

        // Where the folder is a static data folder, check the install as the plug-in sees it.
        const auto data_home = folder.getParentDirectory().getParentDirectory().getParentDirectory();
        if (result == 0 && data_home.getChildFile ("Application Support").getChildFile (TheVST::_company_name).getChildFile (TheVST::_plugin_name) == folder)
        {
            use_data_home (data_home, scratch.getChildFile ("state"));
            if (const auto error = check_as_installed (folder); error.isNotEmpty())
                result = fail (error);
        }

        if (result == 0)
            std::printf ("Factory content written to %s\n", folder.getFullPathName().toRawUTF8());

        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
