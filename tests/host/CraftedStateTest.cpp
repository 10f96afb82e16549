// Crafted and damaged states handed to the plug-in through the VST3 state call, as a
// host restoring a project does: none crashes or freezes the host, the instance keeps
// playing its kick, and the framework's own trailer is only read where it fits.

#include "HostedPlugin.h"
#include "StateBlock.h"
#include "support/TestEnvironment.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ormo::test
{
namespace
{
// Ends the framework's trailer and also names the tree held in its private data. Its 15 characters
// are written without a terminating zero.
constexpr const char* crafted_trailer_magic = "JUCEPrivateData";

void set_crafted_component_state (Steinberg::Vst::IComponent& component, juce::MemoryBlock& block)
{
    // setState's result is not looked at; each test judges by the stored state and the sound
    // afterwards.
    Steinberg::MemoryStream stream (block.getData(), (Steinberg::TSize) block.getSize());
    component.setState (&stream);
}

/** The framework's trailer: a zero, the private data, a size field and the magic text. */
juce::MemoryBlock make_trailer (const juce::MemoryBlock& private_data, juce::uint64 size_field)
{
    // Layout: an 8-byte zero, the private data, the 8-byte size field, then the text without its
    // terminating zero. With empty private data that is 8 + 0 + 8 + 15 = 31 bytes.
    juce::MemoryOutputStream out;
    out.writeInt64 (0);
    out.write (private_data.getData(), private_data.getSize());
    out.writeInt64 ((juce::int64) size_field);
    out << crafted_trailer_magic;
    return out.getMemoryBlock();
}

/** The framework's binary XML block around a text. */
juce::MemoryBlock xml_block (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // A header integer, then the byte count including the terminating zero, then the UTF-8 text
    // with that zero; "<a/>" gives a count of 5.
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}

/** A layer's samples as the state stores them: binary, in the framework's base-64 text. */
void set_samples (juce::XmlElement& state, const char* layer, const std::vector<float>& samples)
{
    // The layer must exist in the state and hold a wave_src child.
    auto* source = find_part (state, layer)->getChildByName ("wave_src");
    juce::MemoryOutputStream out;
    for (auto s : samples)
        out.writeFloat (s);
    // Removes the plain attribute, so only the base-64 one is left to read.
    source->removeAttribute ("wave_data");
    source->setAttribute ("base64:wave_data", out.getMemoryBlock().toBase64Encoding());
    source->setAttribute ("src_sample_rate", 44100.0);
}

/** One character of a layer's base-64 text replaced by one the decoder skips, so that
    every later byte moves: what a damaged disk or a careless edit leaves. */
void flip_one_character (juce::XmlElement& state, const char* layer)
{
    auto* source = find_part (state, layer)->getChildByName ("wave_src");
    auto text = source->getStringAttribute ("base64:wave_data");
    // toBase64Encoding writes the byte count, a dot and then the encoded text, so this targets the
    // 40th encoded character. For example, 20,000 floats are 80,000 bytes, so the text begins
    // "80000.".
    const int at = text.indexOfChar ('.') + 40;
    source->setAttribute ("base64:wave_data", text.substring (0, at) + "!" + text.substring (at + 1));
}

std::vector<float> sine (int count)
{
    std::vector<float> samples ((size_t) count);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) std::sin ((double) i * 0.03) * 0.99f;
    return samples;
}

bool all_finite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

class CraftedState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (plugin.loaded()) << plugin.error;
        plugin.prepare (44100.0);
        // The component part of the plug-in's current state, split into the product's own part and
        // the framework's trailer; every case starts from this.
        auto state = ComponentState::split (component_part_of (plugin.get_state()));
        ASSERT_TRUE (state.has_value());
        original = *state;
        ASSERT_NE (original.own_xml(), nullptr);
        component = plugin.component();
        ASSERT_NE (component, nullptr);
    }

    void hand_in (juce::MemoryBlock own, const juce::MemoryBlock& trailer)
    {
        ComponentState block { std::move (own), trailer };
        // Joins the two parts into one block and hands it in, the way a host restoring a project
        // would.
        auto whole = block.join();
        set_crafted_component_state (*component, whole);
    }

    void hand_in (const juce::XmlElement& xml)
    {
        // Keeps the original trailer, so only the product's own part changes.
        ComponentState block { {}, original.trailer };
        block.set_own_xml (xml);
        hand_in (block.own, original.trailer);
    }

    double stored (const juce::String& id)
    {
        auto now = plugin.product_state();
        // Returns -1 when no product state exists, a value no case ever stores.
        return now != nullptr ? stored_parameters (*now)[id].getDoubleValue() : -1.0;
    }

    /** A note sounds, finite and within full scale. */
    void expect_kick_plays()
    {
        // Plays for at most half a second, 22,050 samples at 44.1 kHz, and stops once channel 0
        // holds a non-zero sample.
        const auto note = plugin.play_note_until ((int) (0.5 * plugin.rate), [] (const auto& out) { return last_non_zero (out, 0) >= 0; });
        EXPECT_GE (last_non_zero (note, 0), 0);
        EXPECT_TRUE (all_finite (note));
        // Full scale is a magnitude of 1.0.
        EXPECT_LE (note.getMagnitude (0, 0, note.getNumSamples()), 1.0f);
    }

    HostedPlugin plugin { HostedPlugin::built_bundle() };
    ComponentState original;
    Steinberg::Vst::IComponent* component = nullptr;
};
} // namespace

