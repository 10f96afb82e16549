// Writes the factory content into a static data folder: the factory sample folders
// ("Samples/<kit folder>/<Transient|Body|Tail>/<kit>.wav"), the factory patches
// ("Factory Patches/INIT.Kettrima" and "Factory Patches/<folder>/<name>.Kettrima"),
// made with the plug-in's own model and state code, and the manuals ("Kettrima
// Manual.pdf", "Kettrima Handbuch.pdf"), typeset by groff from their Markdown sources.
//
//   kettrima_factory_content <static data folder>
//
// "Samples", "Factory Patches" and the manuals belong to the factory content: an
// install replaces them whole (so nothing of an older content is left behind) and
// touches nothing else of the folder, such as "User Patches" or the installed packs.
// All are built in a hidden staging folder first and only then moved into place.
//
// Everything is deterministic, so two installs write the same bytes: the samples come
// from fixed numbers and seeds, the object ids of each patch are derived from the
// patch's name in place of the random ones the state code makes, and the manuals carry
// a fixed creation date.
//
// Each patch stores its samples' paths below the maker's shared folder as macOS spells
// them; the plug-in maps such a path to the static data folder of the machine it runs
// on, so the layers find their files wherever the content was installed.

#include "FactoryManuals.h"
#include "FactoryPatches.h"
#include "FactorySamples.h"

#include "engine/ModSrcRegistry.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "foundation/OrmoFile.h"
#include "foundation/TheVST.h"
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
#include <functional>
#include <map>

// One-shot framework timers (the unsaved flag settling after a load) still pending when
// the tool ends are never run and never freed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:juce::Timer::callAfterDelay\n";
}

