// States from outside (host projects, shared patches, damaged disks) as the kick loads
// them: each one loads within its bounds, at a cost linear in its size, or changes nothing.

#include "foundation/ReleasePool.h"
#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"
#include "kick/SampleDecoder.h"
#include "kick/StateSizeLimit.h"
#include "kick/SamplePlayback.h"
#include "state/ValueTreeParameter.h"
#include "support/LogReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>

namespace ormo::test
{
namespace
{
// Fixture on the kick model, prepared at 44100 Hz. It records every error message shown to the
// user and counts the objects a load hands to the audio thread through the release pool.
struct StateSafety : KickModel
{
    // A SharedResourcePointer gives the same pool the processor uses while any pointer to it
    // lives, so its entry count includes what a load publishes.
    juce::SharedResourcePointer<ReleasePool> pool;
    juce::StringArray errors_shown;
    Receiver listener;

    void SetUp() override
    {
        prepare (44100.0);
        // Only error messages are collected. Tests compare the whole list, so any extra error
        // fails them.
        processor->user_messages->get_signal().connect (&listener, [this] (UserMessage::Msg m) {
            if (m.is_error)
                errors_shown.add (m.text);
        });
    }

    /** Everything a load may change, for "nothing changed" checks. */
    juce::String fingerprint() const
    {
        auto copy = model.apvts->copyState();
        // The unsaved-state property is removed from the copy, so that property alone never makes
        // two fingerprints differ.
        copy.getChildWithName (ID::PARTS).removeProperty (ID::UNSAVED_STATE, nullptr);
        return copy.toXmlString();
    }

    /** Loads the block and tells how many objects it handed to the audio thread. */
    int published_by_load (const juce::MemoryBlock& block)
    {
        // The difference in entry counts is the load's share only while nothing else publishes in
        // between.
        const int before = pool->get_num_entries();
        load (block);
        return pool->get_num_entries() - before;
    }

    /** A freshly rendered kick. */
    std::shared_ptr<RenderedKick> render()
    {
        // Setting needs_update forces a rebuild even when no parameter changed since the last
        // render.
        synth.needs_update = true;
        synth.check_and_update_if_needed();
        return synth.get_newest_kick();
    }

    static bool all_finite (const juce::Array<float>& samples)
    {
        for (auto s : samples)
            if (! std::isfinite (s))
                return false;
        return true;
    }

    /** What every loaded state must hold, whatever came in. */
    void expect_within_bounds()
    {
        // Sources are counted per type. Every id across strip and routing goes into one set, so an
        // id used twice anywhere fails.
        std::map<juce::String, int> per_type;
        std::set<juce::String> ids;
        for (const auto& source : strip())
        {
            ++per_type[source.getType().toString()];
            EXPECT_LE (VTHelpers::count_descendants (source, 1000), 4 * 7 + 4);
            VTHelpers::apply_to_all_childs_recursively (source, [&] (juce::ValueTree& t) {
                // The source itself and each of its DYN_PARAM trees need a well-formed id not seen
                // before; other nested trees are not checked.
                if (t == source || t.hasType (ID::DYN_PARAM))
                {
                    const auto id = VTHelpers::get_object_id_as_string (t);
                    EXPECT_TRUE (VTHelpers::is_object_id (id) && ids.insert (id).second) << "a strip id of its own: " << id;
                }
            });
        }
        // At most four main envelopes, with curves and routes each bounded by 30.
        EXPECT_LE (per_type["MAIN_ADSR"], 4);
        EXPECT_LE (per_type["VORN_CURVE"], 4 * 6 + 6);
        EXPECT_LE (routing().getNumChildren(), 4 * 6 + 6);
        for (const auto& entry : routing())
        {
            // After a load, route entries carry no children.
            EXPECT_EQ (entry.getNumChildren(), 0);
            const auto id = VTHelpers::get_object_id_as_string (entry);
            EXPECT_TRUE (VTHelpers::is_object_id (id) && ids.insert (id).second) << "a routing id of its own: " << id;
        }
        for (const auto& kind : VornCurve::kinds)
            EXPECT_LE (model.curves_by_param_id[kind.param_id]->get_num_points(), VornCurve::max_elements);
        EXPECT_TRUE (live_sources_match_strip());
        for (auto& layer : model.wave_states)
        {
            // Each layer's newest playback must hold only finite values within the stored peak
            // bound, whatever samples the state carried.
            const auto playback = layer->playback.get_next();
            float peak = 0.0f;
            for (auto s : playback->samples)
            {
                ASSERT_TRUE (std::isfinite (s));
                peak = juce::jmax (peak, std::abs (s));
            }
            EXPECT_LE (peak, SamplePlayback::max_stored_peak);
        }
    }

