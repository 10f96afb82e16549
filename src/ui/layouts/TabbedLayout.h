#pragma once

#include "foundation/Property.h"
#include "ui/Layoutable.h"

namespace ormo
{
/** A tab button that draws nothing: the tab bar of a TabbedLayout is never seen. */
class InvisibleTabBarButton : public juce::TabBarButton
{
public:
    using juce::TabBarButton::TabBarButton;

    void paintButton (juce::Graphics&, bool, bool) override {}
};

/** Shows one of its children at a time, each the page of a tab named after the
    child's component name (its id in the component kit); the tab bar is hidden
    and the page fills the whole layout (keyword TL). */
class TabbedLayout : public juce::TabbedComponent, public Layoutable
{
public:
    explicit TabbedLayout (PluginUi* ui);
    ~TabbedLayout() override;

    /** Makes the child a new last tab; attach is not used (the tab shows it). */
    void add_child (juce::Component& child, bool attach) override;

    void resized() override;
    void currentTabChanged (int index, const juce::String& name) override;
    juce::TabBarButton* createTabButton (const juce::String& name, int index) override;

    Signal<int, juce::String> _on_tab_change { "TabbedLayout::_on_tab_change" };
    SharedProperty<juce::String> _tab_name { "TabbedLayout::_tab_name", {} };
};
} // namespace ormo
