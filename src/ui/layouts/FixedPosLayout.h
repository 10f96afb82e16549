#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** Places each child at (X, Y) with the size W × H, all fractions of its own size;
    X = -1 centres the child horizontally (keyword FPL). Fills itself with
    back_clr, then draws its frame. */
class FixedPosLayout : public juce::Component, public Layoutable
{
public:
    explicit FixedPosLayout (PluginUi* ui, const SizeHints& hints = {});

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    NamedColour _back_clr { "invisible" };
};
} // namespace ormo
