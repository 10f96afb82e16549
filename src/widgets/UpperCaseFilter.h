#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** The framework's length and character restriction, with what passes it
    turned into upper case. */
class UpperCaseFilter : public juce::TextEditor::LengthAndCharacterRestriction
{
public:
    using LengthAndCharacterRestriction::LengthAndCharacterRestriction;

    juce::String filterNewText (juce::TextEditor& editor, const juce::String& new_text) override;
};
} // namespace ormo
