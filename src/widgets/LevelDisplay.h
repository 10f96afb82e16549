#pragma once

#include "ui/Layoutable.h"
#include "ui/NamedColour.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class PeakMeter;

/** The output meter: a row of n_leds segments from the meter's range below 0 dB
    up to +12 dB, polled every 33 ms and repainted only when the lit position
    moved. Segments above 0 dB stay in hot_clr until the meter's clip flag is set;
    while it is, lit segments turn clipped_clr and hot_clipped_clr. Without a meter
    only the frame is drawn. Message thread only. */
class LevelDisplay : public juce::Component,
                     public Layoutable,
                     public juce::Timer
{
public:
    LevelDisplay (PluginUi* ui, std::shared_ptr<PeakMeter> meter);
    ~LevelDisplay() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    /** The lit share 0..1 of a level (linear magnitude) on a range below 0 dB. */
    static float position_of (float level, float range_db) noexcept;

    static constexpr int timer_interval_ms = 33;

    std::shared_ptr<PeakMeter> meter;
    NamedColour active_clr { "shade7" };
    NamedColour inactive_clr { "shade3" };
    NamedColour hot_clr { "shade4" };
    NamedColour clipped_clr { "red" };
    NamedColour hot_clipped_clr { "alarm_red" };
    float n_leds = 50.0f;
    float _last_painted_norm = -1.0f;

    JUCE_DECLARE_NON_COPYABLE (LevelDisplay)
};
} // namespace ormo
