#include "engine/PluginProcessor.h"

#include "engine/BoundedMidi.h"
#include "engine/Model.h"
#include "foundation/MessageThread.h"
#include "foundation/SIMD.h"
#include "foundation/TheVST.h"
#include "state/ID.h"
#include "state/TheState.h"
#include "state/XmlBlockWriter.h"

namespace ormo
{
PluginProcessor::BusesProperties PluginProcessor::_make_buses (bool is_synth)
{
    if (is_synth)
        return BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

juce::File PluginProcessor::get_settings_file()
{
    // An explicit path: the framework's own default on this platform is a visible
    // folder in the home directory.
    return TheVST::get_plugin_user_data_dir().getChildFile (TheVST::_plugin_name + ".settings");
}

juce::PropertiesFile::Options PluginProcessor::get_settings_options()
{
    juce::PropertiesFile::Options options;
    options.applicationName = TheVST::_plugin_name;
    options.filenameSuffix = ".settings";
    options.folderName = TheVST::_company_name + "/" + TheVST::_plugin_name;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = true;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::String PluginProcessor::simd_success_line (int num_checks)
{
    return "Performed " + juce::String (num_checks) + " SIMD checks w/o any issue.";
}

PluginProcessor::PluginProcessor (int max_sub_block_size_, int min_undo_transactions, int num_voices_, bool is_synth_)
    : juce::AudioProcessor (_make_buses (is_synth_)),
      Logging (Logging::open_new_instance),
      is_synth (is_synth_),
      plugin_settings (get_settings_file(), get_settings_options()),
      undo_manager (min_undo_transactions > 0 ? std::make_shared<OrmoUndoManager> (get_instance_number(), min_undo_transactions) : nullptr),
      max_sub_block_size (juce::jmax (1, max_sub_block_size_)),
      num_voices (num_voices_),
      playhead (std::make_shared<Playhead> (*this)),
      user_messages (std::make_shared<UserMessage> (10000, 10000))
{
    // Instances are built on the message thread: from here on the audio thread can tell it.
    MessageThread::refresh();
    _write_start_up_lines();
    _run_simd_self_test_once();
    _sub_block_midi.ensureSize (sub_block_midi_bytes);
    startTimer (settings_reload_ms);
}

PluginProcessor::~PluginProcessor()
{
    unlink_from_all();
    stopTimer();
    _log_processing_mode (ModeLog::pass_ends);
}

void PluginProcessor::_write_start_up_lines()
{
    log_msg ("Loaded as " + juce::String (juce::AudioProcessor::getWrapperTypeDescription (wrapperType)));
    log_msg ("COMPILATION TIMESTAMP: --------------------- " + juce::Time::getCompilationDate().toString (true, true, true, false)
             + " ---------------------------------");
    if (! juce::SystemStats::hasSSE())
        log_error ("CPU does not support SIMD version of the plugin. ");
}

void PluginProcessor::_run_simd_self_test_once()
{
    // Construction runs on the message thread; the exchange keeps it to one run even otherwise.
    if (! SIMD::_has_performed_checks.exchange (true))
    {
        SIMD::run_self_test_checks();
        if (! SIMD::_has_errors)
            log_static_msg (simd_success_line (SIMD::_nbr_checks_performed));
    }
    if (SIMD::_has_errors)
        log_error ("Implementation error(s) in SIMD. ");
}

const juce::String PluginProcessor::getName() const
{
    return TheVST::_plugin_name;
}

int PluginProcessor::sub_block_midi_events (int samples_per_block) noexcept
{
    return juce::jlimit (min_sub_block_midi_events, 1 << 20, samples_per_block);
}

void PluginProcessor::prepareToPlay (double rate, int samples_per_block)
{
    sample_rate = rate;
    block_size = samples_per_block;

    // No audio runs while the host prepares: the sub-block's MIDI room is sized here, so
    // that a burst of events never makes the block loop allocate.
    _host_midi_room = BoundedMidi::bytes_for (3) * sub_block_midi_events (samples_per_block);
    _sub_block_midi_room = juce::jmax (_sub_block_midi_room, _host_midi_room + model_midi_room_bytes);
    _sub_block_midi.ensureSize ((size_t) _sub_block_midi_room);

    if (auto model = get_model())
        model->prepare_to_play (rate);
    _log_processing_mode (ModeLog::written_switches);
}

void PluginProcessor::releaseResources()
{
    _log_processing_mode (ModeLog::pass_ends);
}

void PluginProcessor::_copy_to_output (juce::AudioBuffer<float>& buffer, int num_channels, const Model& model, int offset, int n) noexcept
{
    if (num_channels > 0)
        buffer.copyFrom (0, offset, model.output_buffer.left, n);
    if (num_channels > 1)
        buffer.copyFrom (1, offset, model.output_buffer.right, n);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedNoDenormals no_denormals;
    // Offline processing may write to the log: a pass that began after a release ended the
    // last one gets its line here. Real-time processing never gets past the mode check.
    if (isNonRealtime() && ! _offline_written.load (std::memory_order_relaxed))
        _log_processing_mode (ModeLog::offline_processing);
    playhead->update_from_host();

    bool on = is_on();
    if (auto* bypass = getBypassParameter())
        on = on && bypass->getValue() < 0.5f;

    // Only channels that exist both in the buffer and on the output buses are written.
    const int out_channels = juce::jmin (2, buffer.getNumChannels(), getTotalNumOutputChannels());
    const int total = buffer.getNumSamples();

    if (auto model = get_model())
    {
        for (int offset = 0; offset < total;)
        {
            const int n = juce::jmin (max_sub_block_size, model->output_buffer.length, total - offset);
            if (n <= 0)
                break;

            _sub_block_midi.clear();
            int dropped = 0;
            // From the first event at or after the offset (the framework's search), up to
            // the first at or after the sub-block's end.
            bool reached = false;
            BoundedMidi::for_each_event (midi, [&] (const juce::uint8* bytes, int num_bytes, int position) noexcept {
                reached = reached || position >= offset;
                if (! reached)
                    return true;
                if (position >= offset + n)
                    return false;
                // In the host buffer's order, so each event goes to the end.
                if (! BoundedMidi::append (_sub_block_midi, bytes, num_bytes, position - offset, _host_midi_room))
                    ++dropped;
                return true;
            });
            if (dropped > 0)
                count_dropped_midi_events (dropped);

            if (is_synth)
            {
                model->render_next_block (_sub_block_midi, n);
                if (on)
                    _copy_to_output (buffer, out_channels, *model, offset, n);
            }
            else if (on && buffer.getNumChannels() > 0)
            {
                // An effect works in place on the host's channels.
                auto* left = buffer.getWritePointer (0, offset);
                auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, offset) : left;
                model->render_next_block (left, right, n);
            }
            offset += n;
        }
    }

    midi.clear();
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    // The framework keeps the host's buffer between blocks: without this the last
    // rendered block would sound on while bypassed.
    const int out_channels = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels());
    for (int ch = 0; ch < out_channels; ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
    midi.clear();
}

double PluginProcessor::getTailLengthSeconds() const { return 0.0; }
bool PluginProcessor::acceptsMidi() const { return is_synth; }
bool PluginProcessor::producesMidi() const { return false; }
bool PluginProcessor::supportsMPE() const { return is_synth; }
bool PluginProcessor::isMidiEffect() const { return false; }

void PluginProcessor::reset()
{
    if (auto model = get_model())
        model->stop_all_sound();
}

juce::AudioProcessorParameter* PluginProcessor::getBypassParameter() const { return nullptr; }
juce::AudioProcessorEditor* PluginProcessor::createEditor() { return create_plugin_ui(); }
bool PluginProcessor::hasEditor() const { return true; }
int PluginProcessor::getNumPrograms() { return 1; }
int PluginProcessor::getCurrentProgram() { return 0; }
void PluginProcessor::setCurrentProgram (int) {}
const juce::String PluginProcessor::getProgramName (int) { return "USE PRESET CHOOSER IN PLUGIN"; }
void PluginProcessor::changeProgramName (int, const juce::String&) {}

juce::ValueTree PluginProcessor::_copy_state_for_host (juce::AudioProcessorValueTreeState& apvts, XmlBlockWriter* writer)
{
    // The framework's copyState would first flush the parameter values into the live
    // tree through the undo manager, on whatever thread the host calls from. Each
    // entry here is built from the value the flush would write instead.
    const auto& live = apvts.state;
    juce::ValueTree copy (live.getType());
    copy.copyPropertiesFrom (live, nullptr);
    for (const auto& child : live)
    {
        if (child.hasType (ID::APVTS_PARAM))
        {
            const auto id = child[ID::PARAM_ID].toString();
            if (auto* value = apvts.getRawParameterValue (id))
            {
                juce::ValueTree entry (ID::APVTS_PARAM);
                entry.setProperty (ID::PARAM_ID, id, nullptr);
                entry.setProperty (ID::VALUE, value->load(), nullptr);
                copy.appendChild (entry, nullptr);
                continue;
            }
        }
        copy.appendChild (writer != nullptr ? writer->light_copy (child) : child.createCopy(), nullptr);
    }
    return copy;
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    log_msg ("received call for getStateInformation");
    auto model = get_model();
    if (model == nullptr || model->the_state == nullptr || model->apvts == nullptr)
        return;

    const bool use_xml = model->use_xml_to_store_data_in_host();
    model->the_state->prepare_for_saving();

    juce::ValueTree copy;
    {
        const LockWithCounter::ScopedLock guard (*model->state_lock);
        if (use_xml)
        {
            // The samples are written straight from the live tree, so under the lock.
            XmlBlockWriter writer;
            destination = writer.write (_copy_state_for_host (*model->apvts, &writer));
            return;
        }
        copy = _copy_state_for_host (*model->apvts, nullptr);
    }
    destination = TheState::encode_state (copy, use_xml);
}

void PluginProcessor::setStateInformation (const void* data, int size_in_bytes)
{
    log_msg ("received call for set_plugin_state");
    if (auto model = get_model())
        model->set_plugin_state (data, size_in_bytes);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    if (input.isDisabled() && output.isDisabled())
        return true;
    if (output != juce::AudioChannelSet::stereo())
        return false;
    if (is_synth)
        return input.size() == 0;
    return input.size() == output.size();
}

void PluginProcessor::setNonRealtime (bool non_realtime) noexcept
{
    const bool was_offline = isNonRealtime();
    juce::AudioProcessor::setNonRealtime (non_realtime);
    if (non_realtime == was_offline)
        return;
    if (non_realtime)
    {
        // Offline the switching thread may write, so that a pass shorter than the timer's
        // period, or one with no message loop, still leaves its line.
        _log_processing_mode (ModeLog::offline_processing);
        return;
    }
    // This may be a real-time process call: counted here, written off the audio thread.
    _switches_to_real_time.fetch_add (1);
}

juce::String PluginProcessor::processing_mode_line (bool offline)
{
    return offline ? "processing turned offline (the host renders non-real-time): notes wait for their kick"
                   : "processing turned real time again";
}

void PluginProcessor::_log_processing_mode (ModeLog what)
{
    const juce::ScopedLock sl (_mode_log_lock);
    const int switches = _switches_to_real_time.load();
    const bool went_back = switches != _written_switches_to_real_time;
    _written_switches_to_real_time = switches;

    // An offline pass ends with a switch back to real time, or when processing stops
    // (the host releases or removes the instance) while it is still offline.
    if (_offline_written.load() && (went_back || what == ModeLog::pass_ends))
    {
        log_msg (processing_mode_line (false));
        _offline_written = false;
    }
    if (what == ModeLog::offline_processing && isNonRealtime() && ! _offline_written.load())
    {
        log_msg (processing_mode_line (true));
        _offline_written = true;
    }
}

void PluginProcessor::timerCallback()
{
    _log_processing_mode (ModeLog::written_switches);
    if (const int dropped = _dropped_midi_events.exchange (0); dropped > 0)
        log_error ("left out " + juce::String (dropped) + " MIDI event(s) beyond the room of a sub-block ("
                   + juce::String (_host_midi_room) + " bytes)");
    plugin_settings.reload();
    on_timer_callback();
}
} // namespace ormo
