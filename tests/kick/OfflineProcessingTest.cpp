// A kick instance while the host processes non-real-time: blocks back to back with no
// message loop between them, a curve point, a layer's sample and a host parameter
// changed between the notes. Each note plays the kick a real-time instance plays once
// the same change has rendered; in real time nothing renders on the processing thread.

#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"

#include "support/LogReader.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace ormo::test
{
namespace
{
constexpr double offline_rate = 48000.0;
constexpr int offline_block = 512;
constexpr int offline_note_samples = 9600; // 0.2 s of each kick
constexpr int past_the_fade = 64;          // a note fades the one before it out within 50 samples

float decaying_sine (int i)
{
    return 0.8f * std::exp (-(float) i / 6000.0f) * std::sin ((float) i * 0.02f);
}

float decaying_square (int i)
{
    return 0.5f * std::exp (-(float) i / 3000.0f) * ((i / 40) % 2 == 0 ? 1.0f : -1.0f);
}

/** One kick instance and the edits the runs make on it, all on this (the message) thread
    unless said otherwise. */
struct OfflineKick
{
    std::unique_ptr<KickProcessor> processor = std::make_unique<KickProcessor>();
    VornModel& model = *processor->model;
    VornSynth& synth = *model.synth;

    /** Prepared at the rate with a sample in every layer, in real time or offline. */
    explicit OfflineKick (bool offline)
    {
        processor->setNonRealtime (offline);
        processor->prepareToPlay (offline_rate, offline_block);
        for (int i = 0; i < 3; ++i)
            set_layer_sample (i, decaying_sine);
    }

    void set_layer_sample (int layer, float (*wave) (int))
    {
        const auto name = "offline_" + juce::String (layer) + (wave == decaying_sine ? "_sine.wav" : "_square.wav");
        const auto file = write_wav (name, 44100.0, 20000, { wave });
        model.wave_states[(size_t) layer]->_set_new_wave (file.getFullPathName(), model.undo_manager, false);
    }

    void add_curve_point (VornCurve& curve, double t, double v)
    {
        auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
        point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, nullptr);
        point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, v, nullptr);
        const LockWithCounter::ScopedLock guard (*model.state_lock);
        curve.value_tree.appendChild (point, model.undo_manager);
    }

    /** A host change on a thread of the host's: only the parameter's pending flag is raised. */
    void set_from_host_thread (const juce::String& id, float value01)
    {
        auto* param = model.apvts->getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        std::thread host ([param, value01] { param->setValueNotifyingHost (value01); });
        host.join();
    }

    /** A note at the start of a block, in host blocks back to back; its left channel from
        the end of the fade of the note before it on. */
    std::vector<float> note()
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, offline_block);
        for (int start = 0; start < offline_note_samples; start += offline_block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + offline_block);
        }
        return std::vector<float> (out.begin() + past_the_fade, out.begin() + offline_note_samples);
    }

    /** Runs the message loop until a render was published and none is due. */
    bool wait_for_render()
    {
        const int before = synth.published_render_count;
        return run_message_loop_until ([&] { return synth.published_render_count != before && ! synth.needs_update.load(); }, 20000);
    }

    /** The host state with a stored parameter changed. */
    juce::MemoryBlock state_with (const juce::String& id, float value)
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        auto state = juce::ValueTree::fromXml (*xml);
        for (auto entry : state)
            if (entry.hasType (ID::APVTS_PARAM) && entry[ID::PARAM_ID].toString() == id)
                entry.setProperty (ID::VALUE, value, nullptr);
        return TheState::encode_state (state, true);
    }
};

using Edit = std::function<void (OfflineKick&)>;

/** The edits made before each note after the first. */
std::vector<Edit> edits_between_notes()
{
    return { [] (OfflineKick& k) { k.add_curve_point (*k.model.pitch_curve, 0.05, 0.9); },
             [] (OfflineKick& k) { k.set_layer_sample (1, decaying_square); },
             [] (OfflineKick& k) { k.set_from_host_thread ("crv_gain", 0.8f); },
             [] (OfflineKick& k) {
                 const LockWithCounter::ScopedLock guard (*k.model.state_lock);
                 k.model.pitch_curve->value_tree.getChild (0).setProperty (VornCurve::VORN_CURVE_VALUE_ID, 0.2, k.model.undo_manager);
             } };
}

/** Another thread that holds a lock from construction until destruction. */
class LockKeeper
{
public:
    explicit LockKeeper (const LockWithCounter& lock)
        : _thread ([this, &lock] {
              const LockWithCounter::ScopedLock guard (lock);
              _holding = true;
              while (! _let_go.load())
                  juce::Thread::sleep (1);
          })
    {
        while (! _holding.load())
            juce::Thread::yield();
    }

    ~LockKeeper()
    {
        _let_go = true;
        _thread.join();
    }

private:
    std::atomic<bool> _holding { false }, _let_go { false };
    std::thread _thread;
};