    // Copies the first main envelope of a strip, with all its properties, so the copy repeats the
    // original's ids. Returns an invalid tree when the strip has none.
    static juce::ValueTree main_envelope_like (const juce::ValueTree& strip_tree)
    {
        for (const auto& child : strip_tree)
            if (child.hasType (ID::MAIN_ADSR_TYPE_ID))
                return child.createCopy();
        return {};
    }

    /** One layer's source with `count` samples of `value`. */
    static void set_layer_samples (juce::ValueTree& parts, const char* type, std::vector<float> samples)
    {
        // Writes into the first child of the named layer part: the samples encoded as stored data,
        // at a fixed 44100 Hz.
        auto source = parts.getChildWithName (type).getChild (0);
        source.setProperty (WaveState::WAVE_DATA_ID, WaveState::to_stored_data (samples.data(), (int) samples.size()), nullptr);
        source.setProperty (WaveState::SRC_SAMPLE_RATE, 44100.0, nullptr);
    }
};
} // namespace

TEST_F (StateSafety, SurplusMainEnvelopesAreTrimmedAndTheLoadPublishesEachListOnce)
{
    // The host block carries a 4000-sample sine in the WAVE_2 layer and 200 extra main envelopes
    // without children.
    const auto block = host_block ([] (juce::ValueTree& parts) {
        std::vector<float> sine (4000);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = (float) std::sin ((double) i * 0.05);
        set_layer_samples (parts, "WAVE_2", sine);
        auto strip_part = parts.getChildWithName (ID::MOD_SRC_TREE);
        for (int i = 0; i < 200; ++i)
            strip_part.appendChild (juce::ValueTree (ID::MAIN_ADSR_TYPE_ID), nullptr);
    });
    // With 200 envelopes added and the log reporting 197 removed beyond four, 201 envelopes came
    // in.
    const juce::String line ("ERROR: Removed 197 mod sources of type MAIN_ADSR beyond the 4 a strip holds");
    // The log is counted before and after the load, so only this load's line is checked.
    const int logged = count_in_log (line);

    // Per load: one parameter map, one source list, a computer per changed destination, a
    // sorted copy per curve, two samples per layer and the new parameters' own slots.
    const int published = published_by_load (block);
    // Publishing stays under 100 objects however many envelopes came in.
    EXPECT_LE (published, 100);
    EXPECT_EQ (count_in_log (line), logged + 1);
    // Four envelopes are kept, plus six other strip entries.
    EXPECT_EQ (strip_entries().size(), 4 + 6);
    expect_within_bounds();

    render();
    const auto out = play (2048, note_on (0));
    // The trimmed strip must still sound: the loudest of 2048 samples after a note must exceed
    // 0.01.
    EXPECT_GT (std::abs (*std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); })), 0.01f);
}

TEST_F (StateSafety, ManyRoutesToOneParameterAreTrimmedAndItsComputerBuiltOnce)
{
    // 800 routes to crv_gain, each from a freshly made id that no source has.
    const auto block = host_block ([] (juce::ValueTree& parts) {
        auto routes = parts.getChildWithName (ID::MODULATIONS_TREE);
        for (int i = 0; i < 800; ++i)
        {
            auto entry = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
            entry.setProperty (ID::MOD_SRC_OBJECT_ID, VTHelpers::make_object_id(), nullptr);
            entry.setProperty (ID::MOD_DEST_OBJECT_ID, "crv_gain", nullptr);
            entry.setProperty (ID::VALUE, 0.001, nullptr);
            routes.appendChild (entry, nullptr);
        }
    });
    const int published = published_by_load (block);
    EXPECT_LE (published, 100);
    // Routing and the offset computer for crv_gain both stay at 24 entries or fewer. With under
    // 100 objects published, the computer cannot have been rebuilt once per route.
    EXPECT_LE (routing().getNumChildren(), 4 * 6);
    const auto computer = model.param_registry->get_param ("crv_gain")->modulated_value.offset_computer.get_next();
    EXPECT_LE (computer->get_num_pairs(), 4 * 6);
    expect_within_bounds();
}

