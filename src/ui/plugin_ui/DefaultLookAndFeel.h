#pragma once

#include "ui/plugin_ui/LookAndFeel.h"

namespace ormo
{
/** The look-and-feel every open editor shares (through juce::SharedResourcePointer):
    the framework's default while it lives, with the widget background and outline
    of its colour scheme taken from the named colours. Message thread only. */
class DefaultLookAndFeel : public LookAndFeel
{
public:
    DefaultLookAndFeel();
    ~DefaultLookAndFeel() override;
};
} // namespace ormo
