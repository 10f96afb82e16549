#pragma once

#include "kick/KickModelFixture.h"
#include "support/UiHarness.h"
#include "ui/UiTestHelpers.h"

#include <gtest/gtest.h>

namespace ormo::test
{
/** What the host hears of one parameter: gesture begins and ends, value changes. */
struct HostGestures : juce::AudioProcessorListener
{
    HostGestures (juce::AudioProcessor& p, int index) : processor (p), parameter_index (index) { processor.addListener (this); }
    ~HostGestures() override { processor.removeListener (this); }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { changes += i == parameter_index; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begins += i == parameter_index; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ends += i == parameter_index; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    const int parameter_index;
    int begins = 0;
    int ends = 0;
    int changes = 0;
};

/** A kick model whose parameters widgets bind to, with the embedded colours and
    font, and a record of the undo transactions opened. */
struct WidgetModel : KickModel
{
    WidgetModel()
    {
        read_embedded_colours();
        model.undo_manager->_on_new_transaction.connect (&receiver, [this] (juce::String name) { transactions.add (name); });
    }

    std::shared_ptr<PluginParam> param (const juce::String& id)
    {
        auto p = model.param_registry->get_param (id);
        EXPECT_NE (p, nullptr) << id;
        return p;
    }

    int host_index (const juce::String& id) const { return model.apvts->getParameter (id)->getParameterIndex(); }

    /** A host's automation: the value without a gesture. */
    void automate (const juce::String& id, float ranged_value)
    {
        auto* p = model.apvts->getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (ranged_value));
    }

    juce::Colour colour (const juce::String& name) { return NamedColour (name).get_colour(); }

    ScopedDefaultFont font;
    Receiver receiver;
    juce::StringArray transactions;
};

/** Pictures side by side, left to right, on a dark blue ground, for looking at. */
inline juce::Image side_by_side (const juce::Array<juce::Image>& images, int gap = 6)
{
    int w = gap;
    int h = 0;
    for (const auto& i : images)
    {
        w += i.getWidth() + gap;
        h = juce::jmax (h, i.getHeight());
    }
    juce::Image out (juce::Image::ARGB, juce::jmax (1, w), h + 2 * gap, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff203050));
    int x = gap;
    for (const auto& i : images)
    {
        g.drawImageAt (i, x, gap);
        x += i.getWidth() + gap;
    }
    return out;
}
} // namespace ormo::test