TEST_F (StateSafety, ACurveWithMorePointsThanItAcceptsRefusesTheLoadAndOneWithinPublishesOnce)
{
    // Builds a host block with count extra points on the pitch curve at descending times (count -
    // i) × 0.001 s, so the points arrive unsorted.
    auto with_points = [this] (int count) {
        return host_block ([count] (juce::ValueTree& parts) {
            auto curve = parts.getChildWithName ("Pitch_Curve");
            for (int i = 0; i < count; ++i)
            {
                juce::ValueTree point (VornCurve::VORN_CURVE_POINT_ID);
                point.setProperty (VornCurve::VORN_CURVE_TIME_ID, (count - i) * 0.001, nullptr);
                point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, 0.25, nullptr);
                curve.appendChild (point, nullptr);
            }
        });
    };
    const auto too_many = with_points (VornCurve::max_elements + 1);
    const auto most = with_points (VornCurve::max_elements);
    const auto before = fingerprint();

    // One point past max_elements must refuse the whole load, leaving the fingerprint as it was
    // and showing exactly one error.
    load (too_many);
    EXPECT_EQ (fingerprint(), before);
    EXPECT_EQ (errors_shown, juce::StringArray ("Can't load - invalid format!"));

    const int version = model.pitch_curve->points_version;
    load (most);
    EXPECT_EQ (model.pitch_curve->get_num_points(), VornCurve::max_elements);
    // The last point written, i = count - 1, has the earliest time, 0.001, and must sort first.
    EXPECT_EQ (model.pitch_curve->get_nth_point_sorted (0).t, 0.001f);
    EXPECT_EQ (model.pitch_curve->points_version, version + 1) << "sorted once per load";
}

TEST_F (StateSafety, ParametersWithTakenIdsBecomeTheSourcesOwnAndTheHostParameterStaysAsItWas)
{
    // Kept to check that the id clash does not rename the host parameter.
    const auto host_name = model.param_registry->get_param ("master_gain")->description.host_name;
    const auto block = host_block ([] (juce::ValueTree& parts) {
        auto strip_part = parts.getChildWithName (ID::MOD_SRC_TREE);
        auto envelope = main_envelope_like (strip_part);
        for (auto param : envelope)
            if (param[ID::PARAM_TYPE_ID].toString() == "adsr_amt")
                param.setProperty (ID::OBJECT_ID, "master_gain", nullptr);
        strip_part.removeAllChildren (nullptr);
        strip_part.appendChild (envelope, nullptr);
        strip_part.appendChild (envelope.createCopy(), nullptr); // the same ids again
    });
    load (block);

    auto& registry = *model.param_registry;
    EXPECT_EQ (registry.get_param ("master_gain")->description.host_name, host_name);
    int envelopes = 0;
    for (const auto& source : strip())
    {
        if (! source.hasType (ID::MAIN_ADSR_TYPE_ID))
            continue;
        ++envelopes;
        for (const auto* type_id : { "A", "D", "S", "R", "ratio_a", "ratio_dr", "adsr_amt" })
        {
            // Each envelope's parameters must resolve to trees inside that same envelope, so
            // neither the host parameter nor the other copy captured them.
            const auto param = registry.get_param (source, type_id);
            ASSERT_NE (param, nullptr) << type_id;
            auto* value = dynamic_cast<ValueTreeParameter*> (param->float_value.get());
            ASSERT_NE (value, nullptr) << type_id;
            EXPECT_EQ (value->tree.getParent(), source);
        }
        // The clashing parameter keeps the envelope's host name rather than the master gain's.
        EXPECT_EQ (registry.get_param (source, "adsr_amt")->description.host_name, "MAIN ADSR AMT");
    }
    // Both copies survive, each with ids of its own.
    EXPECT_EQ (envelopes, 2);
    expect_within_bounds();
}

