#pragma once

#include "state/CachedValue.h"
#include "state/FloatValue.h"

#include <juce_data_structures/juce_data_structures.h>

namespace ormo
{
/** The depth of one modulation, -1..1, stored as the "value" property of a MOD
    tree; position p stands for depth 2p - 1. A tree without "value" gets depth 0,
    written without undo. Tree access: message thread; get_ranged_value and
    get_value_01 read the atomic copy only. */
class ModulationDepthParam : public FloatValue,
                             public juce::ValueTree::Listener
{
public:
    ModulationDepthParam (juce::ValueTree mod_tree, OrmoUndoManager* undo_manager);
    ~ModulationDepthParam() override;

    float get_value_01() const noexcept override;
    float get_ranged_value() const noexcept override;
    /** The start of the range (depth -1). */
    float get_default_value_01() const override;
    void set_value_01_wo_um (float value01) override;
    void begin_gesture() override;
    void end_gesture() override;
    void set_value_01_as_part_of_gesture (float value01) override;

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    juce::ValueTree tree;
    CachedValue cached_value;
    const juce::NormalisableRange<float> range { -1.0f, 1.0f, 0.0f, 1.0f, false };
    const juce::NormalisableRange<float>& _get_range() const noexcept override { return range; }
};
} // namespace ormo
