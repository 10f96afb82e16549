#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ormo
{
/** Reads a colour file into the ColourRegistry again whenever its modification
    time changed, then calls _on_colours_changed. The editor keeps one without a
    file and never starts its timer. */
class ColourRegistryUpdater : public juce::Timer
{
public:
    explicit ColourRegistryUpdater (juce::File colour_file = {});
    ~ColourRegistryUpdater() override;

    void timerCallback() override;

    juce::int64 _last_modification_ms = 0;
    juce::File _colour_file;
    std::function<void()> _on_colours_changed;
};
} // namespace ormo
