/*
 * Puts a fresh copy of the registered "MAIN_ADSR" template at the front of any strip tree lacking
 * one, keeping the live strip's selected source unchanged.
 */
#include "kick/VornMainEnvelopeSanitizer.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
bool VornMainEnvelopeSanitizer::has_main_envelope (const juce::ValueTree& strip_tree)
{
    for (const auto& child : strip_tree)
        if (child.hasType (ID::MAIN_ADSR_TYPE_ID))
            return true;
    return false;
}

void VornMainEnvelopeSanitizer::init (ModStripState& strip)
{
    sanitize (strip, strip.get_value_tree());
}

void VornMainEnvelopeSanitizer::sanitize (ModStripState& strip, juce::ValueTree tree)
{
    if (! tree.isValid() || has_main_envelope (tree))
        return;

    const auto info = strip.mod_src_registry->get_info (ID::MAIN_ADSR_TYPE_ID.toString());
    if (! info.default_tree.isValid())
        return;

    // The live strip selects every child added to it; this one is not the user's choice.
    const bool live = tree == strip.get_value_tree();
    // Captured before the insertion, because adding the child replaces it.
    const auto selected = strip._selected_mod_src_uuid.get();

    tree.addChild (VTHelpers::assign_fresh_uuid_recursively (info.default_tree.createCopy()), 0, nullptr);

    if (live)
        strip._selected_mod_src_uuid.set (selected);
}
} // namespace ormo
