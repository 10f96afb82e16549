/*
 * Tests PluginProcessor through HostedProcessor, whose model records every render call: its sample
 * count, its MIDI events, the denormal mode, and the prepare and stop calls. The tests cover
 * cutting host blocks into sub-blocks with their MIDI shifted, a fixed MIDI capacity with no
 * allocation in the block loop, denormals, silence while off or bypassed, output channels that do
 * not exist, the answers given to the host, and bus layouts. Further tests cover prepare and reset
 * forwarding, whether an undo manager exists, a settings file written at once and reloaded on a
 * timer, and log lines for instance load and close, the SIMD self-test, and offline passes.
 * Several tests count lines in the shared log before and after, so lines left by earlier tests do
 * not matter.
 */
#include "EngineTestProcessor.h"

#include "foundation/SIMD.h"
#include "foundation/TheVST.h"
#include "state/ID.h"
#include "support/AllocationCounter.h"
#include "support/LogReader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ormo
{
namespace
{
using test::HostedProcessor;
using test::make_midi;

const ParamDescription proc_gain_row ("proc_gain", "Gain", "Proc Gain", -1, false, true, true, false, false, -60.0f, 6.0f, 0.8f, -12.0f, "");
const ParamDescription proc_mode_row ("proc_mode", "Mode", "Proc Mode", -1, false, true, false, false, false, 0.0f, 1.0f, 0.0f, 0.5f, "");

// Returns a buffer with every sample of every channel set to value.
juce::AudioBuffer<float> filled_buffer (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, samples);
    return buffer;
}

struct SubBlockCase
{
    // The sub-block limit handed to HostedProcessor's constructor.
    int max_sub_block;
    int total;
    // The expected sample count of each model call, in order.
    std::vector<int> sizes;
    std::vector<std::pair<int, int>> events;              // host position, note
    std::vector<std::tuple<int, int, int>> expected_events; // sub-block, position, note
};

TEST (PluginProcessorTest, HostBlocksAreCutIntoSubBlocksWithTheirMidiShiftedToZero)
{
    // In the first case, 600 samples at a limit of 256 give 256, 256 and 88; the note at host
    // sample 300 lands in sub-block 1 at 300 - 256 = 44, and the one at 599 lands in sub-block 2
    // at 599 - 512 = 87. In the third case, events exactly on a boundary (256, 512) open the next
    // sub-block at 0, and 513 samples leave a last sub-block of one.
    const std::vector<SubBlockCase> cases {
        { 256, 600, { 256, 256, 88 }, { { 0, 60 }, { 300, 61 }, { 599, 62 } }, { { 0, 0, 60 }, { 1, 44, 61 }, { 2, 87, 62 } } },
        { 256, 256, { 256 }, { { 255, 64 } }, { { 0, 255, 64 } } },
        { 256, 513, { 256, 256, 1 }, { { 256, 65 }, { 512, 66 } }, { { 1, 0, 65 }, { 2, 0, 66 } } },
        { 64, 100, { 64, 36 }, { { 63, 67 }, { 64, 68 } }, { { 0, 63, 67 }, { 1, 0, 68 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.total) + " samples in sub-blocks of " + juce::String (c.max_sub_block));
        HostedProcessor<> processor (c.max_sub_block);
        processor.prepareToPlay (44100.0, c.total);
        auto buffer = filled_buffer (2, c.total, 0.0f);
        juce::MidiBuffer midi;
        for (const auto& [position, note] : c.events)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);

        processor.processBlock (buffer, midi);

        const auto& model = *processor.model;
        ASSERT_EQ (model.num_calls, (int) c.sizes.size());
        std::vector<std::tuple<int, int, int>> seen;
        for (int i = 0; i < model.num_calls; ++i)
        {
            const auto& call = model.calls[(size_t) i];
            EXPECT_EQ (call.num_samples, c.sizes[(size_t) i]);
            for (int e = 0; e < call.num_events; ++e)
                seen.emplace_back (i, call.event_positions[(size_t) e], call.event_notes[(size_t) e]);
        }
        EXPECT_EQ (seen, c.expected_events);

        // The model's output of every sub-block lands at its offset in the host's channels.
        for (int i = 0; i < c.total; ++i)
        {
            // The expected ramp runs on across sub-block boundaries, so a sub-block written at the
            // wrong offset breaks it.
            ASSERT_EQ (buffer.getSample (0, i), (float) (i + 1)) << "left " << i;
            ASSERT_EQ (buffer.getSample (1, i), -(float) (i + 1)) << "right " << i;
        }
        // The host's MIDI buffer must come back empty after the block.
        EXPECT_TRUE (midi.isEmpty());
    }
}

TEST (PluginProcessorTest, AMidiBurstNeverMakesTheBlockLoopAllocateAndWhatHasNoRoomIsCountedAndLogged)
{
    struct Case
    {
        int host_block;
        int events;
        int positions; // the events spread over this many samples
        int kept;      // what reaches the model
    };
    // Room for one three-byte event per sample of the host's longest block, 256 at least.
    const Case cases[] = { { 512, 120, 100, 120 }, { 512, 512, 1, 512 }, { 512, 600, 50, 512 }, { 64, 300, 64, 256 }, { 4096, 3000, 256, 3000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.events) + " events with host blocks of " + juce::String (c.host_block));
        HostedProcessor<> processor (256);
        processor.prepareToPlay (48000.0, c.host_block);
        // Never longer than one sub-block, so the model is called once and every kept event is in
        // calls[0]; the MIDI room follows the block size given to prepareToPlay, not this buffer's
        // length.
        auto buffer = filled_buffer (2, juce::jmin (c.host_block, 256), 0.0f);
        juce::MidiBuffer midi;
        midi.ensureSize ((size_t) c.events * 16);
        for (int i = 0; i < c.events; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, i % 128), i % c.positions);

        // The expected log line names the number of events that had no room.
        const auto line = "left out " + juce::String (c.events - c.kept) + " MIDI event(s)";
        const int lines_before = test::count_in_log (line);

        // Counts heap activity only around processBlock, so any allocation or free in the block
        // loop makes the sum below nonzero.
        test::AllocationCounter counter;
        processor.processBlock (buffer, midi);
        counter.stop();

        EXPECT_EQ (counter.get_allocations() + counter.get_deallocations(), 0);
        ASSERT_EQ (processor.model->num_calls, 1);
        EXPECT_EQ (processor.model->calls[0].num_events, c.kept);
        if (c.kept < c.events && c.host_block == 64)
        {
            // The count is written to the log by the message thread, so the line appears only
            // after the message loop has run.
            EXPECT_TRUE (test::run_message_loop_until ([&] { return test::count_in_log (line) > lines_before; }, 3000))
                << "the message thread logs what was left out";
        }
    }
}

