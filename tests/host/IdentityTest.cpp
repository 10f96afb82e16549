// What a VST3 host sees of the plug-in before it plays a note: the factory with its
// class entries (read from the bundle's library itself), the buses, the program and
// the parameters (through the framework's hosting).

#include "HostedPlugin.h"
#include "StateBlock.h"

// Asks the framework's VST3 header for the SDK interface headers only, giving this test the
// factory, component and unit interfaces it calls directly.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include <dlfcn.h>

namespace ormo::test
{
namespace
{
using namespace Steinberg;

// A String128 holds zero-terminated UTF-16 text; the cast lets the framework read it as such, up
// to that zero.
juce::String from_string128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

/** The bundle's library opened as a host opens it, with its module entry called. */
class OpenedModule
{
public:
    explicit OpenedModule (const juce::File& bundle)
    {
        // Inside the bundle the library sits at Contents/x86_64-linux/<bundle name>.so; no other
        // architecture folder is looked for.
        const auto library = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
        // RTLD_NOW resolves every symbol at once, so a missing one fails here rather than on first
        // use. On failure handle stays null and the test prints dlerror.
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using Entry = bool (*) (void*);
        // The factory is fetched only once ModuleEntry has returned true, since a host must enter
        // the module first; otherwise entered and factory stay unset.
        if (auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry")); entry != nullptr && entry (handle))
            entered = true;

        using GetFactory = IPluginFactory* (*) ();
        if (auto get = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory")); entered && get != nullptr)
            factory = get();
    }

    // Tear-down runs in reverse order: the factory reference is released, ModuleExit runs only if
    // ModuleEntry succeeded, and the library closes last, since both calls run code inside it.
    ~OpenedModule()
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    // Null when dlopen failed.
    void* handle = nullptr;
    bool entered = false;
    // One reference from GetPluginFactory, released in the destructor.
    IPluginFactory* factory = nullptr;
};

// A 16-byte id from a fixed first group, the given second group and a fixed last eight bytes, so
// the two expected ids differ only in bytes 4 to 7.
std::array<unsigned char, 16> class_id (std::array<unsigned char, 4> second_group)
{
    std::array<unsigned char, 16> id { 0xAB, 0xCD, 0xEF, 0x01 };
    std::memcpy (id.data() + 4, second_group.data(), 4);
    std::memcpy (id.data() + 8, "NolkWemp", 8);
    return id;
}
} // namespace

// Reads the factory straight from the library, without the framework's hosting, so the class
// entries are checked exactly as any host receives them.
TEST (Identity, FactoryListsTheComponentAndItsControllerWithTheProductsIdentity)
{
    const auto bundle = HostedPlugin::built_bundle();
    ASSERT_TRUE (bundle.isDirectory()) << "bundle: " << bundle.getFullPathName();

    OpenedModule module (bundle);
    ASSERT_NE (module.handle, nullptr) << dlerror();
    ASSERT_TRUE (module.entered);
    ASSERT_NE (module.factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "TARVO");
    EXPECT_STREQ (info.url, "https://www.quilmora.com");
    EXPECT_STREQ (info.email, "info@quilmora.com");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    // This framework version registers no compatibility class.
    struct Expected
    {
        const char* category;
        std::array<unsigned char, 16> id;
    };
    const Expected expected[] = {
        { "Audio Module Class", class_id ({ 0x91, 0x82, 0xFA, 0xEB }) },
        { "Component Controller Class", class_id ({ 0x12, 0x34, 0xAB, 0xCD }) },
    };
    // Exactly two classes, component first and controller second; the loop below checks them by
    // index in that order.
    ASSERT_EQ (module.factory->countClasses(), 2);

    // Queries the same factory for IPluginFactory2; null would mean it offers no extended class
    // info.
    FUnknownPtr<IPluginFactory2> factory2 (module.factory);
    ASSERT_TRUE (factory2 != nullptr);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (expected[i].category);
        PClassInfo plain;
        // The plain entry and the extended one from getClassInfo2 must carry the same id; the
        // extended one adds subcategories, vendor, versions and flags.
        ASSERT_EQ (module.factory->getClassInfo (i, &plain), kResultOk);
        EXPECT_EQ (std::memcmp (plain.cid, expected[i].id.data(), 16), 0);
        EXPECT_EQ (plain.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ (plain.category, expected[i].category);
        EXPECT_STREQ (plain.name, "Kettrima");

        PClassInfo2 full;
        ASSERT_EQ (factory2->getClassInfo2 (i, &full), kResultOk);
        EXPECT_EQ (std::memcmp (full.cid, expected[i].id.data(), 16), 0);
        EXPECT_STREQ (full.subCategories, "Instrument");
        EXPECT_STREQ (full.vendor, "TARVO");
        EXPECT_STREQ (full.version, "1.3");
        EXPECT_STREQ (full.sdkVersion, "VST 3.7.2");
        EXPECT_EQ (full.classFlags, (uint32) Vst::kSimpleModeSupported);
    }
}

// Each test gets a freshly loaded instance; SetUp stops the test when loading fails or no VST3
// component can be reached.
class LoadedIdentity : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.loaded()) << plugin.error;
        component = plugin.component();
        ASSERT_NE (component, nullptr);
    }

