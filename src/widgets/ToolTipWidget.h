#pragma once

#include "widgets/TextLabel.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The editor's tooltip line: every 100 ms it shows the tooltip of the element
    under the mouse. The text stays while the pointer is over another window, the
    host is in the background, a mouse button is held or another modal component
    blocks the element; a component that is no element, or no component at all,
    clears it. The text shows only while the settings' SHOW_TOOLTIPS is on, except
    a text about TOOLTIPS itself. Message thread only. */
class ToolTipWidget : public TextLabel,
                      public juce::Timer
{
public:
    /** settings: the plug-in's settings, read at every paint; may be null. */
    ToolTipWidget (PluginUi* ui, juce::PropertySet* settings);
    ~ToolTipWidget() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    /** Whether a paint now draws the text. */
    bool is_text_shown() const;

    static constexpr int timer_interval_ms = 100;

    juce::PropertySet* const settings;

    JUCE_DECLARE_NON_COPYABLE (ToolTipWidget)
};
} // namespace ormo
