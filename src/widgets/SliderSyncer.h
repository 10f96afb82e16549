#pragma once

#include "foundation/Receiver.h"
#include "state/FloatValueSyncer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class SliderWidget;

/** Keeps a slider and a parameter in step: the parameter's changes move the
    slider without being written back; the slider's changes are written as part
    of the gesture that a drag, a wheel step or a default reset opens, each in
    its own undo transaction. Owned by its slider. Message thread only.

    A gesture still open when the binding goes (the slider is destroyed or bound
    anew before the mouse is released) ends with it; the rest of that drag, its
    release included, writes nothing. */
class SliderSyncer : public juce::Slider::Listener,
                     public Receiver
{
public:
    SliderSyncer (SliderWidget& slider, std::shared_ptr<FloatValue> value, OrmoUndoManager* undo_manager);

    /** Stops listening to the slider and to the value; ends an open gesture. */
    ~SliderSyncer() override;

    /** Parameter to slider (range value); not written back. */
    void set_value (float ranged_value);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    const std::shared_ptr<FloatValue>& value() const noexcept { return _float_value_syncer.value; }

private:
    void _end_gesture();

    SliderWidget& _slider;
    FloatValueSyncer _float_value_syncer;
    bool _updating = false;
    bool _in_gesture = false;

    JUCE_DECLARE_NON_COPYABLE (SliderSyncer)
};
} // namespace ormo