TEST (PluginProcessorTest, DenormalsAreOffWhileTheModelRendersAndTheModeIsRestoredAfter)
{
    HostedProcessor<> processor;
    // Turns denormal support on first, so the test can see processBlock turn it off for the render
    // and then put it back.
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (false);
    ASSERT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());

    auto buffer = filled_buffer (2, 64, 0.0f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_TRUE (processor.model->denormals_were_off);
    EXPECT_FALSE (juce::FloatVectorOperations::areDenormalsDisabled());
}

TEST (PluginProcessorTest, AnEmptyHostBlockRendersNothingAndStillClearsTheMidi)
{
    HostedProcessor<> processor;
    // A buffer of zero samples gives no sub-block, yet the incoming note must still be removed
    // from the MIDI buffer.
    juce::AudioBuffer<float> buffer (2, 0);
    auto midi = make_midi ({ { 0, 60 } });
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.model->num_calls, 0);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (PluginProcessorTest, WhileOffTheModelRendersOnAndTheHostChannelsKeepTheirContent)
{
    HostedProcessor<> processor;
    // With on false the model still renders and receives the note, three sub-blocks for 600
    // samples, but nothing of it is written to the host's channels.
    processor.on = false;
    auto buffer = filled_buffer (2, 600, 0.5f);
    auto midi = make_midi ({ { 10, 60 } });
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.model->num_calls, 3);
    EXPECT_EQ (processor.model->calls[0].num_events, 1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 600; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.5f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (PluginProcessorTest, BypassGivesSilenceNotTheLastBlockAgain)
{
    HostedProcessor<> processor;
    auto buffer = filled_buffer (2, 300, 0.0f);
    auto midi = make_midi ({ { 0, 60 } });
    processor.processBlock (buffer, midi);
    // The first block wrote output, so the buffer passed to bypass is not silent on entry.
    ASSERT_GT (buffer.getMagnitude (0, 300), 0.0f);

    // The framework hands the same buffer again while its bypass is on.
    midi = make_midi ({ { 5, 61 } });
    processor.processBlockBypassed (buffer, midi);
    // Bypass must clear what is left in the buffer and must also empty the MIDI.
    EXPECT_EQ (buffer.getMagnitude (0, 0, 300), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 300), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (processor.model->num_calls, 2);
}

TEST (PluginProcessorTest, OnlyOutputChannelsThatExistAreWritten)
{
    {
        SCOPED_TRACE ("a mono buffer");
        HostedProcessor<> processor;
        auto buffer = filled_buffer (1, 300, 0.0f);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // With a single channel, the left ramp still reaches 300 at the last sample.
        EXPECT_EQ (buffer.getSample (0, 299), 300.0f);
    }
    {
        SCOPED_TRACE ("the output bus disabled");
        HostedProcessor<> processor;
        juce::AudioProcessor::BusesLayout disabled;
        disabled.outputBuses.add (juce::AudioChannelSet::disabled());
        ASSERT_TRUE (processor.setBusesLayout (disabled));
        // With the output bus disabled there are no output channels, so no buffer may be written,
        // whatever its channel count.
        ASSERT_EQ (processor.getTotalNumOutputChannels(), 0);

        juce::AudioBuffer<float> no_channels (0, 600);
        juce::MidiBuffer midi;
        processor.processBlock (no_channels, midi);
        auto spare = filled_buffer (2, 600, 0.25f);
        processor.processBlock (spare, midi);
        EXPECT_EQ (spare.getSample (0, 599), 0.25f);
        EXPECT_EQ (spare.getSample (1, 0), 0.25f);
        // Two blocks of 600 samples, three sub-blocks each: the model renders even though nothing
        // reaches the host.
        EXPECT_EQ (processor.model->num_calls, 6);

        processor.processBlockBypassed (no_channels, midi);
        processor.processBlockBypassed (spare, midi);
        // Bypass leaves the spare buffer alone too when there are no output channels.
        EXPECT_EQ (spare.getSample (0, 0), 0.25f);
    }
}

TEST (PluginProcessorTest, AnswersTheHostAsAnInstrumentWithOneProgram)
{
    HostedProcessor<> synth;
    EXPECT_EQ (synth.getName(), "Kettrima");
    EXPECT_EQ (synth.getNumPrograms(), 1);
    EXPECT_EQ (synth.getCurrentProgram(), 0);
    for (int index : { 0, 1, 7, -1 })
        EXPECT_EQ (synth.getProgramName (index), "USE PRESET CHOOSER IN PLUGIN");
    // Both calls are ignored: there is only program 0, and its name is fixed.
    synth.setCurrentProgram (3);
    synth.changeProgramName (0, "other");
    EXPECT_EQ (synth.getCurrentProgram(), 0);
    EXPECT_EQ (synth.getProgramName (0), "USE PRESET CHOOSER IN PLUGIN");
    EXPECT_EQ (synth.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (synth.acceptsMidi());
    EXPECT_FALSE (synth.producesMidi());
    EXPECT_FALSE (synth.isMidiEffect());
    EXPECT_TRUE (synth.supportsMPE());
    EXPECT_EQ (synth.getBypassParameter(), nullptr);
    EXPECT_TRUE (synth.hasEditor());
    EXPECT_EQ (synth.getTotalNumInputChannels(), 0);
    EXPECT_EQ (synth.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (synth.getBus (false, 0)->getName(), "Output");

    std::unique_ptr<juce::AudioProcessorEditor> editor (synth.createEditor());
    // The editor created for the host is the test's BlankEditor.
    EXPECT_NE (dynamic_cast<test::BlankEditor*> (editor.get()), nullptr);

    // The last constructor argument, false, builds the effect kind: stereo input, no MIDI, no MPE.
    HostedProcessor<> effect (256, 500, 15, false);
    EXPECT_FALSE (effect.acceptsMidi());
    EXPECT_FALSE (effect.supportsMPE());
    EXPECT_EQ (effect.getTotalNumInputChannels(), 2);
    EXPECT_EQ (effect.getBus (true, 0)->getName(), "Input");
}

TEST (PluginProcessorTest, AcceptsOnlyStereoOutputLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        bool synth;
        Set input;
        Set output;
        bool accepted;
    };
    // A disabled output is accepted for both kinds; an instrument accepts no enabled input, and an
    // effect accepts only a stereo input with a stereo output, so mono input and 5.1 output are
    // refused.
    const Case cases[] {
        { true, Set::disabled(), Set::disabled(), true },  { true, Set::disabled(), Set::stereo(), true },
        { true, Set::mono(), Set::stereo(), false },       { true, Set::disabled(), Set::mono(), false },
        { true, Set::stereo(), Set::stereo(), false },     { false, Set::disabled(), Set::disabled(), true },
        { false, Set::stereo(), Set::stereo(), true },     { false, Set::mono(), Set::stereo(), false },
        { false, Set::stereo(), Set::create5point1(), false },
    };
    HostedProcessor<> synth;
    HostedProcessor<> effect (256, 500, 15, false);
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // An instrument gets an input bus only when the case gives an enabled one, and an effect
        // always gets one, disabled or not.
        if (! c.input.isDisabled() || ! c.synth)
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        auto& processor = c.synth ? (PluginProcessor&) synth : (PluginProcessor&) effect;
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << (c.synth ? "instrument " : "effect ") << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST (PluginProcessorTest, ForwardsPrepareAndResetToTheModel)
{
    HostedProcessor<> processor;
    // Both fields hold -1 until prepareToPlay has been called.
    EXPECT_EQ (processor.sample_rate, -1.0);
    EXPECT_EQ (processor.block_size, -1);
    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.sample_rate, 48000.0);
    EXPECT_EQ (processor.block_size, 512);
    EXPECT_EQ (processor.model->prepared_rate, 48000.0);
    processor.reset();
    // reset reaches the model as a single stop call.
    EXPECT_EQ (processor.model->stop_calls, 1);
}

TEST (PluginProcessorTest, NoUndoHistoryMeansNoUndoManagerAnywhere)
{
    // An undo history length of 0 gives no undo manager in the processor or in the model; 500
    // gives one that the model shares.
    HostedProcessor<> without (256, 0, 15, true);
    EXPECT_EQ (without.undo_manager, nullptr);
    EXPECT_EQ (without.model->undo_manager, nullptr);

    HostedProcessor<> with (256, 500, 15, true);
    ASSERT_NE (with.undo_manager, nullptr);
    EXPECT_EQ (with.model->undo_manager, with.undo_manager.get());
    // -1 means no editor height has been remembered yet.
    EXPECT_EQ (with._remembered_editor_height, -1);
    EXPECT_EQ (with.open_editors.load(), 0);
    EXPECT_EQ (with.max_sub_block_size, 256);
    EXPECT_EQ (with.num_voices, 15);
}

// ---------------------------------------------------------------------------------------------
// Settings file

struct SettingsTest : ::testing::Test
{
    // Each test starts without a settings file, so values written by an earlier test cannot leak
    // in.
    void SetUp() override { PluginProcessor::get_settings_file().deleteFile(); }
};

TEST_F (SettingsTest, LiesInTheUserDataFolderNotInTheHomeFolder)
{
    HostedProcessor<> processor;
    processor.plugin_settings.setValue ("SHOW_TOOLTIPS", false);

    const auto file = PluginProcessor::get_settings_file();
    EXPECT_EQ (file.getFileName(), "Kettrima.settings");
    EXPECT_EQ (file.getParentDirectory().getFullPathName(), TheVST::get_plugin_user_data_dir().getFullPathName());
    // The file lies under home/.local/share inside the test environment's root.
    EXPECT_TRUE (file.isAChildOf (test::TestEnvironment::root().getChildFile ("home/.local/share")));
    EXPECT_EQ (processor.plugin_settings.getFile().getFullPathName(), file.getFullPathName());
    EXPECT_TRUE (file.existsAsFile());
    // No folder of that name is created directly in the home folder.
    EXPECT_FALSE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Quilmora").exists());
    EXPECT_TRUE (juce::XmlDocument::parse (file) != nullptr);
}

TEST_F (SettingsTest, AChangeIsWrittenAtOnceAndReadByASecondInstanceInAnyCase)
{
    HostedProcessor<> first;
    first.plugin_settings.setValue ("SHOW_TOOLTIPS", false);
    first.plugin_settings.setValue ("Default_UI_Scale", 1.5);
    // Not needing a save right after setValue means each change is written to the file at once.
    EXPECT_FALSE (first.plugin_settings.needsToBeSaved());

    HostedProcessor<> second;
    // The keys are read in a different case from the one written, and the stored values must still
    // be found.
    EXPECT_FALSE (second.plugin_settings.getBoolValue ("show_tooltips", true));
    EXPECT_EQ (second.plugin_settings.getDoubleValue ("DEFAULT_UI_SCALE", 1.0), 1.5);
    // A key that was never written returns the default given.
    EXPECT_TRUE (second.plugin_settings.getBoolValue ("DISABLE_OPEN_GL", true));

    // A later change of the first reaches the second through its reload each second.
    first.plugin_settings.setValue ("REMEMBER_UI_DIMENSIONS", true);
    // Polls the message loop for up to 5000 ms until the second instance's periodic reload picks
    // up the new value.
    EXPECT_TRUE (test::run_message_loop_until ([&] { return second.plugin_settings.getBoolValue ("remember_ui_dimensions", false); }, 5000));
}

TEST_F (SettingsTest, TheReloadIsFollowedByTheHook)
{
    // Counts calls to the hook that follows each reload of the settings file.
    struct Counting : HostedProcessor<>
    {
        void on_timer_callback() override { ++ticks; }
        int ticks = 0;
    } processor;
    {
        // Scoped so that this second writer is gone before the wait begins.
        juce::PropertiesFile other (PluginProcessor::get_settings_file(), PluginProcessor::get_settings_options());
        other.setValue ("IGNORE_STORED_UI_SIZE", true);
    }
    EXPECT_TRUE (test::run_message_loop_until ([&] { return processor.ticks > 0; }, 5000));
    EXPECT_TRUE (processor.plugin_settings.getBoolValue ("ignore_stored_ui_size", false));
}

// ---------------------------------------------------------------------------------------------
// Log lines and the SIMD self-test

TEST (PluginProcessorLogTest, EachInstanceAnnouncesItselfAndTheSelfTestRunsOncePerProcess)
{
    HostedProcessor<> first;
    const juce::String host = juce::PluginHostType().getHostDescription();
    // Instance numbers run on from the first, so the second instance gets n and the third gets n +
    // 1.
    const int n = first.get_instance_number() + 1;
    const juce::String tag = "(" + juce::String (n) + ") ";
    // Loading the second while the first exists gives "now 2"; closing it while the first and
    // third are open also gives "now 2".
    const juce::StringArray lines {
        "Load instance (" + juce::String (n) + ") ... now 2 plugin(s) open in " + host,
        tag + "Loaded as " + juce::AudioProcessor::getWrapperTypeDescription (first.wrapperType),
        tag + "COMPILATION TIMESTAMP: --------------------- ",
        tag + "Close instance ... now 2 plugin(s) open in " + host,
    };

    // As in a fresh process: nothing checked yet.
    SIMD::_has_performed_checks = false;
    // Puts the SIMD statics back to their start so the next instance runs the self-test; it must
    // run once, with 23 checks, although two instances are created.
    SIMD::_nbr_checks_performed = 0;
    const auto success = PluginProcessor::simd_success_line (23);
    const int successes_before = test::count_in_log (success);
    std::vector<int> before;
    for (const auto& line : lines)
        before.push_back (test::count_in_log (line));

    auto second = std::make_unique<HostedProcessor<>>();
    HostedProcessor<> third;
    EXPECT_EQ (test::count_in_log (success), successes_before + 1);
    EXPECT_EQ (SIMD::_nbr_checks_performed.load(), 23);
    EXPECT_FALSE (SIMD::_has_errors.load());
    EXPECT_EQ (test::count_in_log ("Implementation error(s) in SIMD."), 0);
    EXPECT_EQ (second->get_instance_number(), n);
    EXPECT_EQ (third.get_instance_number(), n + 1);

    // Destroying the second instance writes its close line; the loop below expects each of the
    // four lines once more than before.
    second.reset();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ (test::count_in_log (lines[i]), before[(size_t) i] + 1) << lines[i];
    EXPECT_TRUE (TheLog::get_log_file().existsAsFile());
}

TEST (PluginProcessorLogTest, EachOfflinePassIsLoggedWhenItBeginsAndWhenItEnds)
{
    auto processor = std::make_unique<HostedProcessor<>>();
    const auto tag = "(" + juce::String (processor->get_instance_number()) + ") ";
    const auto offline = tag + PluginProcessor::processing_mode_line (true);
    const auto real_time = tag + PluginProcessor::processing_mode_line (false);
    auto lines = [&] { return std::make_pair (test::count_in_log (offline), test::count_in_log (real_time)); };
    // A new instance starts in real-time mode and has written neither line.
    ASSERT_EQ (lines(), std::make_pair (0, 0));

    // The host sets the mode with every process call, here on a thread of its own; only a
    // switch counts. A switch to offline is written at once by the thread that switched; a
    // switch back, which may come from a real-time process call, waits for a thread that
    // may write: the timer, or the next switch to offline, which writes it first.
    struct Case
    {
        std::vector<bool> modes_between_ticks;
        std::pair<int, int> lines_before_the_tick;
        std::pair<int, int> lines_after_the_tick;
    };
    // In case four the offline line is written at once, giving (2, 1), and the tick writes the
    // switch back, giving (2, 2). In case five the second switch to offline first writes the
    // pending real-time line, so before the tick the counts are (4, 3). Case six ends offline, so
    // the tick has nothing to write.
    const std::vector<Case> cases {
        { { false, false }, { 0, 0 }, { 0, 0 } },
        { { true, true, true }, { 1, 0 }, { 1, 0 } },
        { { true }, { 1, 0 }, { 1, 0 } },
        { { false, false }, { 1, 0 }, { 1, 1 } },
        { { true, false }, { 2, 1 }, { 2, 2 } },             // a pass shorter than the timer's period
        { { true, false, true, false }, { 4, 3 }, { 4, 4 } }, // two of them, each with its lines
        { { true, false, true }, { 6, 5 }, { 6, 5 } },
        { { false }, { 6, 5 }, { 6, 6 } },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE ("case " + std::to_string (i));
        for (const bool mode : cases[i].modes_between_ticks)
        {
            // Each switch comes from a thread of its own, as a host's process call would.
            std::thread audio ([&processor, mode] { processor->setNonRealtime (mode); });
            audio.join();
        }
        EXPECT_EQ (lines(), cases[i].lines_before_the_tick);
        processor->timerCallback();
        EXPECT_EQ (lines(), cases[i].lines_after_the_tick);
    }

    // The lines come in the order of the switches.
    const auto log = TheLog::get_log_file().loadFileAsString();
    int last_offline = -1, last_real_time = -1;
    // Starting from -1 and -1 the first line must be an offline one; after that each line must be
    // of the other kind from the one before it.
    for (int at = log.indexOf (tag + "processing turned "); at >= 0; at = log.indexOf (at + 1, tag + "processing turned "))
    {
        const bool is_offline = log.substring (at).startsWith (offline);
        EXPECT_NE (is_offline, last_offline > last_real_time) << "two lines of the same kind in a row at " << at;
        (is_offline ? last_offline : last_real_time) = at;
    }

    // Processing that stops while offline ends the pass: released, and removed with no
    // message loop (no tick) between the pass and the end.
    processor->prepareToPlay (48000.0, 256);
    processor->setNonRealtime (true);
    processor->releaseResources();
    // Starting from (6, 6), the switch to offline gives (7, 6), and the release ends the pass with
    // (7, 7).
    EXPECT_EQ (lines(), std::make_pair (7, 7)) << "released while offline";
    processor->releaseResources();
    EXPECT_EQ (lines(), std::make_pair (7, 7)) << "a second release writes nothing";

    // Prepared again and still offline: the next offline block begins a new pass.
    processor->prepareToPlay (48000.0, 256);
    auto buffer = filled_buffer (2, 256, 0.0f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    processor->processBlock (buffer, midi);
    // The offline flag is still set after prepareToPlay, so the first block starts a new pass (8,
    // 7) and the second block writes nothing.
    EXPECT_EQ (lines(), std::make_pair (8, 7)) << "an offline block after the release";

    // A second instance (open meanwhile, so it has a number of its own) whose switch back
    // came from a process call and that nothing wrote before the instance went.
    auto second = std::make_unique<HostedProcessor<>>();
    const auto second_tag = "(" + juce::String (second->get_instance_number()) + ") ";
    const auto second_offline = second_tag + PluginProcessor::processing_mode_line (true);
    const auto second_real_time = second_tag + PluginProcessor::processing_mode_line (false);

    processor.reset();
    // Removing the instance while offline writes its real-time line, giving (8, 8).
    EXPECT_EQ (lines(), std::make_pair (8, 8)) << "removed while offline";

    second->setNonRealtime (true);
    std::thread audio ([&second] { second->setNonRealtime (false); });
    audio.join();
    // The switch back came from another thread, so it is still waiting here.
    EXPECT_EQ (test::count_in_log (second_offline), 1);
    EXPECT_EQ (test::count_in_log (second_real_time), 0);
    second.reset();
    // Destroying the instance writes the waiting line.
    EXPECT_EQ (test::count_in_log (second_real_time), 1);
}
} // namespace
} // namespace ormo