TEST_F (StateSafety, DamagedSampleDataLeavesItsLayerEmptyAndTellsTheUser)
{
    std::vector<float> sine (4000);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin ((double) i * 0.05);

    // One character of the BODY layer's base-64 text spoilt, as a damaged disk does: the
    // framework skips it and every later byte moves.
    auto good = host_block ([&] (juce::ValueTree& parts) {
        for (auto* type : { "WAVE_1", "WAVE_2", "WAVE_3" })
            set_layer_samples (parts, type, sine);
    });
    auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    // WAVE_2 is the BODY layer, which is index 1 of wave_states.
    auto* body = xml->getChildByName ("PARTS")->getChildByName ("WAVE_2")->getChildByName ("wave_src");
    auto text = body->getStringAttribute ("base64:wave_data");
    // 200 characters past the first '.' in the text, inside the encoded samples.
    const int at = text.indexOfChar ('.') + 200;
    text = text.substring (0, at) + "!" + text.substring (at + 1);
    body->setAttribute ("base64:wave_data", text);
    juce::MemoryBlock damaged;
    juce::AudioProcessor::copyXmlToBinary (*xml, damaged);

    const juce::String line ("ERROR: Refused the sample data of the BODY layer");
    const int logged = count_in_log (line);
    load (damaged);
    EXPECT_EQ (count_in_log (line), logged + 1);
    EXPECT_EQ (errors_shown, juce::StringArray ("Sample data of the BODY layer is damaged - the layer stays empty"));
    // The damaged layer keeps no source child and has an empty playback, while the other two
    // layers load all 4000 samples.
    EXPECT_EQ (model.wave_states[1]->value_tree.getNumChildren(), 0);
    EXPECT_EQ (model.wave_states[1]->playback.get_next()->length, 0);
    EXPECT_EQ (model.wave_states[0]->playback.get_next()->length, (int) sine.size());
    EXPECT_EQ (model.wave_states[2]->playback.get_next()->length, (int) sine.size());
}

TEST_F (StateSafety, TheKickIsFiniteEvenFromSamplesThatWouldOverflow)
{
    // What a damaged state put into the layers before stored samples were checked: finite
    // values so large that their sum overflows. With the cutoff fully open, no glue and no
    // clip, nothing on the way limits them.
    set_ranged ("clip_on", 0.0f);
    set_ranged ("crv_sat", 0.0f);
    set_ranged ("crv_cutoff", 1.0f);
    const std::vector<float> huge (44100, 3.0e38f);
    for (auto& layer : model.wave_states)
        layer->playback.set_next (SamplePlayback::make (huge.data(), (int) huge.size(), 44100.0));

    const auto kick = render();
    ASSERT_NE (kick, nullptr);
    ASSERT_GT (kick->samples.size(), 0);
    EXPECT_TRUE (all_finite (kick->samples));
}

