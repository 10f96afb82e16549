// The plug-in's state through the VST3 state calls: a round trip between two
// instances, and blocks that must be refused without changing anything.

#include "HostedPlugin.h"
#include "StateBlock.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

namespace ormo::test
{
namespace
{
/** Parameters, patch name and parts of a product state, compared one by one. */
void expect_same_state (juce::XmlElement& expected, juce::XmlElement& actual)
{
    EXPECT_EQ (stored_parameters (expected).getDescription(), stored_parameters (actual).getDescription());

    auto* expected_parts = expected.getChildByName ("PARTS");
    auto* actual_parts = actual.getChildByName ("PARTS");
    ASSERT_NE (expected_parts, nullptr);
    ASSERT_NE (actual_parts, nullptr);
    EXPECT_EQ (expected_parts->getStringAttribute ("PATCH_NAME"), actual_parts->getStringAttribute ("PATCH_NAME"));
    EXPECT_EQ (expected_parts->getNumChildElements(), actual_parts->getNumChildElements());

    for (auto* part : expected_parts->getChildIterator())
    {
        SCOPED_TRACE (part->getTagName());
        auto* other = actual_parts->getChildByName (part->getTagName());
        ASSERT_NE (other, nullptr);
        EXPECT_TRUE (part->isEquivalentTo (other, false));
    }
}

/** A state that differs from the start-up patch in parameters, a curve and a layer. */
void edit_away_from_start_up (juce::XmlElement& state)
{
    ASSERT_TRUE (give_audible_end (state));
    ASSERT_TRUE (set_stored_parameter (state, "crv_pitch", 0.7));
    ASSERT_TRUE (set_stored_parameter (state, "wave_1_gain", -3.5));
    ASSERT_TRUE (set_stored_parameter (state, "clip_on", 0.0));

    auto* pitch_curve = find_part (state, "Pitch_Curve");
    ASSERT_NE (pitch_curve, nullptr);
    auto* point = pitch_curve->createNewChildElement ("crv_pnt");
    point->setAttribute ("object_id", "0123456789abcdef0123456789abcdef");
    point->setAttribute ("t", 0.125);
    point->setAttribute ("v", -0.25);
}

/** Hands a component state straight to the component, as a host restoring a project does. */
void set_component_state (Steinberg::Vst::IComponent& component, juce::MemoryBlock& block)
{
    Steinberg::MemoryStream stream (block.getData(), (Steinberg::TSize) block.getSize());
    component.setState (&stream);
}
} // namespace

TEST (State, RoundTripBetweenInstancesKeepsParametersAndParts)
{
    HostedPlugin first (HostedPlugin::built_bundle());
    HostedPlugin second (HostedPlugin::built_bundle());
    ASSERT_TRUE (first.loaded()) << first.error;
    ASSERT_TRUE (second.loaded()) << second.error;

    auto start_up = first.product_state();
    ASSERT_NE (start_up, nullptr);
    const int start_up_points = find_part (*start_up, "Pitch_Curve")->getNumChildElements();

    ASSERT_TRUE (first.edit_state ([] (juce::XmlElement& state) { edit_away_from_start_up (state); }));
    auto edited = first.product_state();
    ASSERT_NE (edited, nullptr);
    ASSERT_NEAR (stored_parameters (*edited)["crv_pitch"].getDoubleValue(), 0.7, 1.0e-6);
    ASSERT_EQ (find_part (*edited, "Pitch_Curve")->getNumChildElements(), start_up_points + 1);

    auto before = second.product_state();
    ASSERT_NE (before, nullptr);
    ASSERT_FALSE (find_part (*before, "WAVE_3")->isEquivalentTo (find_part (*edited, "WAVE_3"), false));

    second.set_state (first.get_state());

    auto after = second.product_state();
    ASSERT_NE (after, nullptr);
    expect_same_state (*edited, *after);

    // The host's view of every parameter follows as well.
    const auto& first_params = first.instance->getParameters();
    const auto& second_params = second.instance->getParameters();
    ASSERT_EQ (first_params.size(), second_params.size());
    for (int i = 0; i < first_params.size(); ++i)
        EXPECT_EQ (first_params[i]->getValue(), second_params[i]->getValue()) << first_params[i]->getName (100);
}

TEST (State, RefusedBlocksNeverCrashAndLeaveTheStateAsItWas)
{
    HostedPlugin plugin (HostedPlugin::built_bundle());
    ASSERT_TRUE (plugin.loaded()) << plugin.error;

    // Small layers keep the few hundred refusals quick.
    ASSERT_TRUE (plugin.edit_state ([] (juce::XmlElement& state) {
        for (auto* type : { "WAVE_1", "WAVE_2", "WAVE_3" })
            if (auto* layer = find_part (state, type))
                if (auto* source = layer->getChildByName ("wave_src"))
                    set_stored_samples (*source, std::vector<float> (1000, 0.5f));
        set_stored_parameter (state, "crv_sat", 0.4);
    }));

    auto original = ComponentState::split (component_part_of (plugin.get_state()));
    ASSERT_TRUE (original.has_value());
    auto baseline = original->own_xml();
    ASSERT_NE (baseline, nullptr);
    ASSERT_NEAR (stored_parameters (*baseline)["crv_sat"].getDoubleValue(), 0.4, 1.0e-6);

    auto* component = plugin.component();
    ASSERT_NE (component, nullptr);

    // The framework reads its own trailer first and trusts its size field, so only the
    // product's part is spoilt; the trailer stays as the plug-in wrote it.
    const auto& own = original->own;
    const auto* own_bytes = static_cast<const juce::uint8*> (own.getData());
    const int own_size = (int) own.getSize();
    constexpr int header = 8; // magic number and text size of the framework's XML wrapper
    juce::Random random (0x4b657474);

    auto refuse = [&] (juce::MemoryBlock spoilt) {
        ComponentState block { std::move (spoilt), original->trailer };
        auto whole = block.join();
        set_component_state (*component, whole);
    };

    auto expect_unchanged = [&] {
        auto now = plugin.product_state();
        ASSERT_NE (now, nullptr);
        expect_same_state (*baseline, *now);
    };

    // Random bytes of random length, among them nothing at all and a bare header.
    for (int i = 0; i < 100; ++i)
    {
        juce::MemoryBlock spoilt ((size_t) (i == 0 ? 0 : random.nextInt (i < 50 ? 16 : 4096)));
        random.fillBitsRandomly (spoilt.getData(), spoilt.getSize());
        if (i % 10 == 1 && spoilt.getSize() >= (size_t) header)
            std::memcpy (spoilt.getData(), own_bytes, (size_t) header);
        refuse (std::move (spoilt));
    }
    expect_unchanged();

    // The product's part cut short: at the least, its closing '>' is gone.
    for (int i = 0; i < 100; ++i)
    {
        const int keep = i < 10 ? i : random.nextInt (own_size - 1);
        refuse (juce::MemoryBlock (own_bytes, (size_t) keep));
    }
    expect_unchanged();

    // Garbage inside the text, always with a zero byte in it that ends the text early,
    // or a text size that stops before the end.
    for (int i = 0; i < 100; ++i)
    {
        juce::MemoryBlock spoilt (own_bytes, (size_t) own_size);
        auto* bytes = static_cast<juce::uint8*> (spoilt.getData());
        const int text_end = own_size - 2; // the closing '>' and the terminating zero stay
        if (i % 4 == 0)
        {
            const auto size = (juce::uint32) (1 + random.nextInt (text_end - header - 1));
            const auto little = juce::ByteOrder::swapIfBigEndian (size);
            std::memcpy (bytes + 4, &little, 4);
        }
        else
        {
            const int start = header + random.nextInt (text_end - header - 1);
            const int length = 1 + random.nextInt (juce::jmin (64, text_end - start));
            for (int b = 0; b < length; ++b)
                bytes[start + b] = (juce::uint8) random.nextInt (256);
            bytes[start + random.nextInt (length)] = 0;
        }
        refuse (std::move (spoilt));
    }
    expect_unchanged();
}
} // namespace ormo::test
