#include "ui/layouts/TabbedLayout.h"

namespace ormo
{
TabbedLayout::TabbedLayout (PluginUi* ui)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      Layoutable (ui, *this, SizeHints {})
{
    setOutline (0);
}

TabbedLayout::~TabbedLayout()
{
    unlink_from_all();
}

void TabbedLayout::add_child (juce::Component& child, bool)
{
    Layoutable::add_child (child, false);
    addChildComponent (child);
    // The tab bar takes no tab without a name, while the page list would take the
    // page: the two would no longer match.
    const auto name = child.getName().isNotEmpty() ? child.getName() : juce::String (" ");
    addTab (name, juce::Colour (0x00000000), &child, false);
}

void TabbedLayout::resized()
{
    for (int i = 0; i < getNumTabs(); ++i)
        if (getTabBackgroundColour (i) != juce::Colour (0x00000000))
            setTabBackgroundColour (i, juce::Colour (0x00000000));
    setTabBarDepth (0);
    juce::TabbedComponent::resized();
}

void TabbedLayout::currentTabChanged (int index, const juce::String& name)
{
    BailoutChecker checker;
    if (checker.emit (_on_tab_change, index, name) == BailoutState::bailed_out)
        return;
    _tab_name.set (name);
}

juce::TabBarButton* TabbedLayout::createTabButton (const juce::String& name, int)
{
    return new InvisibleTabBarButton (name, getTabbedButtonBar());
}
} // namespace ormo