namespace
{
using namespace ormo;
using namespace ormo::factory;

constexpr std::array<Layer, 3> all_layers { Layer::transient, Layer::body, Layer::tail };
const juce::String factory_patches_folder { "Factory Patches" };
const juce::String samples_folder { "Samples" };

int fail (const juce::String& message)
{
    std::fprintf (stderr, "kettrima_factory_content: %s\n", message.toRawUTF8());
    return 1;
}

juce::String relative_sample_path (const FactoryKit& kit, Layer layer)
{
    return samples_folder + "/" + kit.folder + "/" + FactorySamples::layer_folder (layer) + "/" + kit.name + ".wav";
}

/** The path stored in a patch: the maker's shared folder as macOS spells it. */
juce::String stored_sample_path (const FactoryKit& kit, Layer layer)
{
    return OrmoFile::mac_maker_root + "/" + TheVST::_plugin_name + "/" + relative_sample_path (kit, layer);
}

juce::File patch_file (const juce::File& root, const FactoryPatch& patch)
{
    auto folder = root.getChildFile (factory_patches_folder);
    if (juce::String (patch.folder).isNotEmpty())
        folder = folder.getChildFile (patch.folder);
    return folder.getChildFile (patch.name + TheVST::_preset_suffix);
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
        wav.createWriterFor (stream.get(), FactorySamples::rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

/** Each kit's layer peaks at its own scale, before the samples were normalised. */
using KitPeaks = std::map<const FactoryKit*, std::array<float, 3>>;

juce::String write_samples (const juce::File& root, KitPeaks& peaks)
{
    for (const auto& kit : FactorySamples::kits())
        for (const auto layer : all_layers)
        {
            auto samples = FactorySamples::synthesise (kit.sound, layer);
            const auto peak = samples.getMagnitude (0, 0, samples.getNumSamples());
            if (! (peak > 0.0f))
                return juce::String ("the sample ") + kit.name + " is silent";
            samples.applyGain (1.0f / peak);
            peaks[&kit][(size_t) layer] = peak;

            const auto file = root.getChildFile (relative_sample_path (kit, layer));
            if (! write_wav (file, samples))
                return "could not write " + file.getFullPathName();
        }
    return {};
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

juce::String layer_gain_id (Layer layer)
{
    return "wave_" + juce::String ((int) layer + 1) + "_gain";
}

/** Every parameter value the patch sets, by id, in the parameter's own unit: its table
    entries and the three layer gains. */
std::map<juce::String, float> patch_values (const FactoryPatch& patch, const KitPeaks& peaks)
{
    std::map<juce::String, float> values;
    const auto* kit = FactorySamples::find_kit (patch.kit_folder, patch.kit_name);
    for (const auto layer : all_layers)
    {
        const auto peak = peaks.at (kit)[(size_t) layer];
        values[layer_gain_id (layer)] = patch.level_db + patch.trim_db[(size_t) layer] + 20.0f * std::log10 (peak);
    }
    for (const auto& [id, value] : patch.parameters)
        values[id] = value;
    return values;
}

/** Replaces every object id in the state by one derived from the seed, and every
    reference to an old id by its new one, so that a patch saves the same bytes on
    every run. The model's live sources keep their old ids: the model is only saved. */
void make_ids_deterministic (juce::ValueTree state, const juce::String& seed)
{
    juce::Random random (seed.hashCode64());
    std::map<juce::String, juce::String> renamed;

    std::function<void (const juce::ValueTree&)> collect = [&] (const juce::ValueTree& tree) {
        if (tree.hasProperty (ID::OBJECT_ID))
        {
            const auto id = tree[ID::OBJECT_ID].toString();
            if (renamed.count (id) == 0)
            {
                juce::uint8 bytes[16];
                for (auto& byte : bytes)
                    byte = (juce::uint8) random.nextInt (256);
                // The version and variant bits of a random id, as the framework sets them.
                bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
                bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
                renamed[id] = juce::Uuid (bytes).toString();
            }
        }
        for (const auto& child : tree)
            collect (child);
    };
    collect (state);

    std::function<void (juce::ValueTree)> rename = [&] (juce::ValueTree tree) {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            if (! tree[name].isString())
                continue;
            if (const auto found = renamed.find (tree[name].toString()); found != renamed.end())
                tree.setProperty (name, found->second, nullptr);
        }
        for (auto child : tree)
            rename (child);
    };
    rename (state);
}

juce::String set_parameter (VornModel& model, const juce::String& id, float value)
{
    auto* param = model.apvts->getParameter (id);
    if (param == nullptr)
        return "no parameter " + id;
    param->setValueNotifyingHost (param->convertTo0to1 (value));
    return {};
}

/** Builds one patch in a model that began from the defaults and saves it. */
juce::String write_patch (const juce::File& root, const FactoryPatch& patch, const KitPeaks& peaks)
{
    const auto* kit = FactorySamples::find_kit (patch.kit_folder, patch.kit_name);
    if (kit == nullptr)
        return juce::String ("the patch ") + patch.name + " names no factory kit";

    auto processor = make_processor();
    if (processor == nullptr || processor->model == nullptr)
        return "the plug-in made no model";
    auto& model = *processor->model;

    for (auto* parameter : processor->getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto layer : all_layers)
    {
        auto& state = *model.wave_states[(size_t) layer];
        const auto file = root.getChildFile (relative_sample_path (*kit, layer));
        state._set_new_wave (file.getFullPathName(), nullptr, false);
        if (state.value_tree.getChild (0)[WaveState::FILE_PATH_ID].toString() != file.getFullPathName() || ! layer_holds_samples (state))
            return "could not load " + file.getFullPathName();

        // The samples travel inside the patch; the path is what the editor shows and checks.
        state.value_tree.getChild (0).setProperty (WaveState::FILE_PATH_ID, stored_sample_path (*kit, layer), nullptr);
    }

    for (const auto& [id, value] : patch_values (patch, peaks))
        if (const auto error = set_parameter (model, id, value); error.isNotEmpty())
            return juce::String (patch.name) + ": " + error;

    for (const auto& [id, points] : patch.curves)
    {
        auto* curve = model.curves_by_param_id.contains (id) ? model.curves_by_param_id[id].get() : nullptr;
        if (curve == nullptr)
            return juce::String (patch.name) + ": no curve " + id;
        const LockWithCounter::ScopedLock guard (*model.state_lock);
        for (const auto& point : points)
        {
            auto tree = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
            tree.setProperty (VornCurve::VORN_CURVE_TIME_ID, point.t, nullptr);
            tree.setProperty (VornCurve::VORN_CURVE_VALUE_ID, point.v, nullptr);
            curve->value_tree.appendChild (tree, nullptr);
        }
    }

    auto strip = model.mod_strip_state->get_value_tree();
    if (! VornMainEnvelopeSanitizer::has_main_envelope (strip))
    {
        const auto info = model.mod_src_registry->get_info (ID::MAIN_ADSR_TYPE_ID.toString());
        strip.addChild (VTHelpers::assign_fresh_uuid_recursively (info.default_tree.createCopy()), 0, nullptr);
    }

    const auto file = patch_file (root, patch);
    // Named before saving, so that the patch is not stored as changed by a new name.
    model.the_state->set_and_validate_patch_name (patch.name, false);
    make_ids_deterministic (model.apvts->state, juce::String (patch.folder) + "/" + patch.name);
    if (! model.the_state->save_state_as_file (file, false, model.use_xml_to_store_data_in_host()))
        return "could not write " + file.getFullPathName();
    return {};
}

/** What a new instance sees of one patch: its name, its parameters, its curves, its
    main envelope and the files of its three layers. */
juce::String check_patch (VornProcessor& processor, const FactoryPatch& patch, const KitPeaks& peaks)
{
    auto& model = *processor.model;
    const juce::String name = patch.name;

    if (model.the_state->get_patch_name() != name)
        return name + " did not load";
    if (model.the_state->has_unsaved_changes())
        return name + " had parts refused by the load";
    if (! VornMainEnvelopeSanitizer::has_main_envelope (model.mod_strip_state->get_value_tree()))
        return name + " has no main envelope";

    for (const auto layer : all_layers)
    {
        const auto& state = *model.wave_states[(size_t) layer];
        if (! layer_holds_samples (state) || ! state.wave_file_exists())
            return name + ": the " + FactorySamples::layer_folder (layer) + " layer does not find " + state.get_full_path_name_or_just_the_name();
    }

    const auto values = patch_values (patch, peaks);
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;
        const auto found = values.find (ranged->paramID);
        const auto expected = found != values.end() ? ranged->convertTo0to1 (found->second) : ranged->getDefaultValue();
        if (std::abs (ranged->getValue() - expected) > 1.0e-5f)
            return name + ": parameter " + ranged->paramID + " is " + juce::String (ranged->getValue()) + ", not " + juce::String (expected);
    }

    for (const auto& [id, points] : patch.curves)
        if (model.curves_by_param_id[id]->get_num_points() != (int) points.size())
            return name + ": the curve " + id + " lost points";

    // Every routing entry still finds its source: the ids were renamed consistently.
    juce::StringArray sources;
    for (const auto& source : model.mod_strip_state->get_value_tree())
        sources.add (VTHelpers::get_object_id_as_string (source));
    if (sources.size() != 1 + KickRender::num_curves)
        return name + " has " + juce::String (sources.size()) + " modulation sources";
    for (const auto& entry : model.modulation_registry->get_value_tree())
        if (! sources.contains (entry[ID::MOD_SRC_OBJECT_ID].toString()))
            return name + " routes a source it does not have";
    return {};
}

/** A fresh instance, with the folder as its static data folder, loads the start-up
    patch by itself; then it loads every other factory patch, as the patch menu does. */
juce::String check_as_installed (const juce::File& folder, const KitPeaks& peaks)
{
    auto processor = make_processor();
    if (processor == nullptr || processor->model == nullptr)
        return "the plug-in made no model";
    if (TheVST::get_plugin_static_data_dir() != folder)
        return "the folder is no static data folder";

    for (const auto& patch : FactoryPatches::all())
    {
        const auto file = patch_file (folder, patch);
        if (file != TheVST::get_inital_patch_file() && ! processor->model->the_state->set_plugin_state_from_file (file, true, true, {}))
            return "could not load " + file.getFullPathName();
        if (const auto error = check_patch (*processor, patch, peaks); error.isNotEmpty())
            return error;
    }
    return {};
}

/** Moves the staged factory folders and manuals into place, each replacing the older one whole. */
juce::String move_into_place (const juce::File& staging, const juce::File& folder)
{
    juce::StringArray names { samples_folder, factory_patches_folder };
    for (const auto& manual : FactoryManuals::all())
        names.add (manual.file_name);
    for (const auto& name : names)
    {
        const auto target = folder.getChildFile (name);
        if (target.exists() && ! target.deleteRecursively())
            return "could not remove the older " + target.getFullPathName();
        if (! staging.getChildFile (name).moveFileTo (target))
            return "could not move the new content to " + target.getFullPathName();
    }
    return {};
}

juce::String install (const juce::File& folder, KitPeaks& peaks)
{
    const auto staging = folder.getChildFile (".factory-content-staging");
    if (staging.exists() && ! staging.deleteRecursively())
        return "could not remove " + staging.getFullPathName();
    if (! staging.createDirectory())
        return "could not create " + staging.getFullPathName();

    auto error = write_samples (staging, peaks);
    for (size_t i = 0; error.isEmpty() && i < FactoryPatches::all().size(); ++i)
        error = write_patch (staging, FactoryPatches::all()[i], peaks);
    if (error.isEmpty())
        error = FactoryManuals::write (staging);
    if (error.isEmpty())
        error = FactoryManuals::check (staging);
    if (error.isEmpty())
        error = move_into_place (staging, folder);

    staging.deleteRecursively();
    return error;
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

        KitPeaks peaks;
        if (const auto error = install (folder, peaks); error.isNotEmpty())
            result = fail (error);

        // Where the folder is a static data folder, check the install as the plug-in sees it.
        const auto data_home = folder.getParentDirectory().getParentDirectory().getParentDirectory();
        if (result == 0 && data_home.getChildFile ("Application Support").getChildFile (TheVST::_company_name).getChildFile (TheVST::_plugin_name) == folder)
        {
            use_data_home (data_home, scratch.getChildFile ("state"));
            if (const auto error = check_as_installed (folder, peaks); error.isNotEmpty())
                result = fail (error);
        }

        if (result == 0)
            std::printf ("Factory content written to %s\n", folder.getFullPathName().toRawUTF8());

        juce::DeletedAtShutdown::deleteAll();
    }

    scratch.deleteRecursively();
    return result;
}
