#pragma once

#include "ui/layouts/V_Layout.h"
#include "ui/SelectableLayout.h"
#include "ui/SelectionGroup.h"
#include "ui/Syncable.h"
#include "widgets/SliderWidget.h"
#include "widgets/TextLabel.h"

#include <memory>
#include <vector>

namespace ormo
{
/** The slider as the layout description places it (keywords Slider and
    NonSelectableSlider): a SliderWidget above a TextLabel that shows the bound
    parameter's display name. It chooses the slider's style by its "style"
    parameter, hands its layout parameters to slider and label, colours the label
    by its selection in the editor's group "slider", and tells the editor of
    every press that reaches it. Message thread only. */
class LabeledSlider : public SelectableLayout<V_Layout>,
                      public Syncable
{
public:
    /** A selectable one joins the editor's group "slider". */
    LabeledSlider (PluginUi* ui, bool selectable);
    ~LabeledSlider() override;

    /** Chooses the style, then hands the tooltip to slider and label. */
    void updated_named_params() override;

    void resized() override;
    void selection_state_has_changed (bool selected) override;

    /** Binds the slider and shows the parameter's display name; the parameter
        already bound changes nothing. */
    void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) override;

    /** Tells the editor of every press that reaches it: presses beside slider and
        label, and right presses on the slider, which passes them on. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Joins a selection group: the group watches presses on this and its
        children, and the selection state follows the group's. */
    void join (SelectionGroup& group);

    std::shared_ptr<SliderWidget> slider;
    std::shared_ptr<TextLabel> label;
    float label_h = 0.3f;
    /** Exactly 1 hides the label. */
    float hide_label = 0.0f;
    juce::String style;
    std::shared_ptr<PluginParam> _param;
    NamedColour text_clr { "slider_normal_text" };
    /** 0.5 or more: the label always takes the slider's bar colour. */
    float ignore_sel = 0.0f;
    /** The bound value's description row id and its key in the registry. */
    juce::String _bound_param_id { ID_INVALID };
    juce::String _bound_object_id { ID_INVALID };

    static constexpr const char* ID_INVALID = "INVALID";

protected:
    /** The style of a keyword, with its own defaults; null for none. */
    virtual std::unique_ptr<ISliderStyle> _make_style (const juce::String& keyword);

private:
    /** Replaces the style when "style" names another one, then tells the style
        that its parameters were updated. */
    void _choose_style();

    /** One layout parameter entry that the current style registered, and the
        member the name pointed at before (null when it was new). */
    template <typename T>
    struct StyleEntry
    {
        juce::String name;
        T* registered;
        T* previous;
    };

    /** Lets the style register its parameters and remembers what it changed. */
    void _add_style_parameters (ISliderStyle& new_style);

    /** Takes the current style's entries out of the maps again, so that none
        points at a released style; a name the style had taken over gets its
        earlier member back. */
    void _forget_style_parameters();

    std::vector<StyleEntry<float>> _style_floats;
    std::vector<StyleEntry<juce::String>> _style_strings;
};
} // namespace ormo
