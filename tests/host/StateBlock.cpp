/*
 * Takes apart and rebuilds the state blocks that the tests send through the plug-in's VST3 state
 * calls. ComponentState splits a component state into the product's XML part and the framework's
 * trailer, so a test can spoil or replace the first and keep the second. component_part_of and
 * with_component_part move the component part out of and into a host state's XML as base64. The
 * remaining helpers edit PARAM entries, parts and stored samples in a product state tree.
 */
#include "StateBlock.h"

#include <cmath>
#include <cstring>

namespace ormo::test
{
namespace
{
constexpr const char* trailer_magic = "JUCEPrivateData";
constexpr const char* component_tag = "IComponent";
} // namespace

std::optional<ComponentState> ComponentState::split (const juce::MemoryBlock& whole)
{
    const auto magic_size = std::strlen (trailer_magic);
    const auto size = whole.getSize();
    const auto* bytes = static_cast<const char*> (whole.getData());
    // A block too short for the magic text and two 64-bit size fields, or one that does not end in
    // the magic, has no trailer.
    if (size < magic_size + 2 * sizeof (juce::uint64) || std::memcmp (bytes + size - magic_size, trailer_magic, magic_size) != 0)
        return {};

    juce::uint64 private_size = 0;
    // The private-data size sits just before the magic. Copying it out avoids an unaligned read,
    // and the swap turns its little-endian bytes into a native value.
    std::memcpy (&private_size, bytes + size - magic_size - sizeof (juce::uint64), sizeof (private_size));
    private_size = juce::ByteOrder::swapIfBigEndian (private_size);

    // The trailer is the magic, two size fields and the private data: with a private size of 100,
    // it is 15 + 16 + 100 = 131 bytes cut off the end.
    const auto trailer_size = magic_size + 2 * sizeof (juce::uint64) + private_size;
    if (trailer_size > size)
        return {};

    const auto own_size = size - trailer_size;
    ComponentState state;
    state.own.append (bytes, own_size);
    state.trailer.append (bytes + own_size, trailer_size);
    return state;
}

juce::MemoryBlock ComponentState::join() const
{
    // For a block that split produced, join gives back the same bytes.
    auto whole = own;
    whole.append (trailer.getData(), trailer.getSize());
    return whole;
}

std::unique_ptr<juce::XmlElement> ComponentState::own_xml() const
{
    return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
}

void ComponentState::set_own_xml (const juce::XmlElement& xml)
{
    own.reset();
    juce::AudioProcessor::copyXmlToBinary (xml, own);
}

juce::MemoryBlock component_part_of (const juce::MemoryBlock& host_state)
{
    juce::MemoryBlock component;
    // A host state that does not parse, or one without the component child, gives an empty block.
    if (auto head = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize()))
        if (auto* part = head->getChildByName (component_tag))
            component.fromBase64Encoding (part->getAllSubText());
    return component;
}

juce::MemoryBlock with_component_part (const juce::MemoryBlock& host_state, const juce::MemoryBlock& component)
{
    auto head = juce::AudioProcessor::getXmlFromBinary (host_state.getData(), (int) host_state.getSize());
    if (head == nullptr)
        head = std::make_unique<juce::XmlElement> ("VST3PluginState");

    // Every old component part is removed before the new one is put first. The head takes
    // ownership of the element created with new.
    head->deleteAllChildElementsWithTagName (component_tag);
    auto* part = new juce::XmlElement (component_tag);
    part->addTextElement (component.toBase64Encoding());
    head->insertChildElement (part, 0);

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

juce::StringPairArray stored_parameters (const juce::XmlElement& state)
{
    juce::StringPairArray result;
    for (auto* entry : state.getChildWithTagNameIterator ("PARAM"))
        result.set (entry->getStringAttribute ("id"), entry->getStringAttribute ("value"));
    return result;
}

bool set_stored_parameter (juce::XmlElement& state, const juce::String& id, double value)
{
    for (auto* entry : state.getChildWithTagNameIterator ("PARAM"))
    {
        // Only the first entry with this id changes.
        if (entry->getStringAttribute ("id") == id)
        {
            entry->setAttribute ("value", value);
            return true;
        }
    }
    return false;
}

juce::XmlElement* find_part (juce::XmlElement& state, const juce::String& type)
{
    if (auto* parts = state.getChildByName ("PARTS"))
        return parts->getChildByName (type);
    return nullptr;
}

bool give_audible_end (juce::XmlElement& state)
{
    auto* tail = find_part (state, "WAVE_3");
    auto* source = tail != nullptr ? tail->getChildByName ("wave_src") : nullptr;
    if (source == nullptr)
        return false;

    constexpr double rate = 44100.0;
    std::vector<float> sine ((size_t) (2.0 * rate));
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * (double) i / rate);

    source->setAttribute ("file_path", juce::String());
    set_stored_samples (*source, sine);
    source->setAttribute ("src_sample_rate", rate);

    // The && chain stops at the first missing parameter and returns false, leaving the parameters
    // before it already changed.
    return set_stored_parameter (state, "wave_3_pitch", -24.0) && set_stored_parameter (state, "wave_3_offset", -2.0)
           && set_stored_parameter (state, "fade_out_center", 10.0) && set_stored_parameter (state, "fade_out_length", 10.0);
}

int longest_kick_samples (double rate)
{
    // At 48000 Hz this is (int) 480001.0 + 48000 = 528001 samples.
    return (int) (10.0 * rate + 1.0) + (int) rate;
}

void set_stored_samples (juce::XmlElement& source, const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    // Each sample takes four bytes: the 88200 samples from give_audible_end make 352800 bytes
    // before base64.
    for (auto s : samples)
        out.writeFloat (s); // little-endian
    // The framework names a binary attribute "base64:" and its property; a second
    // attribute of the bare name would only add a string property that is never read.
    source.removeAttribute ("wave_data");
    source.setAttribute ("base64:wave_data", out.getMemoryBlock().toBase64Encoding());
}
} // namespace ormo::test