TEST_F (StateSafety, GeneratedStatesLoadWithinTheirBoundsOrChangeNothing)
{
    // Small layers keep each round quick; the structure is what varies.
    const auto base = host_block ([] (juce::ValueTree& parts) {
        for (auto* type : { "WAVE_1", "WAVE_2", "WAVE_3" })
            set_layer_samples (parts, type, std::vector<float> (1000, 0.5f));
    });
    // Parsed once; each round then edits its own deep copy.
    const auto base_state = juce::ValueTree::fromXml (*juce::AudioProcessor::getXmlFromBinary (base.getData(), (int) base.getSize()));
    // A fixed seed makes the rounds repeat exactly.
    std::mt19937 rng (0x4b657474);
    // pick(n) gives a value from 0 to n - 1, and n must be above zero.
    auto pick = [&] (int n) { return (int) (rng() % (juce::uint32) n); };
    // An empty id, two host parameter ids and two other strings, used as ids where they do not
    // belong.
    const juce::String malformed_ids[] = { "", "master_gain", "crv_gain", "0123", "ABCDEF0123456789ABCDEF0123456789" };

    int refused = 0;
    for (int round = 0; round < 60; ++round)
    {
        auto state = base_state.createCopy();
        auto parts = state.getChildWithName (ID::PARTS);
        auto strip_part = parts.getChildWithName (ID::MOD_SRC_TREE);
        auto routes = parts.getChildWithName (ID::MODULATIONS_TREE);
        const auto envelope = main_envelope_like (strip_part);
        const char* spoilt_layer = nullptr;

        // Each round makes one to four changes, each of a kind chosen from nine.
        for (int change = 1 + pick (4); --change >= 0;)
        {
            switch (pick (9))
            {
                case 0: // nesting below a random part
                {
                    auto at = parts.getChild (pick (parts.getNumChildren()));
                    // A chain of 20 to 59 levels, each level a DYN_PARAM or a type no part knows.
                    for (int d = 20 + pick (40); --d >= 0;)
                    {
                        juce::ValueTree inner (pick (2) == 0 ? ID::DYN_PARAM : juce::Identifier ("a"));
                        at.appendChild (inner, nullptr);
                        at = inner;
                    }
                    break;
                }
                case 1: // many sources, known and unknown
                    // Up to 299 sources: about a third of an unknown type, the rest copies of the
                    // envelope that carry its ids.
                    for (int n = pick (300); --n >= 0;)
                        strip_part.appendChild (pick (3) == 0 ? juce::ValueTree ("ALIEN") : envelope.createCopy(), nullptr);
                    break;
                case 2: // many routes
                    for (int n = pick (300); --n >= 0;)
                    {
                        auto entry = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
                        // Routes start from existing source ids and go to crv_pitch or a malformed
                        // id, with about half their amounts NaN.
                        entry.setProperty (ID::MOD_SRC_OBJECT_ID, VTHelpers::get_object_id_as_string (strip_part.getChild (pick (strip_part.getNumChildren()))), nullptr);
                        entry.setProperty (ID::MOD_DEST_OBJECT_ID, pick (2) == 0 ? juce::String ("crv_pitch") : malformed_ids[pick (5)], nullptr);
                        entry.setProperty (ID::VALUE, pick (2) == 0 ? 0.5 : std::numeric_limits<double>::quiet_NaN(), nullptr);
                        routes.appendChild (entry, nullptr);
                    }
                    break;
                case 3: // many points
                {
                    // Up to 1499 points in one of the six curves, about half of them with the
                    // value 1e38.
                    auto curve = parts.getChildWithName (VornCurve::kinds[(size_t) pick (6)].type);
                    for (int n = pick (1500); --n >= 0;)
                    {
                        juce::ValueTree point (VornCurve::VORN_CURVE_POINT_ID);
                        point.setProperty (VornCurve::VORN_CURVE_TIME_ID, pick (1000) * 0.01, nullptr);
                        point.setProperty (VornCurve::VORN_CURVE_VALUE_ID, pick (2) == 0 ? 1.0e38 : -0.5, nullptr);
                        curve.appendChild (point, nullptr);
                    }
                    break;
                }
                case 4: // duplicate and malformed ids in the strip
                    // Every source, or one of its children, gets a malformed id or the first
                    // source's id, making duplicates.
                    for (auto source : strip_part)
                    {
                        const auto id = malformed_ids[pick (5)];
                        auto target = pick (2) == 0 || source.getNumChildren() == 0 ? source : source.getChild (pick (source.getNumChildren()));
                        target.setProperty (ID::OBJECT_ID, pick (3) == 0 ? VTHelpers::get_object_id_as_string (strip_part.getChild (0)) : id, nullptr);
                    }
                    break;
                case 5: // huge and non-finite sample data
                {
                    const float values[] = { 1.0e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -7.0f };
                    std::vector<float> samples (1000, 0.5f);
                    // 1 to 20 of the 1000 samples become huge, infinite, NaN or -7; the same index
                    // may be hit twice.
                    for (int n = 1 + pick (20); --n >= 0;)
                        samples[(size_t) pick (1000)] = values[pick (4)];
                    set_layer_samples (parts, WaveState::layer_types[pick (3)], samples);
                    break;
                }
                case 6: // a sample text cut short or carrying a stray character (below, in the XML)
                    // Only the layer is chosen here; its text is spoilt after the tree becomes
                    // XML.
                    spoilt_layer = WaveState::layer_types[pick (3)];
                    break;
                case 7: // attributes and children where none belong
                {
                    // jmax keeps pick away from zero when there are no routes. getChild then
                    // yields an invalid tree, which the check below skips.
                    auto entry = routes.getChild (pick (juce::jmax (1, routes.getNumChildren())));
                    if (entry.isValid())
                        entry.appendChild (VTHelpers::make_unique_value_tree (ID::DYN_PARAM), nullptr);
                    auto layer_source = parts.getChildWithName (WaveState::layer_types[pick (3)]).getChild (0);
                    if (layer_source.isValid() && pick (2) == 0)
                        layer_source.appendChild (VTHelpers::make_unique_value_tree (ID::DYN_PARAM), nullptr);
                    break;
                }
                default: // parameters of a source, doubled many times
                {
                    auto source = strip_part.getChild (pick (strip_part.getNumChildren()));
                    for (int n = pick (100); --n >= 0;)
                        PluginParam::add_param (source, pick (2) == 0 ? "A" : "no_such_row");
                    break;
                }
            }
        }

        // Through the host's own path: the tree as XML text in the framework's block.
        auto xml = state.createXml();
        if (spoilt_layer != nullptr)
        {
            auto* source = xml->getChildByName ("PARTS")->getChildByName (spoilt_layer)->getChildByName ("wave_src");
            auto text = source->getStringAttribute ("base64:wave_data");
            // at runs from just after the first '.' to the end of the text. The text is then
            // either cut there or has the character at that position replaced by '*'.
            const int at = text.indexOfChar ('.') + 1 + pick (text.length() - text.indexOfChar ('.'));
            source->setAttribute ("base64:wave_data", pick (2) == 0 ? text.substring (0, at) : text.substring (0, at) + "*" + text.substring (at + 1));
        }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);

        const auto before = fingerprint();
        // Called directly so the result tells a refused state apart from a loaded one.
        const bool loaded = model.the_state->set_plugin_state (block.getData(), (int) block.getSize(), true, {});
        if (! loaded)
        {
            ++refused;
            // A refusal must leave the model exactly as it was.
            ASSERT_EQ (fingerprint(), before) << "round " << round;
        }
        SCOPED_TRACE ("round " + std::to_string (round));
        // Every round, whether refused or loaded, must leave the model within bounds.
        expect_within_bounds();
        // Stops at the first failing round, so later rounds don't pile up errors that grow from a
        // broken state.
        if (HasFailure())
            return;
    }

    // Both outcomes were met: some states were refused, most loaded within their bounds.
    EXPECT_GT (refused, 0);
    // Out of 60 rounds, fewer than half may be refused.
    EXPECT_LT (refused, 30);
    // The kick rendered from whatever the last round left must be finite.
    EXPECT_TRUE (all_finite (render()->samples));
}
TEST_F (StateSafety, AStateWithTheLongestSamplesTheLayersHoldRoundTripsExactlyUpToTheSizeBound)
{
    // At 250 Hz a layer holds what the render can reach: 354.02 s, plus four samples.
    const double rate = 250.0;
    const auto longest = (int) SampleDecoder::max_stored_samples (rate);
    // ceil(354.02 × 250) = 88505, so each layer holds 88509 samples.
    ASSERT_EQ (longest, 88505 + 4);
    // The file is 5000 samples longer than the cap, so loading it cuts each layer to the cap.
    const auto wav = write_wav ("longest.wav", rate, longest + 5000, { [] (int i) { return (float) std::sin ((double) i * 0.03) * 0.5f; } });
    for (auto& layer : model.wave_states)
    {
        layer->_set_new_wave (wav.getFullPathName(), nullptr, false);
        ASSERT_EQ (layer->playback.get_next()->length, longest);
    }
    std::vector<std::vector<float>> written;
    for (auto& layer : model.wave_states)
        written.push_back (stored_floats (*layer));
    // The written state has no patch file name, which the comparison after the host load relies
    // on.
    ASSERT_FALSE (model.the_state->get_parts_tree().hasProperty (ID::PATCH_FILENAME));
    const auto block = host_block();
    const auto written_state = fingerprint();

    // Something else in the layers, then the state the plug-in wrote.
    for (auto& layer : model.wave_states)
        layer->_set_new_wave ({}, nullptr, true);
    const auto emptied = fingerprint();

    // One byte below the block the size bound refuses it, changing nothing; at it, it loads.
    model.the_state->set_max_state_bytes ((juce::int64) block.getSize() - 1);
    load (block);
    EXPECT_TRUE (fingerprint() == emptied);
    model.the_state->set_max_state_bytes ((juce::int64) block.getSize());
    load (block);
    // The bound goes back to its usual value, so later loads are not limited.
    model.the_state->set_max_state_bytes (max_state_bytes());

    // A host state's load clears the patch file name (to an empty one).
    EXPECT_EQ (model.the_state->get_parts_tree()[ID::PATCH_FILENAME].toString(), juce::String());
    // Removed so the fingerprint can match the one taken before the load added the empty name.
    model.the_state->get_parts_tree().removeProperty (ID::PATCH_FILENAME, nullptr);
    EXPECT_TRUE (fingerprint() == written_state); // (megabytes of text: not printed)
    for (size_t i = 0; i < model.wave_states.size(); ++i)
    {
        const auto& layer = *model.wave_states[i];
        // Stored floats and playback samples must both match what was written, bit for bit, at the
        // same rate.
        EXPECT_EQ (stored_floats (layer), written[i]) << i;
        const auto playback = layer.playback.get_next();
        ASSERT_EQ (playback->length, longest);
        EXPECT_TRUE (std::equal (written[i].begin(), written[i].end(), playback->samples.begin())) << i;
        EXPECT_EQ (playback->sample_rate, rate);
    }
}

} // namespace ormo::test
