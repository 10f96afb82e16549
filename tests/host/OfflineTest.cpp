// A bounce as a host makes it: the process mode offline, blocks back to back on the
// calling thread with no message loop between them, host parameters moved through the
// host's parameter queue one block before each note and a state loaded between two
// notes. Every note plays the kick that a real-time run plays once each change has had
// time to render, and two bounces are bit-identical; so is a bounce with the editor
// open, where the calling thread is the plug-in's message thread. Each pass leaves its two
// lines in the log, however short it is.

#include "HostedPlugin.h"
#include "ScreenGrab.h"
#include "StateBlock.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ormo::test
{
namespace
{
constexpr double bounce_rate = 48000.0;
constexpr int bounce_block = 512;
constexpr int note_samples = 14400; // 0.3 s of each kick
constexpr int after_fade = 64;      // a note fades the one before it out within 50 samples

/** The host's automation before one note, as 0..1 positions. */
struct Step
{
    float gain;
    float pitch;
    float body_gain;
    bool load_state_first;
};

const std::vector<Step> bounce_steps = { { 0.10f, 0.50f, 0.55f, false }, { 0.30f, 0.45f, 0.60f, false },
                                         { 0.50f, 0.55f, 0.50f, false }, { 0.70f, 0.60f, 0.45f, true },
                                         { 0.85f, 0.40f, 0.65f, false }, { 1.00f, 0.50f, 0.70f, false } };

using Notes = std::vector<std::vector<float>>;

/** The left channel of a note from the end of the fade of the note before it. */
std::vector<float> after_the_fade (const juce::AudioBuffer<float>& note)
{
    return std::vector<float> (note.getReadPointer (0) + after_fade, note.getReadPointer (0) + note.getNumSamples());
}

/** The state loaded between two notes: the start-up patch with its TRANSIENT layer's gain
    changed, a parameter the bounce does not automate. */
juce::MemoryBlock state_between_notes (HostedPlugin& plugin)
{
    const auto host_state = plugin.get_state();
    auto component = ComponentState::split (component_part_of (host_state));
    if (! component)
        return {};
    auto xml = component->own_xml();
    if (xml == nullptr || ! set_stored_parameter (*xml, "wave_1_gain", -30.0))
        return {};
    component->set_own_xml (*xml);
    return with_component_part (host_state, component->join());
}

class Bounce
{
public:
    explicit Bounce (HostedPlugin& p) : plugin (p)
    {
        gain = plugin.find_parameter ("Gain");
        pitch = plugin.find_parameter ("Pitch");
        body_gain = plugin.find_parameter ("BdyGain");
    }

    bool has_parameters() const { return gain != nullptr && pitch != nullptr && body_gain != nullptr; }

    /** The changes of a step, reaching the plug-in in one block without notes. */
    void apply (const Step& step, const juce::MemoryBlock& state)
    {
        if (step.load_state_first)
            plugin.set_state (state);
        gain->setValue (step.gain);
        pitch->setValue (step.pitch);
        body_gain->setValue (step.body_gain);
        juce::AudioBuffer<float> block (2, bounce_block);
        block.clear();
        juce::MidiBuffer none;
        plugin.process (block, none);
    }

    /** Every step, each followed by its note, in blocks back to back. */
    Notes offline (const juce::MemoryBlock& state)
    {
        Notes notes;
        for (const auto& step : bounce_steps)
        {
            apply (step, state);
            notes.push_back (after_the_fade (plugin.play_note (note_samples, bounce_block)));
        }
        return notes;
    }

    /** Every step, then notes until one differs from the note before the step and stays
        the same for ten render ticks: the change has rendered, however slowly. */
    Notes real_time (const juce::MemoryBlock& state)
    {
        Notes notes;
        auto before = settled_note ({});
        for (const auto& step : bounce_steps)
        {
            apply (step, state);
            before = settled_note (before);
            notes.push_back (before);
        }
        return notes;
    }

private:
    std::vector<float> settled_note (const std::vector<float>& unlike)
    {
        std::vector<float> note;
        auto seen_at = juce::Time::getMillisecondCounter();
        const auto give_up = seen_at + 60000u;
        for (;;)
        {
            run_message_loop_for (2 * HostedPlugin::render_tick_ms);
            auto next = after_the_fade (plugin.play_note (note_samples, bounce_block));
            const auto now = juce::Time::getMillisecondCounter();
            if (next != note || next == unlike)
                seen_at = now;
            else if (now - seen_at >= 10u * HostedPlugin::render_tick_ms)
                return note;
            note = std::move (next);
            if (now > give_up)
                return note;
        }
    }


    HostedPlugin& plugin;
    juce::AudioProcessorParameter* gain = nullptr;
    juce::AudioProcessorParameter* pitch = nullptr;
    juce::AudioProcessorParameter* body_gain = nullptr;
};

/** The notes of a real-time run that waited after each change, and the state it loaded. */
struct Reference
{
    juce::MemoryBlock state;
    Notes notes;
};

Reference real_time_reference()
{
    Reference reference;
    HostedPlugin plugin (HostedPlugin::built_bundle());
    if (! plugin.loaded())
        return reference;
    plugin.prepare (bounce_rate, bounce_block);
    Bounce bounce (plugin);
    reference.state = state_between_notes (plugin);
    if (bounce.has_parameters() && reference.state.getSize() > 0)
        reference.notes = bounce.real_time (reference.state);
    return reference;
}

/** The first note whose kick differs from the reference's, -1 when none does. */
int first_differing_note (const Notes& bounced, const Notes& reference)
{
    for (size_t i = 0; i < reference.size(); ++i)
        if (i >= bounced.size() || bounced[i] != reference[i])
            return (int) i;
    return bounced.size() == reference.size() ? -1 : (int) reference.size();
}

void expect_every_step_changes_the_kick (const Notes& reference)
{
    ASSERT_EQ (reference.size(), bounce_steps.size());
    for (size_t i = 0; i < reference.size(); ++i)
    {
        float peak = 0.0f;
        for (const float x : reference[i])
            peak = juce::jmax (peak, std::abs (x));
        EXPECT_GT (peak, 0.001f) << "note " << i << " sounds";
        if (i > 0)
        {
            EXPECT_NE (reference[i], reference[i - 1]) << "step " << i << " changes the kick";
        }
    }
}

/** How often a text occurs in the plug-ins' log file (the folders point into the test root). */
int count_in_plugin_log (const juce::String& text)
{
    const char* state_home = std::getenv ("XDG_STATE_HOME");
    if (state_home == nullptr)
        return 0;
    const auto log = juce::File (juce::CharPointer_UTF8 (state_home)).getChildFile ("Quilmora/Kettrima_logfile.txt").loadFileAsString();
    int count = 0;
    for (int i = log.indexOf (text); i >= 0; i = log.indexOf (i + text.length(), text))
        ++count;
    return count;
}

const juce::String offline_line = "processing turned offline";
const juce::String real_time_line = "processing turned real time again";
} // namespace

TEST (Offline, BouncesFollowTheParameterQueueAndAStateLoadAsARealTimeRunThatWaitedAndAreBitIdentical)
{
    const auto reference = real_time_reference();
    expect_every_step_changes_the_kick (reference.notes);
    ASSERT_FALSE (::testing::Test::HasFailure());

    const int offline_lines = count_in_plugin_log (offline_line);
    const int real_time_lines = count_in_plugin_log (real_time_line);

    // Offline from the host's prepare step on (its set-up), and offline from the first
    // process call on only, as some hosts switch when a bounce starts.
    std::vector<Notes> bounces;
    for (const bool set_up_offline : { true, false })
    {
        SCOPED_TRACE (set_up_offline ? "offline from the set-up" : "offline from the process call");
        HostedPlugin plugin (HostedPlugin::built_bundle());
        ASSERT_TRUE (plugin.loaded()) << plugin.error;
        plugin.prepare (bounce_rate, bounce_block, true, set_up_offline);
        plugin.instance->setNonRealtime (true);
        Bounce bounce (plugin);
        ASSERT_TRUE (bounce.has_parameters());

        bounces.push_back (bounce.offline (reference.state));
        EXPECT_EQ (first_differing_note (bounces.back(), reference.notes), -1);

        // Back to real time; the plug-in's message thread logs both switches.
        plugin.instance->setNonRealtime (false);
        plugin.play_note (bounce_block, bounce_block);
        const int round = (int) bounces.size();
        EXPECT_TRUE (run_message_loop_until ([&] { return count_in_plugin_log (real_time_line) >= real_time_lines + round; }, 10000));
        EXPECT_EQ (count_in_plugin_log (offline_line), offline_lines + round);
    }
    EXPECT_EQ (first_differing_note (bounces[1], bounces[0]), -1) << "two bounces are bit-identical";
}

TEST (Offline, EveryShortPassLeavesBothLinesWhenTheInstanceGoesBeforeTheTimerTicks)
{
    // Four short bounces in a row, each over well before the plug-in's one-second timer
    // ticks, and each instance removed at once: the lines are there all the same. The pass
    // turns offline from the host's set-up or from its first process call, and ends either
    // with a real-time process call or with the instance still offline.
    struct Pass
    {
        bool set_up_offline;
        bool back_to_real_time;
    };
    const Pass passes[] = { { true, true }, { false, true }, { true, false }, { false, false } };
    for (const auto& pass : passes)
    {
        SCOPED_TRACE (juce::String (pass.set_up_offline ? "offline from the set-up" : "offline from the process call")
                      + (pass.back_to_real_time ? ", back to real time" : ", removed while offline"));
        const int offline_lines = count_in_plugin_log (offline_line);
        const int real_time_lines = count_in_plugin_log (real_time_line);
        {
            HostedPlugin plugin (HostedPlugin::built_bundle());
            ASSERT_TRUE (plugin.loaded()) << plugin.error;
            plugin.prepare (bounce_rate, bounce_block, true, pass.set_up_offline);
            plugin.instance->setNonRealtime (true);
            plugin.play_note (4 * bounce_block, bounce_block);
            EXPECT_EQ (count_in_plugin_log (offline_line), offline_lines + 1) << "written as the pass began";
            if (pass.back_to_real_time)
            {
                plugin.instance->setNonRealtime (false);
                plugin.play_note (bounce_block, bounce_block);
            }
        }
        EXPECT_EQ (count_in_plugin_log (offline_line), offline_lines + 1);
        EXPECT_EQ (count_in_plugin_log (real_time_line), real_time_lines + 1) << "written when the pass ended";
    }
}

TEST (Offline, ABounceOnTheMessageThreadWithTheEditorOpenFollowsToo)
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        GTEST_SKIP() << "no X display (DISPLAY is unset): editor test skipped";

    const auto reference = real_time_reference();
    expect_every_step_changes_the_kick (reference.notes);
    ASSERT_FALSE (::testing::Test::HasFailure());

    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;
    plugin.prepare (bounce_rate, bounce_block, true);

    // Attached to the host's window, the plug-in takes the host's thread, this one, as its
    // message thread: during the bounce nothing of it runs but what the blocks run.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    auto window = std::make_unique<juce::DocumentWindow> ("Kettrima", juce::Colours::black, 0, true);
    window->setUsingNativeTitleBar (false);
    window->setContentNonOwned (editor.get(), true);
    window->setTopLeftPosition (40, 40);
    window->setVisible (true);
    ASSERT_TRUE (run_message_loop_until ([&] {
        const auto centre = editor->getScreenBounds().getCentre();
        return editor->isShowing()
               && embedded_window_at ((unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle(), centre.x, centre.y);
    }, 10000)) << "the plug-in's window is embedded in the host's";
    run_message_loop_for (4 * HostedPlugin::render_tick_ms);

    plugin.instance->setNonRealtime (true);
    Bounce bounce (plugin);
    ASSERT_TRUE (bounce.has_parameters());
    const auto notes = bounce.offline (reference.state);
    EXPECT_EQ (first_differing_note (notes, reference.notes), -1);

    plugin.instance->setNonRealtime (false);
    plugin.instance->editorBeingDeleted (editor.get());
    window.reset();
    // The embedding's messages hold plain pointers to the editor: they run before it goes.
    run_message_loop_for (200);
    bool earlier_messages_ran = false;
    juce::MessageManager::callAsync ([&earlier_messages_ran] { earlier_messages_ran = true; });
    EXPECT_TRUE (run_message_loop_until ([&] { return earlier_messages_ran; }, 5000));
    editor.reset();
    run_message_loop_for (2 * HostedPlugin::render_tick_ms);
}
} // namespace ormo::test
