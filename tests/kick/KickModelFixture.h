#pragma once

#include "engine/EngineTestProcessor.h"
#include "engine/ModSrcProvider.h"
#include "engine/ModStripState.h"
#include "engine/ModulationRegistry.h"
#include "kick/VornModel.h"
#include "kick/VornVoice.h"
#include "state/ID.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"
#include "state/VTHelpers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace ormo::test
{
/** A test-only kick processor: the processor base with the kick model built right
    after it, torn down and released before the base goes. */
using KickProcessor = HostedProcessor<VornModel>;

/** One kick instance on the message thread (the test thread), with helpers to play it. */
struct KickModel : ::testing::Test
{
    std::unique_ptr<KickProcessor> processor = std::make_unique<KickProcessor>();
    VornModel& model = *processor->model;
    VornSynth& synth = *model.synth;

    /** Sets a parameter to a value in its own range, as a host change on this thread. */
    void set_ranged (const juce::String& id, float value)
    {
        auto* param = model.apvts->getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        param->endChangeGesture();
    }

    float ranged (const juce::String& id) const { return model.param_registry->get_param (id)->float_value->get_ranged_value(); }

    /** Prepares playback and takes any render the preparation asked for, so only the
        kicks a test publishes itself are heard until the message loop runs again. */
    void prepare (double rate, int block = 512)
    {
        processor->prepareToPlay (rate, block);
        synth.needs_update = false;
    }

    /** Publishes a kick of these samples, as a render would. */
    void publish_kick (std::vector<float> samples, double rate = 44100.0)
    {
        auto kick = std::make_shared<RenderedKick>();
        kick->samples.addArray (samples.data(), (int) samples.size());
        kick->sample_rate = rate;
        synth.rendered_kick.set_next (kick);
    }

    /** One host block of n samples; returns the left channel (the right one is checked equal). */
    std::vector<float> play (int n, juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, n);
        buffer.clear();
        processor->processBlock (buffer, midi);
        std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (buffer.getSample (1, i), left[(size_t) i]) << "both channels carry the same signal";
        return left;
    }

    static juce::MidiBuffer note_on (int position, int note = 60, int velocity = 127)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), position);
        return midi;
    }

    static juce::MidiBuffer note_off (int position, int note = 60)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOff (1, note), position);
        return midi;
    }

    int num_sounding_voices() const
    {
        int n = 0;
        for (auto* v : synth.voices)
            n += v->note_state.load() != Voice::note_free ? 1 : 0;
        return n;
    }

    /** The host state with a change made to a copy of its PARTS tree. */
    juce::MemoryBlock host_block (const std::function<void (juce::ValueTree& parts)>& change = {})
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        auto state = juce::ValueTree::fromXml (*xml);
        auto parts = state.getChildWithName (ID::PARTS);
        if (change)
            change (parts);
        return TheState::encode_state (state, true);
    }

    void load (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }

    /** Adds a curve point as the editor does, in its own undo transaction. */
    void add_point (VornCurve& curve, double t, double v)
    {
        if (model.undo_manager != nullptr)
            model.undo_manager->start_new_transaction ("add curve point");
        auto point = VTHelpers::make_unique_value_tree (VornCurve::VORN_CURVE_POINT_ID);
        point.setProperty (VornCurve::VORN_CURVE_TIME_ID, t, nullptr);
        point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, v, nullptr);
        const LockWithCounter::ScopedLock guard (*model.state_lock);
        curve.value_tree.appendChild (point, model.undo_manager);
    }

    juce::ValueTree strip() const { return model.mod_strip_state->get_value_tree(); }
    juce::ValueTree routing() const { return model.modulation_registry->get_value_tree(); }

    /** The strip as "type:CURVE_TARGET" texts in child order. */
    juce::StringArray strip_entries() const
    {
        juce::StringArray out;
        for (const auto& child : strip())
            out.add (child.getType().toString() + ":" + child.getProperty (ID::VORN_CURVE_TARGET_ID).toString());
        return out;
    }

    /** Whether every strip child has exactly one live source and there are no others. */
    bool live_sources_match_strip() const
    {
        const auto sources = model.mod_src_provider->mod_srcs.get_next();
        if (sources->size() != strip().getNumChildren())
            return false;
        for (const auto& child : strip())
        {
            int n = 0;
            for (const auto& s : *sources)
                n += s->uuid == VTHelpers::get_object_id_as_string (child) ? 1 : 0;
            if (n != 1)
                return false;
        }
        return true;
    }

    /** The six curve parameter ids in the order the curve map visits them. */
    static juce::StringArray curve_ids_in_map_order()
    {
        return { "crv_sat", "crv_reso", "crv_gain", "crv_pitch", "crv_dirt", "crv_cutoff" };
    }
};
} // namespace ormo::test
