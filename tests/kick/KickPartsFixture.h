#pragma once

#include "kick/VornCurve.h"
#include "kick/WaveState.h"
#include "state/ID.h"
#include "state/VTHelpers.h"
#include "support/StateFixture.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace ormo::test
{
/** The kick's state parts as the model attaches them: six curves, then three layers,
    on one state with its lock, undo manager and user messages. */
struct KickParts : ::testing::Test
{
    StateFixture f;
    std::vector<std::shared_ptr<VornCurve>> curves;
    std::vector<std::shared_ptr<WaveState>> layers;

    KickParts()
    {
        for (const auto& kind : VornCurve::kinds)
        {
            curves.push_back (std::make_shared<VornCurve> (kind.type, kind.display_name, f.undo_manager.get(), f.state_lock));
            f.state->attach_part (curves.back().get());
        }
        for (const auto* type : WaveState::layer_types)
            layers.push_back (std::make_shared<WaveState> (type, f.state_lock, f.undo_manager.get(), f.user_messages));
        for (auto& layer : layers)
            f.state->attach_part (layer.get());
        f.undo_manager->clearUndoHistory();
    }

    ~KickParts() override
    {
        // The parts go before the state they are attached to.
        layers.clear();
        curves.clear();
    }

    /** Adds a point the way the editor does: one undo transaction. */
    juce::ValueTree add_point (VornCurve& curve, double t, double v)
    {
        f.undo_manager->start_new_transaction ("add point");
        auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
        point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, nullptr);
        point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, v, nullptr);
        const LockWithCounter::ScopedLock guard (*f.state_lock);
        curve.value_tree.appendChild (point, f.undo_manager.get());
        return point;
    }

    /** The newest sorted points of a curve as (t, v) pairs. */
    static std::vector<std::pair<float, float>> sorted (const VornCurve& curve)
    {
        std::vector<std::pair<float, float>> out;
        for (int i = 0; i < curve.get_num_points(); ++i)
        {
            const auto p = curve.get_nth_point_sorted (i);
            out.emplace_back (p.t, p.v);
        }
        return out;
    }

    /** The state as the host would store it, with a change made to a copy of its parts. */
    juce::MemoryBlock host_block (const std::function<void (juce::ValueTree& parts)>& change = {})
    {
        auto state = f.apvts.copyState();
        auto parts = state.getChildWithName (ID::PARTS);
        if (change)
            change (parts);
        return TheState::encode_state (state, true);
    }

    bool load (const juce::MemoryBlock& block)
    {
        return f.state->set_plugin_state (block.getData(), (int) block.getSize(), true, {});
    }
};

/** Counts the emissions of a signal. */
struct SignalCounter : Receiver
{
    explicit SignalCounter (Signal<>& signal)
    {
        signal.connect (this, [this] { ++count; });
    }
    int count = 0;
};

/** A 16-bit WAV file in a temporary folder written with the framework's writer, each
    channel from its own function. */
inline juce::File write_wav (const juce::String& name, double rate, int length,
                             const std::vector<std::function<float (int)>>& channels)
{
    const auto file = make_temp_folder ("layers").getChildFile (name);
    juce::AudioBuffer<float> buffer ((int) channels.size(), length);
    for (int c = 0; c < (int) channels.size(); ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, channels[(size_t) c](i));

    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(), 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

/** The floats stored in a layer's source. */
inline std::vector<float> stored_floats (const WaveState& layer)
{
    std::vector<float> out;
    const auto* block = layer.value_tree.getChild (0).getProperty (WaveState::WAVE_DATA_ID).getBinaryData();
    if (block == nullptr)
        return out;
    juce::MemoryInputStream in (*block, false);
    while (! in.isExhausted())
        out.push_back (in.readFloat());
    return out;
}

/** The stored samples of a playback, without its four trailing zeros. */
inline std::vector<float> played_samples (const SamplePlayback& playback)
{
    return { playback.samples.begin(), playback.samples.begin() + playback.length };
}
} // namespace ormo::test
