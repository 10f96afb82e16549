#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace ormo::test
{
/** A component state as the plug-in hands it to a host: the product's own part (its
    state tree as XML in the framework's binary wrapper) followed by the trailer that
    the framework's VST3 wrapper appends (a zero size, its private data, the size of
    that data and the text "JUCEPrivateData"). */
struct ComponentState
{
    juce::MemoryBlock own;
    juce::MemoryBlock trailer;

    /** Splits a component state at the start of its trailer; empty when there is none. */
    static std::optional<ComponentState> split (const juce::MemoryBlock& whole);

    /** The own part followed by the trailer. */
    juce::MemoryBlock join() const;

    /** The own part as XML; null when it is none. */
    std::unique_ptr<juce::XmlElement> own_xml() const;

    /** Replaces the own part by this XML in the framework's binary wrapper. */
    void set_own_xml (const juce::XmlElement& xml);
};

/** The component part of a host state as the framework's hosting writes it. */
juce::MemoryBlock component_part_of (const juce::MemoryBlock& host_state);

/** A host state whose component part is replaced (the controller part is kept). */
juce::MemoryBlock with_component_part (const juce::MemoryBlock& host_state, const juce::MemoryBlock& component);

/** The "PARAM" entries of a product state: id to stored value. */
juce::StringPairArray stored_parameters (const juce::XmlElement& state);

/** Sets the stored value of a "PARAM" entry; false when the state has no such entry. */
bool set_stored_parameter (juce::XmlElement& state, const juce::String& id, double value);

/** The product state's part of the given type inside "PARTS"; null when missing. */
juce::XmlElement* find_part (juce::XmlElement& state, const juce::String& type);

/** Replaces the samples stored in a layer's "wave_src" entry: 32-bit little-endian
    floats in the framework's form of a binary attribute, as the state holds them. */
void set_stored_samples (juce::XmlElement& source, const std::vector<float>& samples);
/** Edits a product state so that its kick still sounds when the render ends: the TAIL
    layer becomes 2 s of a sine at 44100 Hz, played two octaves down (so it lasts 8 s)
    and 2 s late, and the fade-out is moved to 5..15 s. The kick then lasts the longest
    possible time; see `longest_kick_samples`. False when a part or parameter is missing. */
bool give_audible_end (juce::XmlElement& state);

/** Samples of a render of the longest kick at a rate: 10 s, one sample, and 1 s. */
int longest_kick_samples (double rate);
} // namespace ormo::test