TEST_F (CraftedState, ASpoiltTrailerIsIgnoredAndTheProductsOwnPartStillLoads)
{
    // Private data nested deep enough to overflow the stack of the framework's tree reader.
    juce::MemoryOutputStream deep;
    // Each level writes the type name "a" with its terminating zero, no properties and one child,
    // so the next level becomes its only child.
    for (int i = 0; i < 200000; ++i)
    {
        deep << "a";
        deep.writeByte (0);
        deep.writeCompressedInt (0); // no properties
        deep.writeCompressedInt (1); // one child
    }
    const auto deep_data = deep.getMemoryBlock();

    struct Case
    {
        const char* what;
        juce::MemoryBlock trailer;
    };
    const auto own_size = (juce::uint64) original.own.getSize();
    const auto fitting = own_size; // the most an empty private part's size field may say: all before it
    // Each size field claims more bytes than the block holds, or the data is too deep to read. No
    // case may stop the own part from loading.
    const Case cases[] = {
        { "bit 62 of the size field set", make_trailer ({}, 1ull << 62) },
        { "every bit of the size field set", make_trailer ({}, ~0ull) },
        { "a size field one byte beyond the block", make_trailer ({}, fitting + 1) },
        { "private data nested 200,000 levels deep", make_trailer (deep_data, deep_data.getSize()) },
    };

    auto xml = original.own_xml();
    double value = 0.1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A different value per case (0.2, 0.3, 0.4, 0.5) shows that each load took effect, and is
        // not a leftover from the case before.
        value += 0.1;
        ASSERT_TRUE (set_stored_parameter (*xml, "crv_sat", value));
        ComponentState block { {}, c.trailer };
        block.set_own_xml (*xml);
        hand_in (block.own, c.trailer);
        EXPECT_NEAR (stored ("crv_sat"), value, 1.0e-6);
    }
    expect_kick_plays();
}

