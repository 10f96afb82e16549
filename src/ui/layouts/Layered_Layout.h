#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** Gives every child the whole area, each inside its own margins (keyword LL).
    Fills itself with back_clr, then draws its frame. */
class Layered_Layout : public juce::Component, public Layoutable
{
public:
    explicit Layered_Layout (PluginUi* ui, const SizeHints& hints = {});

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    NamedColour _back_clr { "invisible" };
};
} // namespace ormo
