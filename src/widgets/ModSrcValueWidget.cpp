/*
 * Polls a modulation source's aggregated value and polarity on a timer and repaints when the value
 * moved. bar() maps the value to a filled rectangle: bipolar values grow from the centre, unipolar
 * values from the left edge.
 */
#include "widgets/ModSrcValueWidget.h"

#include "state/IModSrc.h"

#include <cmath>

namespace ormo
{
ModSrcValueWidget::ModSrcValueWidget (PluginUi* ui, std::shared_ptr<IModSrc> src)
    : Layoutable (ui, *this, SizeHints {}), source (std::move (src))
{
    startTimer (poll_interval_ms);
}

ModSrcValueWidget::~ModSrcValueWidget()
{
    unlink_from_all();
    stopTimer();
}

void ModSrcValueWidget::timerCallback()
{
    // Without a source the value keeps its initial state and no repaint is requested.
    if (source == nullptr)
        return;
    value = source->get_agg_value();
    bipolar = source->is_bipolar();
    // A new NaN counts as unchanged; a NaN painted before differs from any number,
    // or the bar would never be repainted again.
    if (std::isnan (value))
        return;
    if (std::isnan (_last_painted_value) || value != _last_painted_value)
        repaint();
}

juce::Rectangle<int> ModSrcValueWidget::bar (float v, bool is_bipolar, int w, int h)
{
    if (std::isnan (v))
        return {};
    if (is_bipolar)
    {
        // Maps -1..1 to 0..1, e.g. v -0.5 with width 100 gives b 0.25, so the bar spans 25 to 50.
        const float b = juce::jlimit (0.0f, 1.0f, v * 0.5f + 0.5f);
        const int left = (int) (juce::jmin (b, 0.5f) * (float) w);
        const int right = (int) (juce::jmax (b, 0.5f) * (float) w);
        return { left, 0, right - left, h };
    }
    // E.g. v 0.3 with width 100 gives p 0.7 and a bar 30 wide; values above 1 fill the width,
    // values below 0 draw nothing.
    const float p = juce::jlimit (0.0f, 1.0f, 1.0f - v);
    const int width = w - (int) ((float) w * p);
    return { 0, 0, juce::jmax (width, 0), h };
}

void ModSrcValueWidget::paint (juce::Graphics& g)
{
    const auto r = bar (value, bipolar, getWidth(), getHeight());
    if (! r.isEmpty())
    {
        g.setColour (colour.get_colour());
        g.fillRect (r);
    }
    // Recorded for the timer's comparison, including a NaN, which then forces the next numeric
    // value to repaint.
    _last_painted_value = value;
}
} // namespace ormo
