#pragma once

#include "state/CachedValue.h"
#include "state/FloatValue.h"
#include "state/ParamDescription.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ormo
{
/** A FloatValue stored as the "value" property of a DYN_PARAM tree (a parameter
    of a modulation source), with the row's range. A tree without "value" gets
    the row's default, written without undo. Gesture values go through the undo
    manager; nothing reaches the host. Tree access: message thread. */
class ValueTreeParameter : public FloatValue,
                           public juce::ValueTree::Listener
{
public:
    ValueTreeParameter (juce::ValueTree dyn_param_tree, const ParamDescription& row, OrmoUndoManager* undo_manager);
    ~ValueTreeParameter() override;

    /** The atomic copy; audio thread safe. */
    float get_ranged_value() const noexcept override;
    /** The row's default position, not clamped. */
    float get_default_value_01() const override;
    void set_value_01_wo_um (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value_01_as_part_of_gesture (float value01) override;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    juce::ValueTree tree;
    CachedValue cached_value;
    const juce::NormalisableRange<float> range;
    const float default_value_01;
    const juce::NormalisableRange<float>& _get_range() const noexcept override { return range; }
};
} // namespace ormo
