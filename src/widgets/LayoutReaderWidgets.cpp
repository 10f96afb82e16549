#include "ui/layout_reader/LayoutReader.h"

#include "state/IModSrc.h"
#include "widgets/ATVSlider.h"
#include "widgets/ChoiceWidget.h"
#include "widgets/LabeledSlider.h"
#include "widgets/ModSrcValueWidget.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"

namespace ormo
{
const std::vector<LayoutReader::BuiltInWidget>& LayoutReader::_built_in_widgets()
{
    // In this order, each row beside its widget class: Label, Slider,
    // NonSelectableSlider, TextButton, ATVSlider, ModSrcValue, TextActionBtn,
    // Choice, TextEditor.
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
        { "ATVSlider", [] (PluginUi* ui) -> juce::Component* { return new ATVSlider (ui); } },
        { "ModSrcValue", [] (PluginUi* ui) -> juce::Component* { return new ModSrcValueWidget (ui, std::shared_ptr<IModSrc>()); } },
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
