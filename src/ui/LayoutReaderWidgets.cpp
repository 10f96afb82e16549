#include "ui/LayoutReader.h"

namespace ormo
{
const std::vector<LayoutReader::BuiltInWidget>& LayoutReader::_built_in_widgets()
{
    // In this order, each row beside its widget class: Label, Slider,
    // NonSelectableSlider, TextButton, ATVSlider, ModSrcValue, TextActionBtn,
    // Choice, TextEditor. Until a row is here its keyword is not built in.
    static const std::vector<BuiltInWidget> rows;
    return rows;
}
} // namespace ormo
