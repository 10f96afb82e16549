/*
 * Places each child by its own size hints, read as fractions of this layout's width and height;
 * any child that is not a Layoutable is skipped.
 */
#include "ui/layouts/FixedPosLayout.h"

namespace ormo
{
FixedPosLayout::FixedPosLayout (PluginUi* ui, const SizeHints& hints) : Layoutable (ui, *this, hints)
{
    _named_strings.add ("back_clr", _back_clr.get_name_ptr());
}

void FixedPosLayout::paint (juce::Graphics& g)
{
    g.fillAll (_back_clr.get_colour());
    paint_borders (g, this);
}

void FixedPosLayout::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    for (auto* child : getChildren())
    {
        auto* element = dynamic_cast<Layoutable*> (child);
        jassert (element != nullptr);
        if (element == nullptr)
            continue;

        const auto& hints = element->_size_hints;
        // Example: w = 200 and W = 0.5 with X = -1 give x = (200 - 100) / 2 = 50.
        const auto x = hints.X == -1.0f ? (int) (((double) w - (double) hints.W * (double) w) * 0.5) : (int) (hints.X * w);
        Layoutable::set_bounds (*child, { x, (int) (hints.Y * h), (int) (hints.W * w), (int) (hints.H * h) });
    }
}
} // namespace ormo