    HostedPlugin plugin { HostedPlugin::built_bundle() };
    Vst::IComponent* component = nullptr;
};

TEST_F (LoadedIdentity, InstrumentWithOneStereoOutputAndOneMidiInput)
{
    EXPECT_EQ (plugin.instance->getName(), "Kettrima");
    EXPECT_EQ (plugin.description.manufacturerName, "TARVO");
    EXPECT_EQ (plugin.description.version, "1.3");
    EXPECT_EQ (plugin.description.category, "Instrument");
    EXPECT_TRUE (plugin.description.isInstrument);
    EXPECT_TRUE (plugin.instance->acceptsMidi());
    EXPECT_FALSE (plugin.instance->producesMidi());
    EXPECT_TRUE (plugin.instance->hasEditor());

    // No audio input and no event output: the instrument takes only MIDI and gives only audio.
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    struct ExpectedBus
    {
        Vst::MediaTypes type;
        Vst::BusDirections direction;
        const char* name;
        int channels;
    };
    // The event bus reports 16 channels, one per MIDI channel.
    const ExpectedBus buses[] = { { Vst::kAudio, Vst::kOutput, "Output", 2 }, { Vst::kEvent, Vst::kInput, "MIDI Input", 16 } };

    for (const auto& expected : buses)
    {
        SCOPED_TRACE (expected.name);
        ASSERT_EQ (component->getBusCount (expected.type, expected.direction), 1);
        Vst::BusInfo bus {};
        ASSERT_EQ (component->getBusInfo (expected.type, expected.direction, 0, bus), kResultTrue);
        EXPECT_EQ (from_string128 (bus.name), expected.name);
        EXPECT_EQ (bus.channelCount, expected.channels);
        EXPECT_EQ (bus.busType, Vst::kMain);
        // Each bus must be active by default, so a host plays the plug-in without switching buses
        // on.
        EXPECT_NE (bus.flags & Vst::BusInfo::kDefaultActive, 0u);
    }

    // The audio processor interface is queried from the same component object.
    FUnknownPtr<Vst::IAudioProcessor> processor (component);
    ASSERT_TRUE (processor != nullptr);
    EXPECT_EQ (processor->getTailSamples(), Vst::kNoTail);
}

