/*
 * A vertical layout holding a SliderWidget above a TextLabel. The constructor exposes the
 * children's fields under layout parameter names, so the layout description configures both
 * through this object. When the parameters update, the "style" name chooses an ISliderStyle. The
 * style may register more named parameters; snapshot, collect_changes and restore record exactly
 * which entries it added or replaced, so that the next style change undoes them. resized splits
 * the height between label and slider, a change of selection recolours the label, and sync_to
 * binds the slider and names the label.
 */
#include "widgets/LabeledSlider.h"

#include "state/ParamRegistry.h"
#include "ui/plugin_ui/PluginUi.h"

#include <map>

namespace ormo
{
namespace
{
template <typename T>
std::map<juce::String, T*> snapshot (const NamedValues<T>& values)
{
    // A name-to-member copy of the map, taken so that later additions can be told apart.
    std::map<juce::String, T*> entries;
    values.for_each ([&] (const juce::String& name, T* member) { entries[name] = member; });
    return entries;
}

/** Entries that are new or point elsewhere since the snapshot. */
template <typename Entry, typename T>
void collect_changes (const std::map<juce::String, T*>& before, const NamedValues<T>& values, std::vector<Entry>& out)
{
    values.for_each (
        [&] (const juce::String& name, T* member)
        {
            const auto old = before.find (name);
            T* previous = old == before.end() ? nullptr : old->second;
            // A pointer that differs from the snapshot means the style registered or took over the
            // name; previous stays null for a new name.
            if (previous != member)
                out.push_back ({ name, member, previous });
        });
}

template <typename Entry, typename T>
void restore (std::vector<Entry>& entries, NamedValues<T>& values)
{
    for (const auto& e : entries)
    {
        // Left alone when something else registered the name since.
        if (values.find (e.name) != e.registered)
            continue;
        // A name the style took over points at its earlier member again; a name the style added is
        // removed.
        if (e.previous != nullptr)
            values.add (e.name, e.previous);
        else
            values.remove (e.name);
    }
    // Cleared so that a second forget undoes nothing twice.
    entries.clear();
}
} // namespace

LabeledSlider::LabeledSlider (PluginUi* ui, bool selectable)
    : SelectableLayout<V_Layout> (ui, SizeHints {}), Syncable (this),
      slider (std::make_shared<SliderWidget> (ui)), label (std::make_shared<TextLabel> (ui, juce::String()))
{
    _selection_mark_clr.set_name ("slider_sel_indicator");
    add_child (*slider, true);
    add_child (*label, true);

    _named_floats.add ("hide_label", &hide_label);
    _named_floats.add ("label_h", &label_h);
    // These entries point into the children's members, which the shared_ptr members keep alive as
    // long as this object.
    _named_floats.add ("text_h", &label->text_h);
    _named_strings.add ("text_clr", text_clr.get_name_ptr());
    // The four bar margins write straight into the slider's size hints S, V, T and B.
    _named_floats.add ("bar_margin_w", &slider->_size_hints.S);
    _named_floats.add ("bar_margin_h", &slider->_size_hints.V);
    _named_floats.add ("bar_margin_t", &slider->_size_hints.T);
    _named_floats.add ("bar_margin_b", &slider->_size_hints.B);
    _named_strings.add ("name", &label->text);
    _named_strings.add ("style", &style);
    _named_strings.add ("grab_clr", slider->grab_clr.get_name_ptr());
    _named_strings.add ("slider_back_clr", slider->slider_back_clr.get_name_ptr());
    _named_strings.add ("bar_clr", slider->bar_clr.get_name_ptr());
    _named_strings.add ("selected_clr", slider->selected_clr.get_name_ptr());
    _named_strings.add ("selected_txt_clr", slider->selected_txt_clr.get_name_ptr());
    _named_floats.add ("grab_size", &slider->grab_size);
    _named_floats.add ("with_frame", &slider->with_frame);
    _named_floats.add ("h_just", &label->h_just);
    _named_floats.add ("v_just", &label->v_just);
    _named_floats.add ("ignore_sel", &ignore_sel);

    // Without a PluginUi, even a selectable slider joins no group.
    if (selectable && ui != nullptr)
        join (*ui->_selection_groups.get_or_create ("slider"));
}

LabeledSlider::~LabeledSlider()
{
    unlink_from_all();
    _param.reset();
}

void LabeledSlider::join (SelectionGroup& group)
{
    group.attach (this);
    // Shares the group's selected slot, so the selection state follows the group's.
    _the_selected.share_with (group._the_selected);
    _connect();
}

std::unique_ptr<ISliderStyle> LabeledSlider::_make_style (const juce::String& keyword)
{
    return ISliderStyle::create (keyword);
}

void LabeledSlider::updated_named_params()
{
    _choose_style();
    slider->set_tooltip (get_tooltip());
    label->set_tooltip (get_tooltip());
}

void LabeledSlider::_choose_style()
{
    // An empty style keeps the current one, and the same style name replaces nothing; either way
    // the style is still notified below.
    const bool same = slider->_style != nullptr && slider->_style->get_style_name() == style;
    if (style.isNotEmpty() && ! same)
    {
        // Runs before the old style is replaced on the next lines, so no map entry is left
        // pointing into it.
        _forget_style_parameters();
        // Null for an unknown keyword: the slider is then left without a style and no style
        // parameters are added.
        std::shared_ptr<ISliderStyle> made = _make_style (style);
        slider->_style = made;
        if (made != nullptr)
        {
            made->set_slider_attributes (*slider);
            _add_style_parameters (*made);
        }
        slider->repaint();
    }
    if (slider->_style != nullptr)
        slider->_style->named_paremters_have_been_updated();
}

void LabeledSlider::_add_style_parameters (ISliderStyle& new_style)
{
    // Taken before add_named_parameters, so the comparison afterwards finds only the style's own
    // entries.
    const auto floats = snapshot (_named_floats);
    const auto strings = snapshot (_named_strings);
    new_style.add_named_parameters (*this);
    collect_changes (floats, _named_floats, _style_floats);
    collect_changes (strings, _named_strings, _style_strings);
}

void LabeledSlider::_forget_style_parameters()
{
    restore (_style_floats, _named_floats);
    restore (_style_strings, _named_strings);
}

void LabeledSlider::resized()
{
    // With ignore_sel below 0.5 the label takes text_clr here; otherwise it takes the bar colour.
    label->text_clr = ignore_sel < 0.5f ? text_clr : slider->bar_clr;

    auto& label_hints = label->_size_hints;
    auto& slider_hints = slider->_size_hints;
    // Only exactly 1 hides the label; a value such as 0.9 still shows it.
    if (hide_label == 1.0f)
    {
        label_hints.W = 0.0f;
        label_hints.H = 0.0f;
        label->setVisible (false);
        slider_hints.W = 1.0f;
        slider_hints.H = 1.0f;
    }
    else
    {
        // E.g. label_h 0.3 gives the label 30 percent of the height and the slider 70 percent.
        label_hints.H = label_h;
        slider_hints.H = 1.0f - label_h;
        label->setVisible (true);
    }

    V_Layout::resized();

    // Read after the slider (and with it its style) took its new size; the label
    // follows at its next layout.
    const bool tall = slider->_style != nullptr && slider->_style->taller_than_wide;
    if (style == "bar")
        label->h_just = tall ? 0.0f : -1.0f;
    // A tall style sets the label's S hint to 0; otherwise it copies the slider's bar margin.
    label_hints.S = tall ? 0.0f : slider_hints.S;
}

void LabeledSlider::selection_state_has_changed (bool selected)
{
    slider->_selected = selected;
    // Below 0.5, a selected slider's label takes selected_txt_clr and an unselected one takes
    // text_clr; otherwise it always takes bar_clr.
    auto& source = ignore_sel < 0.5f ? (selected ? slider->selected_txt_clr : text_clr) : slider->bar_clr;
    if (label->text_clr.get_name() != source.get_name())
        label->text_clr = source;
    repaint();
}

void LabeledSlider::sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager)
{
    // Rebinding to the same parameter or to null changes nothing, so sync_to never unbinds.
    if (param == _param || param == nullptr)
        return;

    slider->sync_to (param, undo_manager);
    _param = param;
    _bound_param_id = _param->float_value->type_id;
    _bound_object_id = _param->float_value->registry_key;
    // The display name is looked up in the description table by the parameter's type id.
    label->set_text (ParamDescription::get_all_param_descriptions()[_bound_param_id].display_name);
    // An empty description tooltip leaves the tooltip already set in place.
    if (_param->description.tooltip.isNotEmpty())
        set_tooltip (_param->description.tooltip);
}

void LabeledSlider::mouseDown (const juce::MouseEvent& e)
{
    // Without a PluginUi the press is dropped.
    if (_plugin_ui != nullptr)
        _plugin_ui->slider_clicked (this, e);
}
} // namespace ormo
