#pragma once

#include "ui/Layoutable.h"
#include "ui/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class IModSrc;

/** The live output of one modulation source as a horizontal bar (keyword
    ModSrcValue): from the left edge for a unipolar source, from the middle for a
    bipolar one. Polls the source every 33 ms and repaints only when its value
    changed; without a source it never draws. No background, no frame.
    Message thread only. */
class ModSrcValueWidget : public juce::Component,
                          public Layoutable,
                          public juce::Timer
{
public:
    /** The source cannot be changed later; it may be empty. */
    ModSrcValueWidget (PluginUi* ui, std::shared_ptr<IModSrc> source);
    ~ModSrcValueWidget() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    /** The bar of a value on a widget w x h pixels. */
    static juce::Rectangle<int> bar (float value, bool bipolar, int w, int h);

    static constexpr int poll_interval_ms = 33;

    /** The source's aggregate value and polarity at the last poll. */
    float value = 0.0f;
    bool bipolar = false;
    NamedColour colour { "mod_src_value" };
    float _last_painted_value = -666.6f;
    const std::shared_ptr<IModSrc> source;

    JUCE_DECLARE_NON_COPYABLE (ModSrcValueWidget)
};
} // namespace ormo