TEST_F (CraftedState, TheBypassStillTravelsInTheFrameworksOwnTrailer)
{
    // Private data as the framework writes it: a tree typed with the trailer text, holding the
    // bypass flag.
    auto private_data = [] (bool bypassed) {
        juce::ValueTree tree (crafted_trailer_magic);
        tree.setProperty ("Bypass", bypassed, nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };
    auto bypass_in_state = [this] {
        auto state = ComponentState::split (component_part_of (plugin.get_state()));
        const auto& trailer = state->trailer;
        // Skips the leading 8-byte zero and strips the 8-byte size field and the 15-byte text at
        // the end; what is left is the private tree.
        const auto size = trailer.getSize() - 8 - 8 - std::strlen (crafted_trailer_magic);
        auto tree = juce::ValueTree::readFromData (static_cast<const char*> (trailer.getData()) + 8, size);
        return tree.getProperty ("Bypass").toString();
    };

    for (bool bypassed : { true, false })
    {
        const auto data = private_data (bypassed);
        hand_in (original.own, make_trailer (data, data.getSize()));
        // The flag handed in comes back out in the next state, stored as "1" or "0".
        EXPECT_EQ (bypass_in_state(), bypassed ? "1" : "0");
    }
}

TEST_F (CraftedState, CraftedStatesNeverCrashAndTheKickPlaysOn)
{
    // Each state is handed in whole, then the kick must still sound.
    juce::String deep ("<Kettrima_Plugin><PARTS/>");
    // 20,000 nested elements that are never closed, handed in as raw XML before the cases below.
    for (int i = 0; i < 20000; ++i)
        deep << "<a>";
    hand_in (xml_block (deep), original.trailer);
    expect_kick_plays();

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> edit;
    };
    const Case cases[] = {
        { "2,000 main envelopes",
          [] (juce::XmlElement& state) {
              for (int i = 0; i < 2000; ++i)
                  find_part (state, "mod_strip")->createNewChildElement ("MAIN_ADSR");
          } },
        { "8,000 routes to one parameter",
          [] (juce::XmlElement& state) {
              for (int i = 0; i < 8000; ++i)
              {
                  auto* entry = find_part (state, "MODS")->createNewChildElement ("MOD");
                  entry->setAttribute ("object_id", juce::Uuid().toString());
                  entry->setAttribute ("mod_src_uuid", juce::Uuid().toString());
                  entry->setAttribute ("mod_dest_uuid", "crv_gain");
                  entry->setAttribute ("value", 0.001);
              }
          } },
        { "15,000 points in a curve",
          [] (juce::XmlElement& state) {
              for (int i = 0; i < 15000; ++i)
              {
                  auto* point = find_part (state, "Gain_Curve")->createNewChildElement ("crv_pnt");
                  point->setAttribute ("t", i * 0.0001);
                  point->setAttribute ("v", 0.0);
              }
          } },
        { "a main envelope whose amount has the id of the output gain",
          [] (juce::XmlElement& state) {
              auto* envelope = find_part (state, "mod_strip")->getChildByName ("MAIN_ADSR");
              // Gives the envelope's amount parameter the id the output gain uses, so two
              // parameters claim one id.
              for (auto* param : envelope->getChildIterator())
                  if (param->getStringAttribute ("type_id") == "adsr_amt")
                      param->setAttribute ("object_id", "master_gain");
          } },
        { "a flipped character in the BODY layer's samples",
          [] (juce::XmlElement& state) {
              // Real samples go in first, so the damaged text has bytes to shift.
              set_samples (state, "WAVE_2", sine (20000));
              flip_one_character (state, "WAVE_2");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case edits the XML read again from the original state.
        auto xml = original.own_xml();
        c.edit (*xml);
        hand_in (*xml);
        expect_kick_plays();
    }
}

TEST_F (CraftedState, AStateSwitchedWhileANoteSoundsNeverProducesANonFiniteSample)
{
    auto xml = original.own_xml();
    ASSERT_TRUE (give_audible_end (*xml));
    // One second of sine at 44.1 kHz in each of the three layers.
    for (auto* layer : { "WAVE_1", "WAVE_2", "WAVE_3" })
        set_samples (*xml, layer, sine (44100));
    hand_in (*xml);
    // Lets four render ticks pass, so the healthy kick is rendered before the damaged state
    // arrives.
    run_message_loop_for (4 * HostedPlugin::render_tick_ms);

    // Damages all three layers of the same XML.
    for (auto* layer : { "WAVE_1", "WAVE_2", "WAVE_3" })
        flip_one_character (*xml, layer);
    ComponentState damaged { {}, original.trailer };
    damaged.set_own_xml (*xml);

    // Notes keep starting while the damaged state arrives and its kick is rendered.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    int non_finite_blocks = 0;
    float loudest = 0.0f;
    // 400 blocks of 512 samples, about 4.6 s at 44.1 kHz. A note starts every 40 blocks (about
    // 0.46 s), and the damaged state arrives at block 20, while the first note still sounds.
    for (int block = 0; block < 400; ++block)
    {
        buffer.clear();
        midi.clear();
        if (block % 40 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
        if (block == 20)
            hand_in (damaged.own, damaged.trailer);
        plugin.process (buffer, midi);
        non_finite_blocks += all_finite (buffer) ? 0 : 1;
        loudest = juce::jmax (loudest, buffer.getMagnitude (0, 0, buffer.getNumSamples()));
        // Every fourth block gives the message thread a fifth of a render tick, so rendering of
        // the new state interleaves with the audio blocks.
        if (block % 4 == 0)
            run_message_loop_for (HostedPlugin::render_tick_ms / 5);
    }
    EXPECT_EQ (non_finite_blocks, 0);
    // Something sounded, so the finite blocks were not merely silent.
    EXPECT_GT (loudest, 0.0f);
}
} // namespace ormo::test
