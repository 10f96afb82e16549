#pragma once

#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "ui/ComponentObserver.h"
#include "ui/DesaturateEffect.h"
#include "ui/NamedColour.h"
#include "ui/NamedValues.h"
#include "ui/SizeHints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ormo
{
class PluginUi;

/** The second base of every editor element (layouts and widgets), next to its
    juce::Component: size hints, the layout parameters set by name, the frame and
    tooltip settings, the id the component kit knows it by, the rule that places
    it into the space a layout offers, and its observer's signals.

    Construct the juce::Component base first, then this with a reference to it.
    Message thread only. */
class Layoutable : public virtual Receiver
{
public:
    Layoutable (PluginUi* ui, juce::Component& self, const SizeHints& hints);
    ~Layoutable() override;

    /** Called by the layout reader after it stored one line's parameters. */
    virtual void updated_named_params() {}

    /** Debug text: the class's mangled pointer name and "$" + _id. */
    virtual juce::String _to_string();

    /** Adopts a child element: takes it from its old parent and, when attach is
        set, appends it to this component. A first adoption makes the child
        visible, a later one keeps its visibility. */
    virtual void add_child (juce::Component& child, bool attach);

    /** Lays out this element, then each child element, in child order. */
    virtual void update_layout();

    /** False for widgets whose drag must not drag their parent. */
    virtual bool is_dragable() const { return true; }

    virtual void set_tooltip (juce::String tooltip) { _tooltip = std::move (tooltip); }
    virtual juce::String get_tooltip() { return _tooltip; }

    /** Starts dragging something out of the element; nothing here. */
    virtual void start_drag() {}

    /** Places any component into the rectangle a layout offers it: a Layoutable
        inside its margins (fractions of the whole offered size, truncated, never
        negative), any other component unchanged. */
    static void set_bounds (juce::Component& c, juce::Rectangle<int> offered);

    /** Draws the debug outlines and the frame named by frame_type. Each element's
        paint calls it with itself (layouts after their background, widgets last). */
    template <typename T>
    void paint_borders (juce::Graphics& g, T* component)
    {
        jassert (component != nullptr && static_cast<juce::Component*> (component) == &_self);
        _paint_borders (g, *component);
    }

    /** Whether this element or a Layoutable ancestor (up to the first parent
        that is not one) is greyed out. */
    bool is_greyed_out() const;

    /** Switched by the layout description's debug keywords, for every element. */
    static bool _debug_draw_outer_borders;
    static bool _debug_draw_inner_borders;

private:
    juce::Component& _self;

public:
    juce::String _parent_id;
    juce::String _id;
    SizeHints _size_hints;
    PluginUi* const _plugin_ui;
    ComponentObserver _observer;
    NamedValues<float> _named_floats;
    NamedValues<juce::String> _named_strings;
    bool _was_added = false;
    Signal<> _on_dtor { "Layoutable::_on_dtor" };

protected:
    juce::String _tooltip;
    juce::String _frame_type;
    NamedColour _frame_clr { "shade4" };
    float _header_h = 0.0f;
    float _header_alpha = 0.5f;
    float _with_header = 0.0f;
    NamedColour _frame_back_clr { "invisible" };
    NamedColour _disabled_header_clr { "block_disabled_frame_clr" };
    float _frame_thick = 1.0f;
    float _round_corners = 1.0f;

public:
    std::shared_ptr<DesaturateEffect> _desaturate_effect = std::make_shared<DesaturateEffect>();
    bool _greyed_out = false;

protected:
    float _gray_out_alpha = 0.6f;

private:
    void _paint_borders (juce::Graphics& g, juce::Component& component);
};
} // namespace ormo
