#include "widgets/ToolTipWidget.h"

#include "ui/HostForeground.h"
#include "ui/SettingKeys.h"

namespace ormo
{
ToolTipWidget::ToolTipWidget (PluginUi* ui, juce::PropertySet* settings_)
    : TextLabel (ui, {}),
      settings (settings_)
{
    startTimer (timer_interval_ms);
}

ToolTipWidget::~ToolTipWidget()
{
    stopTimer();
}

void ToolTipWidget::timerCallback()
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    if (under == nullptr)
    {
        set_text ({});
        return;
    }
    // Over another window, the last tooltip stays.
    if (under->getTopLevelComponent() != getTopLevelComponent())
        return;
    if (! is_host_foreground())
        return;
    // While a button is held (a drag) the tooltip of where it started stays.
    const auto mods = juce::ModifierKeys::currentModifiers;
    if (mods.isLeftButtonDown() || mods.isRightButtonDown() || mods.isMiddleButtonDown())
        return;
    // Only the element itself counts, not its parents.
    auto* element = dynamic_cast<Layoutable*> (under);
    if (element == nullptr)
    {
        set_text ({});
        return;
    }
    if (under->isCurrentlyBlockedByAnotherModalComponent())
        return;
    set_text (element->get_tooltip());
}

bool ToolTipWidget::is_text_shown() const
{
    const auto shown = getText();
    // The tooltips switch's own help mentions TOOLTIPS and shows even while they are off.
    return (shown.isNotEmpty() && settings != nullptr && settings->getBoolValue (ID::SHOW_TOOLTIPS, true))
           || shown.toUpperCase().contains ("TOOLTIPS");
}

void ToolTipWidget::paint (juce::Graphics& g)
{
    if (is_text_shown())
        TextLabel::paint (g);
}
} // namespace ormo
