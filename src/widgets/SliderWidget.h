#pragma once

#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/Syncable.h"
#include "widgets/SliderSyncer.h"
#include "widgets/styles/ISliderStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class PluginParam;

/** The editor's slider. Every pixel comes from its style (opaque red without
    one); the drag is the framework slider's. Bound to a parameter, each drag,
    wheel step or default reset is one undoable gesture, the parameter's changes
    move it, and a 33 ms poll repaints when the value or its modulation changed.

    A right press goes to the parent and never writes. Message thread only. */
class SliderWidget : public juce::Slider,
                     public Layoutable,
                     public Syncable,
                     public juce::Timer
{
public:
    /** A given style is not used itself: the slider keeps a clone and lets it set
        the slider's attributes. */
    explicit SliderWidget (PluginUi* ui, const ISliderStyle* style = nullptr);
    ~SliderWidget() override;

    /** Binds anew when the value differs from the bound one; always keeps the
        parameter and (re)starts the poll. */
    void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;
    bool is_dragable() const override { return false; }

    /** The parameter's position and that position plus its aggregate modulation
        offset, limited to 0..1; bound sliders only. */
    std::pair<float, float> bound_values() const;

    static constexpr int poll_interval_ms = 33;

    std::shared_ptr<ISliderStyle> _style;
    /** Set by the labelled slider while it is selected. */
    bool _selected = false;
    /** Released first when the slider goes. */
    std::shared_ptr<SliderSyncer> _syncer;
    std::shared_ptr<PluginParam> _param;
    float _last_value01 = -1.0f;
    float _last_modulated01 = -1.0f;

    float grab_size = 0.02f;
    float with_frame = 0.0f;
    NamedColour grab_clr { "bar_slider_grab" };
    NamedColour slider_back_clr { "bar_slider_back" };
    NamedColour bar_clr { "bar_slider_val" };
    NamedColour selected_clr { "slider_selected" };
    NamedColour selected_txt_clr { "slider_selected_text" };

private:
    void _bind (const std::shared_ptr<FloatValue>& value, OrmoUndoManager* undo_manager);

    JUCE_DECLARE_NON_COPYABLE (SliderWidget)
};
} // namespace ormo
