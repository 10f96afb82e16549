#pragma once

#include "ui/Layoutable.h"

namespace ormo
{
/** Places its children left to right, widths by their weight W (keyword HL).
    Fills itself with back_clr, then draws its frame. */
class H_Layout : public juce::Component, public Layoutable
{
public:
    explicit H_Layout (PluginUi* ui, const SizeHints& hints = {});

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    NamedColour _back_clr { "invisible" };
};
} // namespace ormo
