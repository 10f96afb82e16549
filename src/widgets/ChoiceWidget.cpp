/*
 * Shows a choice parameter as the text of its current choice over a row of dots, one per choice,
 * or as a two-state switch whose text colour follows the value. sync_to binds a parameter through
 * a FloatValueSyncer, and value changes arrive asynchronously to trigger a repaint. A left click
 * steps to the next choice, wrapping round, and a right click opens a menu of all choices. Both
 * write through the syncer as one complete gesture and then emit on_change.
 */
#include "widgets/ChoiceWidget.h"

#include "state/FloatValueSyncer.h"
#include "state/ParamRegistry.h"
#include "ui/plugin_ui/PluginUi.h"
#include "widgets/StateColours.h"

namespace ormo
{
ChoiceWidget::ChoiceWidget (PluginUi* ui)
    : Layoutable (ui, *this, SizeHints {}),
      Syncable (this)
{
    _named_strings.add ("dot_on_clr", dot_on_clr.get_name_ptr());
    _named_strings.add ("dot_off_clr", dot_off_clr.get_name_ptr());
    _named_strings.add ("text_clr", text_clr.get_name_ptr());
    _named_strings.add ("text_off_clr", text_off_clr.get_name_ptr());
    _named_floats.add ("text_h", &text_h);
    _named_floats.add ("dot_area_h", &dot_area_h);
    _named_floats.add ("dot_size", &dot_size);
    // Read as flags: values above 0.5 count as on.
    _named_floats.add ("zero_is_off", &zero_is_off);
    _named_floats.add ("as_switch", &as_switch);
    _observer._on_mouse_down.connect (this, &ChoiceWidget::on_click);
}

ChoiceWidget::~ChoiceWidget()
{
    unlink_from_all();
}

void ChoiceWidget::sync_to (std::shared_ptr<PluginParam> param_, OrmoUndoManager* undo_manager)
{
    jassert (param_ != nullptr);
    syncer.reset();
    // A null parameter is only caught by the assertion above.
    param = std::move (param_);
    syncer = std::make_shared<FloatValueSyncer> (param->float_value, undo_manager);
    syncer->_on_float_value_changed.connect_async (this, &ChoiceWidget::on_value_changed);
    repaint();
}

juce::StringArray ChoiceWidget::get_choices() const
{
    return param != nullptr ? param->description.choices : juce::StringArray();
}

bool ChoiceWidget::is_switch() const
{
    // Drawn as a switch only with exactly two choices; with any other count the flag is ignored
    // and dots are drawn.
    return as_switch > 0.5f && param != nullptr && get_choices().size() == 2;
}

void ChoiceWidget::on_value_changed (float)
{
    repaint();
}

void ChoiceWidget::on_click()
{
    // Without choices there is nothing to step to and nothing to offer.
    const int n = get_choices().size();
    if (param == nullptr || n == 0)
        return;

    if (juce::ModifierKeys::currentModifiers.isRightButtonDown())
    {
        _show_menu();
        return;
    }

    const auto v = param->float_value->get_ranged_value();
    // The ranged value is truncated to an index and wrapped: with 3 choices, 2 steps to (2 + 1) %
    // 3 = 0.
    _choose (((int) v + 1) % n);
}

void ChoiceWidget::_choose (int index)
{
    // Reached only with a parameter set, and sync_to creates the syncer together with it.
    syncer->set_ranged_value_as_complete_gesture ((float) index);
    on_change.emit();
}

void ChoiceWidget::_show_menu()
{
    juce::PopupMenu menu;
    const auto choices = get_choices();
    for (int i = 0; i < choices.size(); ++i)
        menu.addItem (i + 1, choices[i]);

    // A 900 px editor gives 30 px items; without an editor the height is 0.
    const int item_height = _plugin_ui != nullptr ? _plugin_ui->getHeight() / 30 : 0;
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withDeletionCheck (*this)
                             .withStandardItemHeight (item_height);

    // The menu is asynchronous, so the callback checks that the widget still exists before
    // choosing.
    juce::Component::SafePointer<ChoiceWidget> alive (this);
    menu.showMenuAsync (options,
                        [alive] (int result) {
                            if (alive != nullptr && result > 0)
                                alive->_choose (result - 1);
                        });
}

void ChoiceWidget::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool as_a_switch = is_switch();
    const auto choices = get_choices();
    const int n = choices.size();

    // The text takes the top (1 - dot_area_h) of the height and the dots the rest. With a height
    // of 40 and dot_area_h 0.25, the text gets 30 px and the dot row 10 px from y 30; a switch
    // gives the text the full height.
    const float share = as_a_switch ? 0.0f : dot_area_h;
    const float th = juce::jmax (h - share * h, 0.0f);
    const float y0 = (1.0f - share) * h;
    const float dh = juce::jmax (share * h, 0.0f);

    if (as_a_switch)
        g.setColour (param->float_value->get_value_01() > 0.5f ? text_clr.get_colour() : text_off_clr.get_colour());
    else
        g.setColour (text_clr.get_colour());

    juce::String shown ("???");
    int current = -1;
    if (param != nullptr)
    {
        current = (int) param->float_value->get_ranged_value();
        shown = juce::isPositiveAndBelow (current, n) ? choices[current] : juce::String();
    }

    g.setFont (text_font (text_h, th));
    g.drawFittedText (shown, 0, 0, getWidth(), (int) th, juce::Justification::centred, 10);

    if (! as_a_switch && param != nullptr && n > 0)
    {
        // The dots sit centred, each in a square cell dh wide: a width of 100 with 3 cells of 10
        // starts at x0 35, and dot_size sets the dot's share of its cell.
        const float x0 = (w - (float) n * dh) / 2.0f;
        const float d = dot_size * dh;
        for (int i = 0; i < n; ++i)
        {
            g.setColour (i == current ? dot_on_clr.get_colour() : dot_off_clr.get_colour());
            g.fillEllipse (x0 + (float) i * dh + (dh - d) / 2.0f, y0 + (dh - d) / 2.0f, d, d);
        }
    }

    paint_borders (g, this);
}
} // namespace ormo
