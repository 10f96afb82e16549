/*
 * On every resize each child gets the whole local area, so the children overlap, with later
 * children in child order drawn on top.
 */
#include "ui/layouts/Layered_Layout.h"

namespace ormo
{
Layered_Layout::Layered_Layout (PluginUi* ui, const SizeHints& hints) : Layoutable (ui, *this, hints)
{
    _named_strings.add ("back_clr", _back_clr.get_name_ptr());
}

void Layered_Layout::paint (juce::Graphics& g)
{
    g.fillAll (_back_clr.get_colour());
    paint_borders (g, this);
}

void Layered_Layout::resized()
{
    for (auto* child : getChildren())
        Layoutable::set_bounds (*child, getLocalBounds());
}
} // namespace ormo
