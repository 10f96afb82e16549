/*
 * Applies the base length and character limits, then upper-cases what they let through.
 */
#include "widgets/UpperCaseFilter.h"

namespace ormo
{
juce::String UpperCaseFilter::filterNewText (juce::TextEditor& editor, const juce::String& new_text)
{
    return LengthAndCharacterRestriction::filterNewText (editor, new_text).toUpperCase();
}
} // namespace ormo
