#include "ui/LayoutReader.h"

#include "widgets/ChoiceWidget.h"
#include "widgets/LabeledSlider.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"

namespace ormo
{
const std::vector<LayoutReader::BuiltInWidget>& LayoutReader::_built_in_widgets()
{
    // In this order, each row beside its widget class: Label, Slider,
    // NonSelectableSlider, TextButton, ATVSlider, ModSrcValue, TextActionBtn,
    // Choice, TextEditor. Until a row is here its keyword is not built in.
    static const std::vector<BuiltInWidget> rows {
        { "Label", [] (PluginUi* ui) -> juce::Component* { return new TextLabel (ui, {}); } },
        { "Slider", [] (PluginUi* ui) -> juce::Component* { return new LabeledSlider (ui, true); } },
        { "NonSelectableSlider", [] (PluginUi* ui) -> juce::Component* { return new LabeledSlider (ui, false); } },
        { "TextButton",
          [] (PluginUi* ui) -> juce::Component*
          {
              auto* button = new TextToggleButton (ui);
              button->update_button_text();
              return button;
          } },
        { "TextActionBtn", [] (PluginUi* ui) -> juce::Component* { return new TextActionButton (ui, "text"); } },
        { "Choice", [] (PluginUi* ui) -> juce::Component* { return new ChoiceWidget (ui); } },
        { "TextEditor",
          [] (PluginUi* ui) -> juce::Component*
          {
              auto* label = new TextLabel (ui, {});
              // Edit on a single click, not on a double click; losing the focus keeps the edit.
              label->setEditable (true, false, false);
              return label;
          } },
    };
    return rows;
}
} // namespace ormo
