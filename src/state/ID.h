#pragma once

#include <juce_core/juce_core.h>

/** Tree types and property names of the state, the parameters and the modulation parts.
    Identifiers compare by their text, so the per-file copies are interchangeable. */
namespace ormo::ID
{
static const juce::Identifier INVALID ("INVALID");
static const juce::Identifier PARTS ("PARTS");
static const juce::Identifier DEFAULT_STATE ("DEFAULT_STATE");
static const juce::Identifier DYN_PARAM ("DYN_PARAM");
static const juce::Identifier APVTS_PARAM ("PARAM");
static const juce::Identifier PARAM_ID ("id");
static const juce::Identifier VALUE ("value");
static const juce::Identifier OBJECT_ID ("object_id");
static const juce::Identifier UNSAVED_STATE ("dirty");
static const juce::Identifier PATCH_NAME_ID ("PATCH_NAME");
static const juce::Identifier PATCH_FILENAME ("PATCH_FILENAME");
static const juce::Identifier PARAM_TYPE_ID ("type_id");
static const juce::Identifier MOD_SRC_INDEX ("MOD_SRC_INDEX");
static const juce::Identifier MOD_SRC_TREE ("mod_strip");
static const juce::Identifier MAIN_ADSR_TYPE_ID ("MAIN_ADSR");
static const juce::Identifier VORN_CURVE_TYPE_ID ("VORN_CURVE");
static const juce::Identifier VORN_CURVE_TARGET_ID ("CURVE_TARGET");
static const juce::Identifier MODULATIONS_TREE ("MODS");
static const juce::Identifier MODULATION_TYPE_ID ("MOD");
static const juce::Identifier MOD_SRC_OBJECT_ID ("mod_src_uuid");
static const juce::Identifier MOD_DEST_OBJECT_ID ("mod_dest_uuid");
} // namespace ormo::ID
