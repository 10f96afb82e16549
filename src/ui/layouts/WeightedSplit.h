#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** The rule of the row and column layouts: each child in child order gets
    trunc(remaining × weight / remaining weight) of the extent (computed in float),
    the last one the rest. Placing stops after the child that brings the remaining
    weight to exactly 0; the children after it keep their bounds. A child that is
    no Layoutable counts with weight 1.

    place (child, child_index, start, size) is called for each placed child. */
/** A child's weight as the split counts it. */
template <typename WeightOf>
float weight_of_child (juce::Component* child, WeightOf weight_of)
{
    auto* element = dynamic_cast<Layoutable*> (child);
    jassert (element != nullptr);
    return element != nullptr ? weight_of (element->_size_hints) : 1.0f;
}

template <typename WeightOf, typename Place>
void split_by_weights (const juce::Array<juce::Component*>& children, int extent, WeightOf weight_of, Place place)
{
    const auto weight = [&] (juce::Component* child) { return weight_of_child (child, weight_of); };

    float total = 0.0f;
    for (auto* child : children)
        total += weight (child);

    float remaining_weight = total;
    int remaining = extent;
    int start = 0;
    const int n = children.size();
    for (int i = 0; i < n; ++i)
    {
        auto* child = children.getUnchecked (i);
        const auto w = weight (child);
        int size = remaining;
        if (i < n - 1)
            size = remaining_weight == 0.0f ? 0 : (int) ((float) remaining * w / remaining_weight);

        place (child, i, start, size);

        remaining_weight -= w;
        if (remaining_weight == 0.0f)
            return;
        remaining -= size;
        start += size;
    }
}
} // namespace ormo
