#pragma once

#include "foundation/Signal.h"
#include "ui/Layoutable.h"
#include "ui/NamedColour.h"
#include "ui/Syncable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class FloatValueSyncer;

/** Shows and sets a choice parameter (keyword Choice): the current choice's text
    above a row of dots with the current one lit. A press steps to the next choice
    (after the last comes the first), a right press opens a menu of all choices;
    each change is one undoable gesture. With as_switch and exactly two choices it
    shows the text alone in text_clr or text_off_clr. Unbound it shows "???" and
    ignores presses; bound to a parameter without choices it shows nothing and
    ignores presses too. Message thread only. */
class ChoiceWidget : public juce::Component,
                     public Layoutable,
                     public Syncable
{
public:
    explicit ChoiceWidget (PluginUi* ui);
    ~ChoiceWidget() override;

    void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) override;

    /** The slot of every press of the element. */
    void on_click();

    /** The slot of every change of the parameter (message thread). */
    void on_value_changed (float value);

    void paint (juce::Graphics& g) override;

    /** The bound parameter's choice texts (none while unbound). */
    juce::StringArray get_choices() const;

    /** Bound with two choices and as_switch set. */
    bool is_switch() const;

    NamedColour dot_on_clr { "dot_on_clr" };
    NamedColour dot_off_clr { "dot_off_clr" };
    NamedColour text_clr { "text_normal" };
    NamedColour text_off_clr { "text_off" };
    float text_h = 1.0f;
    float dot_area_h = 0.2f;
    float dot_size = 0.5f;
    float zero_is_off = 0.0f;
    float as_switch = 0.0f;
    std::shared_ptr<PluginParam> param;
    std::shared_ptr<FloatValueSyncer> syncer;

    Signal<> on_change;

private:
    void _show_menu();
    void _choose (int index);

    JUCE_DECLARE_NON_COPYABLE (ChoiceWidget)
};
} // namespace ormo
