/*
 * Places children along a circular arc. resized sums the children's W weights, derives the
 * circle's centre and radius from the named floats registered in the constructor, then lets
 * split_by_weights hand each child its share, which sets both the child's size and the angle of
 * its centre.
 */
#include "ui/layouts/ArcLayout.h"

#include "ui/layouts/WeightedSplit.h"

#include <cmath>

namespace ormo
{
ArcLayout::ArcLayout (PluginUi* ui, const SizeHints& hints) : Layoutable (ui, *this, hints)
{
    _named_strings.add ("back_clr", _back_clr.get_name_ptr());
    _named_floats.add ("cx", &_cx);
    _named_floats.add ("cy", &_cy);
    _named_floats.add ("phi1", &_phi1);
    _named_floats.add ("phi2", &_phi2);
    _named_floats.add ("rad", &_rad);
    _named_floats.add ("scale", &_scale);
}

void ArcLayout::paint (juce::Graphics& g)
{
    g.fillAll (_back_clr.get_colour());
    paint_borders (g, this);
}

void ArcLayout::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto width_weight = [] (const SizeHints& hints) { return hints.W; };
    float total = 0.0f;
    for (auto* child : getChildren())
        total += weight_of_child (child, width_weight);
    if (total == 0.0f)
        return;

    // Example: w = 400, h = 100 and the defaults _cx = 0, _cy = 2 give a centre at (200, 250).
    const auto centre_x = (float) (w / 2) + (float) w * _cx;
    const auto centre_y = (float) (h / 2) + _cy * (float) h;
    // The radius scales with _cy as well, so _cy = 0 shrinks the arc to one point; the defaults
    // give 200, putting the arc's top at y = 50.
    const auto radius = _rad * (_cy * (float) h);

    // Weight of the children already placed, so each angle falls at the middle of that child's
    // part of the arc.
    float before = 0.0f;
    split_by_weights (
        getChildren(), w, width_weight,
        [&] (juce::Component* child, int, int, int share) {
            const auto weight = weight_of_child (child, width_weight);
            const auto cw = (int) ((float) share * _scale);
            const auto ch = (int) (_scale * (float) h);
            // Example: two children of weight 1 (total 2) with phi1 = -0.2 and phi2 = 0.2 land at
            // -0.1 and +0.1 turns.
            const auto angle = 6.28318548f * (_phi1 + (_phi2 - _phi1) * (before + weight * 0.5f) / total);
            const auto x = (int) (-0.5f * (float) cw + centre_x + std::sin (angle) * radius);
            const auto y = (int) (-0.5f * (float) ch + centre_y - std::cos (angle) * radius);
            Layoutable::set_bounds (*child, { x, y, cw, ch });
            before += weight;
        });
}
} // namespace ormo
