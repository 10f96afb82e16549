#include "ui/LayoutReader.h"

#include "widgets/ChoiceWidget.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextToggleButton.h"

namespace ormo
{
const std::vector<LayoutReader::BuiltInWidget>& LayoutReader::_built_in_widgets()
{
    // In this order, each row beside its widget class: Label, Slider,
    // NonSelectableSlider, TextButton, ATVSlider, ModSrcValue, TextActionBtn,
    // Choice, TextEditor. Until a row is here its keyword is not built in.
    static const std::vector<BuiltInWidget> rows {
        { "TextButton",
          [] (PluginUi* ui) -> juce::Component*
          {
              auto* button = new TextToggleButton (ui);
              button->update_button_text();
              return button;
          } },
        { "TextActionBtn", [] (PluginUi* ui) -> juce::Component* { return new TextActionButton (ui, "text"); } },
        { "Choice", [] (PluginUi* ui) -> juce::Component* { return new ChoiceWidget (ui); } },
    };
    return rows;
}
} // namespace ormo
