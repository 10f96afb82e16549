/*
 * Polls a shared PeakMeter on a 33 ms timer and repaints only when the mapped position moved from
 * the last painted one. paint() maps the level through position_of and lights segments up to that
 * position. Segments past the 0 dB boundary are drawn in the hot colours, and the clip flag
 * switches the colours of lit segments.
 */
#include "widgets/LevelDisplay.h"

#include "engine/PeakMeter.h"

#include <cmath>

namespace ormo
{
LevelDisplay::LevelDisplay (PluginUi* ui, std::shared_ptr<PeakMeter> meter_)
    : Layoutable (ui, *this, SizeHints {}),
      meter (std::move (meter_))
{
    _named_strings.add ("active_clr", active_clr.get_name_ptr());
    _named_strings.add ("inactive_clr", inactive_clr.get_name_ptr());
    _named_strings.add ("hot_clr", hot_clr.get_name_ptr());
    _named_strings.add ("clipped_clr", clipped_clr.get_name_ptr());
    _named_strings.add ("hot_clipped_clr", hot_clipped_clr.get_name_ptr());
    _named_floats.add ("n_leds", &n_leds);
    startTimer (timer_interval_ms);
}

LevelDisplay::~LevelDisplay()
{
    // The timer stops before unlinking, so no callback runs during teardown.
    stopTimer();
    unlink_from_all();
}

float LevelDisplay::position_of (float level, float range_db) noexcept
{
    // A full-scale peak reads +3.0103 dB.
    const float db = level > 0.000001f ? 20.0f * std::log10 (level) + 3.0103f : -range_db;
    // E.g. with range 48, a level of 1 reads 3.0103 dB, so (3.0103 + 48) / 60 ≈ 0.85; levels of
    // 0.000001 or less read 0.
    return juce::jlimit (0.0f, 1.0f, (db + range_db) / (range_db + 12.0f));
}

void LevelDisplay::timerCallback()
{
    // A display made without a meter has nothing to follow.
    if (meter == nullptr)
        return;
    // _last_painted_norm starts at -1, so the first poll always repaints.
    if (position_of (meter->level.load(), meter->range_db) != _last_painted_norm)
        repaint();
}

void LevelDisplay::paint (juce::Graphics& g)
{
    if (meter != nullptr)
    {
        const auto width = (float) getWidth();
        const auto height = (float) getHeight();
        // Each segment fills the first half of its pitch; the other half stays as a gap.
        const float pitch = width / n_leds;
        const int count = (int) n_leds;
        const float range = meter->range_db;

        const float position = position_of (meter->level.load(), range);
        _last_painted_norm = position;

        const bool clipped = meter->clipped.load();
        const auto lit_low = clipped ? clipped_clr.get_colour() : active_clr.get_colour();
        const auto lit_high = clipped ? hot_clipped_clr.get_colour() : hot_clr.get_colour();
        const auto unlit_low = inactive_clr.get_colour();
        // Unlit segments above 0 dB stay hot_clr whether or not the meter clipped.
        const auto unlit_high = hot_clr.get_colour();

        // The index where 0 dB falls, e.g. range 48 and 50 segments give 48 × 50 / 60 = 40, so
        // segments 0 to 39 are the low ones.
        const float boundary = range * (float) count / (range + 12.0f);
        for (int i = 0; i < count; ++i)
        {
            const bool low = (float) i < boundary;
            // E.g. position 0.85 with 50 segments gives 42.5, so segments 0 to 42 are lit.
            const bool lit = (float) i < position * (float) count;
            g.setColour (lit ? (low ? lit_low : lit_high) : (low ? unlit_low : unlit_high));
            g.fillRect (juce::Rectangle<float> ((float) i * pitch, 0.0f, 0.5f * pitch, height));
        }
    }
    paint_borders (g, this);
}
} // namespace ormo