float peak_of (const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float x : samples)
        peak = juce::jmax (peak, std::abs (x));
    return peak;
}
} // namespace

TEST (OfflineProcessing, CurvePointLayerSampleAndHostThreadChangesReachTheNextNoteWithNoMessageLoop)
{
    // The offline instance first: until its last note nothing runs the message loop.
    std::vector<std::vector<float>> offline_notes;
    int offline_renders = 0;
    {
        OfflineKick kick (true);
        const int renders_before = kick.synth.renderer.render_count;
        offline_notes.push_back (kick.note());
        for (const auto& edit : edits_between_notes())
        {
            edit (kick);
            offline_notes.push_back (kick.note());
        }
        offline_renders = kick.synth.renderer.render_count - renders_before;
    }
    EXPECT_EQ (offline_renders, (int) edits_between_notes().size() + 1) << "one render for the layers set at the start, one per edit";

    OfflineKick reference (false);
    ASSERT_TRUE (reference.wait_for_render());
    std::vector<std::vector<float>> reference_notes { reference.note() };
    for (const auto& edit : edits_between_notes())
    {
        edit (reference);
        ASSERT_TRUE (reference.wait_for_render());
        reference_notes.push_back (reference.note());
    }

    ASSERT_EQ (offline_notes.size(), reference_notes.size());
    for (size_t i = 0; i < reference_notes.size(); ++i)
    {
        SCOPED_TRACE ("note " + std::to_string (i));
        EXPECT_GT (peak_of (reference_notes[i]), 0.001f);
        if (i > 0)
        {
            EXPECT_NE (reference_notes[i], reference_notes[i - 1]) << "the edit changes the kick";
        }
        EXPECT_EQ (offline_notes[i], reference_notes[i]);
    }
}

TEST (OfflineProcessing, InRealTimeANoteTakesThePublishedKickAndOfflineOnlyAChangeRenders)
{
    OfflineKick kick (false);
    ASSERT_TRUE (kick.wait_for_render());
    const auto before = kick.note();
    const int renders = kick.synth.renderer.render_count;

    // Real time: the processing thread neither renders nor waits; the timer renders later.
    kick.add_curve_point (*kick.model.gain_curve, 0.02, 0.3);
    EXPECT_EQ (kick.note(), before);
    EXPECT_EQ (kick.synth.renderer.render_count, renders);
    ASSERT_TRUE (kick.wait_for_render());
    const auto after = kick.note();
    EXPECT_NE (after, before);

    // Offline with nothing changed since: the published kick plays, nothing renders.
    const int rendered = kick.synth.renderer.render_count;
    kick.processor->setNonRealtime (true);
    EXPECT_EQ (kick.note(), after);
    EXPECT_EQ (kick.synth.renderer.render_count, rendered);

    // And the timer, offline, leaves out a render of what the processing thread rendered.
    kick.set_from_host_thread ("crv_sat", 0.4f);
    const auto glued = kick.note();
    EXPECT_NE (glued, after);
    EXPECT_EQ (kick.synth.renderer.render_count, rendered + 1);
    run_message_loop_for (4 * VornSynth::render_interval_ms);
    EXPECT_EQ (kick.synth.renderer.render_count, rendered + 1);
    EXPECT_FALSE (kick.synth.needs_update.load());

    // Back in real time: unchanged kicks, and a change waits for the timer again.
    kick.processor->setNonRealtime (false);
    EXPECT_EQ (kick.note(), glued);
    kick.set_from_host_thread ("crv_sat", 0.1f);
    EXPECT_EQ (kick.note(), glued);
    ASSERT_TRUE (kick.wait_for_render());
    EXPECT_NE (kick.note(), glued);
}

