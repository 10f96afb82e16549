#pragma once

#include "ui/ColourRegistry.h"
#include "ui/EmbeddedResources.h"
#include "ui/Layoutable.h"

#include <gtest/gtest.h>

namespace ormo::test
{
/** Reads the embedded colour text into the process-wide table, as every editor does. */
inline void read_embedded_colours()
{
    auto stream = EmbeddedResources::open (EmbeddedResources::named_colours);
    ASSERT_NE (stream, nullptr);
    ColourRegistry::_the_registry._read_from_stream (*stream);
}

/** The smallest editor element: a component that paints its frame. */
class TestElement : public juce::Component, public Layoutable
{
public:
    explicit TestElement (const SizeHints& hints = {}) : Layoutable (nullptr, *this, hints) {}

    void paint (juce::Graphics& g) override { paint_borders (g, this); }
    void resized() override { ++resized_calls; }

    int resized_calls = 0;
};
} // namespace ormo::test