TEST_F (LoadedIdentity, OneProgramThatPointsToThePresetChooser)
{
    // The program lists are queried from the component through IUnitInfo.
    FUnknownPtr<Vst::IUnitInfo> units (component);
    ASSERT_TRUE (units != nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (list.programCount, 1);

    Vst::String128 name {};
    // The program is addressed through the list's id, not its index.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (from_string128 (name), "USE PRESET CHOOSER IN PLUGIN");

    // With a single program the framework offers no program parameter to switch.
    EXPECT_EQ (plugin.instance->getNumPrograms(), 0);
}

TEST_F (LoadedIdentity, HostSeesTheKickParametersAndTheFrameworksBypass)
{
    // Id, host name and default position of every kick parameter.
    struct KickParameter
    {
        const char* id;
        const char* name;
        float default_position;
    };
    const KickParameter kick_parameters[] = {
        { "fade_1_center", "F1_pos", 0.005f },        { "fade_1_length", "F1_len", 0.002f },
        { "fade_2_center", "F2_pos", 0.025f },        { "fade_2_length", "F2_len", 0.02f },
        { "fade_out_center", "Fout_pos", 0.05f },     { "fade_out_length", "Fout_len", 0.02f },
        { "wd_skew", "Skew", 0.8f },                  { "wd_zoom", "Zoom", 0.5f },
        { "crv_gain", "Gain", 0.3f },                 { "crv_sat", "Glue", 0.0f },
        { "crv_pitch", "Pitch", 0.5f },               { "punch_protect_on", "Punch Protect", 1.0f },
        { "clip_on", "Clip", 1.0f },                  { "velocity_on", "Velocity", 0.0f },
        { "crv_cutoff", "Cutoff", 1.0f },             { "crv_reso", "Reso", 0.0f },
        { "crv_dirt", "Vorn", 0.0f },                 { "wave_1_gain", "TrsGain", 0.5f },
        { "wave_2_gain", "BdyGain", 0.5f },           { "wave_3_gain", "TailGain", 0.5f },
        { "wave_1_offset", "TrsOffset", 0.5f },       { "wave_2_offset", "BdyOffset", 0.5f },
        { "wave_3_offset", "TailOffset", 0.5f },      { "wave_1_phase", "TrsPhase", 0.5f },
        { "wave_2_phase", "BdyPhase", 0.5f },         { "wave_3_phase", "TailPhase", 0.5f },
        { "wave_1_pitch", "TrsPitch", 0.5f },         { "wave_2_pitch", "BdyPitch", 0.5f },
        { "wave_3_pitch", "TailPitch", 0.5f },        { "wave_1_mute", "Mute Trs", 0.0f },
        { "wave_2_mute", "Mute Bdy", 0.0f },          { "wave_3_mute", "Mute Tail", 0.0f },
        { "wave_1_solo", "Solo Trs", 0.0f },          { "wave_2_solo", "Solo Bdy", 0.0f },
        { "wave_3_solo", "Solo Tail", 0.0f },         { "master_gain", "OutGain", 0.5f },
    };

    const auto& params = plugin.instance->getParameters();
    // One more than the kick parameters: the framework's bypass, checked at the end.
    EXPECT_EQ (params.size(), (int) std::size (kick_parameters) + 1);

    // A fresh instance holds the start-up patch; the host sees each of its values at the
    // position the plug-in gives that value.
    const auto state = plugin.product_state();
    ASSERT_NE (state, nullptr);
    ASSERT_EQ (state->getChildByName ("PARTS")->getStringAttribute ("PATCH_NAME"), "INIT");
    // Maps each stored parameter id to its value as text, which the loop turns into a position
    // through the plug-in's own conversion.
    const auto stored = stored_parameters (*state);
    // The plug-in itself turns a value into its position: an output gain of 1 sits at
    // 0.25 ^ (1 / 4) on its range of 0 to 4 with the centre 0.25.
    ASSERT_NE (plugin.find_parameter ("OutGain"), nullptr);
    // Worked value: 0.25 ^ 0.25 is the square root of 0.5, about 0.70710678. This confirms the
    // plug-in's text conversion before the loop relies on it.
    ASSERT_NEAR (plugin.find_parameter ("OutGain")->getValueForText ("1"), 0.70710678f, 1.0e-5f);

    // Each kick parameter is found by its host name, has its listed default position, and sits
    // where the plug-in places the stored value for its id.
    for (const auto& [id, name, default_position] : kick_parameters)
    {
        SCOPED_TRACE (name);
        auto* p = plugin.find_parameter (name);
        ASSERT_NE (p, nullptr);
        EXPECT_NEAR (p->getDefaultValue(), default_position, 1.0e-6f);
        ASSERT_TRUE (stored.containsKey (id)) << id;
        // Comparing with getValueForText rather than a fixed number keeps the check independent of
        // each parameter's range and curve.
        EXPECT_NEAR (p->getValue(), p->getValueForText (stored[id]), 1.0e-5f) << id << " = " << stored[id];
    }

    // The bypass is the framework's own parameter, outside the kick list; it defaults to off and
    // starts off.
    auto* bypass = plugin.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}
} // namespace ormo::test
