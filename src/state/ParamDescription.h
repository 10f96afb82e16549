#pragma once

#include "state/Value2StringAccessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ormo
{
/** One row of the static parameter table. Constructing a row registers a copy
    of it in the process-wide table under its id; the first row of an id wins. */
class ParamDescription
{
public:
    inline static const juce::String INVALID_TYPE_ID { "*** INVALID ***" };

    ParamDescription();

    ParamDescription (juce::String id,
                      juce::String display_name,
                      juce::String host_name,
                      int decimals,
                      bool flag_a,
                      bool is_host_param,
                      bool automatable,
                      bool bipolar,
                      bool fifth_flag,
                      float min,
                      float max,
                      float default_01,
                      float centre,
                      juce::String label);

    /** The process-wide table, keyed by id. A missing id reads as the default row. */
    static juce::HashMap<juce::String, ParamDescription>& get_all_param_descriptions();

    /** The host parameters of every host row, ordered by id (or by sort order when every row has one). */
    static juce::AudioProcessorValueTreeState::ParameterLayout create_param_layout (Value2StringAccessor* accessor);

    /** The host parameter of this row. */
    std::unique_ptr<juce::RangedAudioParameter> _create_ranged_audio_parameter (Value2StringAccessor* accessor) const;

    /** The row's range: skewed so that position 0.5 gives the centre value. */
    juce::NormalisableRange<float> get_range() const;

    /** The default in range units. */
    float get_default_value() const;

    juce::String id;
    juce::String display_name;
    juce::String host_name;
    juce::String label;
    juce::String tooltip;
    int decimals = -1;
    bool flag_a = false;
    bool is_host_param = false;
    bool automatable = false;
    bool bipolar = false;
    juce::StringArray choices;
    float min = 0.0f;
    float max = 1.0f;
    int version_hint = 1;
    int sort_order = -666;
    float default_01 = 0.5f;
    float centre = 0.5f;
};
} // namespace ormo
