/*
 * Describes each parameter row and keeps every fully constructed row in one process-wide table
 * keyed by id. From a row it derives a skewed range, a default in range units, and a host float
 * parameter with its text conversion. create_param_layout gathers the rows marked for the host
 * into one layout, in a fixed order.
 */
#include "state/ParamDescription.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ormo
{
ParamDescription::ParamDescription() : id (INVALID_TYPE_ID)
{
}

ParamDescription::ParamDescription (juce::String id_,
                                    juce::String display_name_,
                                    juce::String host_name_,
                                    int decimals_,
                                    bool flag_a_,
                                    bool is_host_param_,
                                    bool automatable_,
                                    bool bipolar_,
                                    bool /*fifth_flag: read by nothing*/,
                                    float min_,
                                    float max_,
                                    float default_01_,
                                    float centre_,
                                    juce::String label_)
    : id (std::move (id_)),
      display_name (std::move (display_name_)),
      host_name (std::move (host_name_)),
      label (std::move (label_)),
      decimals (decimals_),
      flag_a (flag_a_),
      is_host_param (is_host_param_),
      automatable (automatable_),
      bipolar (bipolar_),
      min (min_),
      max (max_),
      default_01 (default_01_),
      centre (centre_)
{
    // The table holds a copy, so later changes to this object do not reach it; a second row with
    // the same id is dropped, not merged.
    auto& table = get_all_param_descriptions();
    if (! table.contains (id))
        table.set (id, *this);
}

juce::HashMap<juce::String, ParamDescription>& ParamDescription::get_all_param_descriptions()
{
    // A function-local static is built on first use, so rows constructed during static
    // initialization elsewhere can register without depending on initialization order.
    static juce::HashMap<juce::String, ParamDescription> table;
    return table;
}

juce::NormalisableRange<float> ParamDescription::get_range() const
{
    // An interval of 0 makes the range continuous.
    juce::NormalisableRange<float> range (min, max, 0.0f);
    // convertFrom0to1 (0.5) then returns centre: with min 20, max 20000 and centre 1000, position
    // 0.5 gives 1000.
    range.setSkewForCentre (centre);
    return range;
}

float ParamDescription::get_default_value() const
{
    // default_01 is clamped first, so 1.2 reads as 1 and gives max.
    return get_range().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, default_01));
}

std::unique_ptr<juce::RangedAudioParameter> ParamDescription::_create_ranged_audio_parameter (Value2StringAccessor* accessor) const
{
    // The row may be a temporary copy (create_param_layout's vector), so the lambda captures
    // copies of these fields, not this; the raw accessor pointer must outlive the host parameter.
    const int places = decimals;
    const juce::String row_id = id;
    const juce::String unit = label;

    auto to_text = [places, accessor, row_id, unit] (float value, int /*maximum length*/) {
        juce::String text;
        if (accessor != nullptr)
            text = accessor->get_specific_conversion (row_id, value);
        // Without an accessor, or when it has no text for this id and value, the number is
        // formatted: with 0 places, 2.5 gives "3" and -2.5 gives "-3"; with 2 places, 2.5 gives
        // "2.50".
        if (accessor == nullptr || text.isEmpty())
        {
            if (places == 0)
                text = juce::String ((juce::int64) std::round ((double) value)); // halves away from zero
            else
                text = juce::String ((double) value, places);
        }
        // The unit follows after a space, as in "440 Hz".
        return unit.isNotEmpty() ? text + " " + unit : text;
    };
    // getFloatValue reads the leading number, so a unit after it is ignored: "440 Hz" gives 440.
    auto from_text = [] (const juce::String& text) { return text.getFloatValue(); };

    // The label stays empty because to_text already appends the unit.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, version_hint },
        host_name,
        get_range(),
        get_default_value(),
        juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withStringFromValueFunction (to_text)
            .withValueFromStringFunction (from_text)
            .withAutomatable (automatable)
            .withMeta (false)
            .withCategory (juce::AudioProcessorParameter::genericParameter));
}

juce::AudioProcessorValueTreeState::ParameterLayout ParamDescription::create_param_layout (Value2StringAccessor* accessor)
{
    std::vector<std::pair<juce::String, ParamDescription>> rows;
    bool any_without_order = false;
    for (juce::HashMap<juce::String, ParamDescription>::Iterator it (get_all_param_descriptions()); it.next();)
    {
        if (! it.getValue().is_host_param)
            continue;
        rows.emplace_back (it.getKey(), it.getValue());
        // -666 marks a row without a sort order; one such row switches the whole layout to id
        // order.
        any_without_order |= it.getValue().sort_order == -666;
    }

    // HashMap iteration has no fixed order, so sorting gives the host the same parameter order
    // every time; rows with equal sort_order have no defined order between them.
    if (any_without_order)
        std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
    else
        std::sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b) { return a.second.sort_order < b.second.sort_order; });

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : rows)
        layout.add (row.second._create_ranged_audio_parameter (accessor));
    return layout;
}
} // namespace ormo