TEST (OfflineProcessing, AHostStateTheBlockedMessageThreadDoesNotTakeIsAppliedByTheHostUnlessAnEditorIsOpen)
{
    OfflineKick reference (false);
    ASSERT_TRUE (reference.wait_for_render());
    const auto state = reference.state_with ("wave_1_gain", -30.0f);
    const auto before = reference.note();
    reference.processor->setStateInformation (state.getData(), (int) state.getSize());
    const auto loaded = reference.note();
    ASSERT_NE (loaded, before);

    OfflineKick kick (true);
    ASSERT_EQ (kick.note(), before);

    // This thread is the message thread; while it waits for the host's thread, it takes
    // nothing from the queue.
    auto load_on_a_host_thread = [&] {
        std::thread host ([&] { kick.processor->setStateInformation (state.getData(), (int) state.getSize()); });
        host.join();
    };

    // An open editor's widgets hear the load's signals on the message thread only: the
    // state waits for it, and the bounce goes on with the kick it has.
    kick.processor->open_editors = 1;
    load_on_a_host_thread();
    EXPECT_EQ (kick.note(), before);
    EXPECT_TRUE (run_message_loop_until ([&] { return kick.note() == loaded; }, 10000)) << "applied once the message thread runs";
    kick.processor->open_editors = 0;

    // Without an editor the host's thread applies it itself, whole, and the next note has it.
    const auto other = kick.state_with ("wave_1_gain", -6.0f);
    kick.processor->setStateInformation (other.getData(), (int) other.getSize());
    ASSERT_NE (kick.note(), loaded);
    load_on_a_host_thread();
    EXPECT_EQ (kick.note(), loaded);

    // Whether an editor is open is asked when the wait is over: one opened while the host's
    // thread waited keeps the state posted for the message thread.
    kick.processor->setStateInformation (other.getData(), (int) other.getSize());
    const auto reloaded = kick.note();
    ASSERT_NE (reloaded, loaded);
    std::atomic<bool> returned { false };
    std::thread host ([&] {
        kick.processor->setStateInformation (state.getData(), (int) state.getSize());
        returned = true;
    });
    juce::Thread::sleep (TheState::host_state_wait_ms / 5);
    ASSERT_FALSE (returned.load());
    kick.processor->open_editors = 1;
    host.join();
    EXPECT_EQ (kick.note(), reloaded) << "left for the message thread";
    EXPECT_TRUE (run_message_loop_until ([&] { return kick.note() == loaded; }, 10000));
    kick.processor->open_editors = 0;
}

TEST (OfflineProcessing, ALongBounceWithNoMessageLoopKeepsAFewKicksAndEveryNoteItsOwn)
{
    // The Gain curve amount moves before every note, so every note renders a kick of its own.
    constexpr int num_notes = 64;
    auto gain_at = [] (int note) { return 0.2f + 0.6f * (float) note / (float) (num_notes - 1); };

    std::vector<std::vector<float>> notes;
    int most_pooled = 0;
    int renders = 0;
    {
        OfflineKick kick (true);
        const int renders_before = kick.synth.renderer.render_count;
        for (int i = 0; i < num_notes; ++i)
        {
            kick.set_from_host_thread ("crv_gain", gain_at (i));
            notes.push_back (kick.note());
            most_pooled = juce::jmax (most_pooled, kick.synth.rendered_kick.get_num_pooled());
        }
        renders = kick.synth.renderer.render_count - renders_before;
        // Every voice may still hold the kick of its last note; beyond those, the
        // published one and the newest.
        EXPECT_LE (most_pooled, kick.processor->num_voices + 2) << "kicks kept by a bounce of " << num_notes << " notes";
    }
    EXPECT_EQ (renders, num_notes) << "one kick per note";

    // Each note is the kick of its own Gain, as a fresh instance plays it.
    for (const int i : { 0, num_notes / 2, num_notes - 1 })
    {
        SCOPED_TRACE ("note " + std::to_string (i));
        OfflineKick fresh (true);
        fresh.set_from_host_thread ("crv_gain", gain_at (i));
        const auto expected = fresh.note();
        EXPECT_GT (peak_of (expected), 0.001f);
        EXPECT_EQ (notes[(size_t) i], expected);
        if (i > 0)
        {
            EXPECT_NE (notes[(size_t) i], notes[(size_t) i - 1]);
        }
    }
}

TEST (OfflineProcessing, AStateLockKeptByAnotherThreadCostsOneWaitAndIsLoggedOnce)
{
    OfflineKick kick (true);
    const auto before = kick.note();
    const auto stalls = [] { return count_in_log (VornSynth::offline_stall_line()); };
    const auto ends = [] { return count_in_log (VornSynth::offline_stall_end_line()); };
    const int stalls_before = stalls();
    const int ends_before = ends();

    // Another thread keeps the state lock through several notes.
    auto keeper = std::make_unique<LockKeeper> (*kick.model.state_lock);
    kick.set_from_host_thread ("crv_gain", 0.9f);

    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (kick.note(), before) << "the first note waited, gave up and plays the last kick";
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, (juce::uint32) TheState::host_state_wait_ms - 10);
    EXPECT_EQ (stalls(), stalls_before + 1);

    // The later notes try once each and go on at once; the stall is not logged again.
    const auto second = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (kick.note(), before);
    EXPECT_LT (juce::Time::getMillisecondCounter() - second, (juce::uint32) TheState::host_state_wait_ms);
    EXPECT_EQ (stalls(), stalls_before + 1);
    EXPECT_EQ (ends(), ends_before);

    // Free again: the next note renders its kick, and the end of the stall is logged.
    keeper.reset();
    const auto after = kick.note();
    EXPECT_NE (after, before);
    EXPECT_EQ (ends(), ends_before + 1);

    // A new stall is logged anew.
    keeper = std::make_unique<LockKeeper> (*kick.model.state_lock);
    kick.set_from_host_thread ("crv_gain", 0.4f);
    EXPECT_EQ (kick.note(), after);
    EXPECT_EQ (stalls(), stalls_before + 2);
}
} // namespace ormo::test
