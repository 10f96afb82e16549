#pragma once

#include "ui/Layoutable.h"
#include "ui/Selectable.h"

namespace ormo
{
/** A layout (V_Layout or H_Layout) that can be selected; while it is the selected
    member of its group it draws corner marks in _selection_mark_clr. It draws no
    back colour. The layout reader puts it in no group (keywords SVL and SHL). */
template <typename T>
class SelectableLayout : public T, public Selectable
{
public:
    explicit SelectableLayout (PluginUi* ui, const SizeHints& hints = {}) : T (ui, hints) {}

    void paint (juce::Graphics& g) override
    {
        if (_the_selected.get() == static_cast<Selectable*> (this))
        {
            const auto w = (float) this->getWidth();
            const auto h = (float) this->getHeight();
            const auto m = juce::jmin (w, h);
            const auto t = juce::jmax (m * 0.0666666701f, 1.0f);
            const auto a = 0.2f * m;
            g.setColour (_selection_mark_clr.get_colour());
            g.drawLine (0.0f, 0.0f, a, 0.0f, t);
            g.drawLine (0.0f, 0.0f, 0.0f, a, t);
            g.drawLine (w, 0.0f, w - a, 0.0f, t);
            g.drawLine (w, 0.0f, w, a, t);
            g.drawLine (0.0f, h, a, h, t);
            g.drawLine (0.0f, h, 0.0f, h - a, t);
            g.drawLine (w, h, w - a, h, t);
            g.drawLine (w, h, w, h - a, t);
        }
        this->paint_borders (g, this);
    }

    void selection_state_has_changed (bool) override { this->repaint(); }

    NamedColour _selection_mark_clr { "sel_indicator_default" };
};
} // namespace ormo
