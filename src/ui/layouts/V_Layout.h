#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** Stacks its children top to bottom, heights by their weight H (keyword VL).
    Fills itself with back_clr, then draws its frame. */
class V_Layout : public juce::Component, public Layoutable
{
public:
    explicit V_Layout (PluginUi* ui, const SizeHints& hints = {});

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    NamedColour _back_clr { "invisible" };
};
} // namespace ormo
