/*
 * Splits the width among the children by their W weights through split_by_weights; each child gets
 * the full height and starts at the running x offset that the split passes in.
 */
#include "ui/layouts/H_Layout.h"

#include "ui/layouts/WeightedSplit.h"

namespace ormo
{
H_Layout::H_Layout (PluginUi* ui, const SizeHints& hints) : Layoutable (ui, *this, hints)
{
    _named_strings.add ("back_clr", _back_clr.get_name_ptr());
}

void H_Layout::paint (juce::Graphics& g)
{
    g.fillAll (_back_clr.get_colour());
    paint_borders (g, this);
}

void H_Layout::resized()
{
    const auto h = getHeight();
    split_by_weights (
        getChildren(), getWidth(), [] (const SizeHints& hints) { return hints.W; },
        [h] (juce::Component* child, int, int x, int width) { Layoutable::set_bounds (*child, { x, 0, width, h }); });
}
} // namespace ormo
