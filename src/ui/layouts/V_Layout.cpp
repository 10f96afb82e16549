/*
 * Splits the height among the children by their H weights through split_by_weights; each child
 * gets the full width and starts at the running y offset that the split passes in.
 */
#include "ui/layouts/V_Layout.h"

#include "ui/layouts/WeightedSplit.h"

namespace ormo
{
V_Layout::V_Layout (PluginUi* ui, const SizeHints& hints) : Layoutable (ui, *this, hints)
{
    _named_strings.add ("back_clr", _back_clr.get_name_ptr());
}

void V_Layout::paint (juce::Graphics& g)
{
    g.fillAll (_back_clr.get_colour());
    paint_borders (g, this);
}

void V_Layout::resized()
{
    const auto w = getWidth();
    split_by_weights (
        getChildren(), getHeight(), [] (const SizeHints& h) { return h.H; },
        [w] (juce::Component* child, int, int y, int height) { Layoutable::set_bounds (*child, { 0, y, w, height }); });
}
} // namespace ormo
