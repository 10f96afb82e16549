/*
 * Copies the current colour scheme, swaps the widget background and outline for named colours, and
 * becomes the framework default until the destructor clears it.
 */
#include "ui/plugin_ui/DefaultLookAndFeel.h"

namespace ormo
{
DefaultLookAndFeel::DefaultLookAndFeel()
{
    auto scheme = getCurrentColourScheme();
    scheme.setUIColour (ColourScheme::widgetBackground, NamedColour ("panel_back_clr").get_colour());
    scheme.setUIColour (ColourScheme::outline, NamedColour ("shade5").get_colour());
    setColourScheme (scheme);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

DefaultLookAndFeel::~DefaultLookAndFeel()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace ormo
