#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** Places its children along a circular arc, each centred on the circle at the
    middle of its share of the arc; shares by weight W (keyword ArcLayout).
    Angles are in turns, 0 straight up, positive to the right. Fills itself with
    back_clr, then draws its frame. */
class ArcLayout : public juce::Component, public Layoutable
{
public:
    explicit ArcLayout (PluginUi* ui, const SizeHints& hints = {});

    void paint (juce::Graphics& g) override;

    /** Children whose weights add up to 0 have no angle: none is placed then. */
    void resized() override;

protected:
    float _cx = 0.0f;     ///< centre's offset from the middle, fraction of the width
    float _cy = 2.0f;     ///< centre's offset from the middle, fraction of the height
    float _rad = 1.0f;    ///< radius, fraction of cy × height
    float _phi1 = -0.2f;  ///< start of the arc
    float _phi2 = 0.2f;   ///< end of the arc
    float _scale = 0.9f;  ///< each child's size relative to its share
    NamedColour _back_clr { "invisible" };
};
} // namespace ormo
