/*
 * Two sanitizers keep one curve source and one full-depth route for every curve in the map. The
 * strip sanitizer appends a fresh copy of the registered "VORN_CURVE" template for each curve
 * whose target id has no source yet. The routing sanitizer then looks each curve's source up in
 * the live strip tree, not in the tree it is given, and uses that source's uuid to find or add the
 * route. The strip must therefore be sanitized first: a source the strip has not gained yet cannot
 * be routed.
 */
#include "kick/VornCurveSanitizers.h"

#include "state/ID.h"
#include "state/VTHelpers.h"

namespace ormo
{
namespace
{
    /** The first child whose "CURVE_TARGET" is the id; invalid when there is none. */
    juce::ValueTree find_curve_source (const juce::ValueTree& strip_tree, const juce::String& param_id)
    {
        // Only direct children are searched, and the first match wins, so any later duplicate
        // source for the same id is never routed.
        for (const auto& child : strip_tree)
            if (child.getProperty (ID::VORN_CURVE_TARGET_ID).toString() == param_id)
                return child;
        return {};
    }
} // namespace

VornCurveSanitizer::VornCurveSanitizer (const VornCurveMap* curve_map) : curves (curve_map)
{
}

void VornCurveSanitizer::init (ModStripState& strip)
{
    sanitize (strip, strip.get_value_tree());
}

void VornCurveSanitizer::sanitize (ModStripState& strip, juce::ValueTree tree)
{
    if (curves == nullptr || ! tree.isValid())
        return;

    for (VornCurveMap::Iterator it (*curves); it.next();)
    {
        const auto param_id = it.getKey();
        if (find_curve_source (tree, param_id).isValid())
            continue;

        // The template lookup sits inside the loop, so an unregistered type leaves every curve
        // without a source and the tree unchanged.
        const auto info = strip.mod_src_registry->get_info (ID::VORN_CURVE_TYPE_ID.toString());
        if (! info.default_tree.isValid())
            continue;

        // Fresh ids give every appended source its own uuid, which the routing sanitizer later
        // reads back to match routes.
        auto source = VTHelpers::assign_fresh_uuid_recursively (info.default_tree.createCopy());
        source.setProperty (ID::VORN_CURVE_TARGET_ID, param_id, nullptr);
        tree.appendChild (source, nullptr);
    }
}

VornCurveModSanitizer::VornCurveModSanitizer (const VornCurveMap* curve_map, std::weak_ptr<ModStripState> strip)
    : curves (curve_map),
      mod_strip (std::move (strip))
{
}

void VornCurveModSanitizer::init (ModulationRegistry& routing)
{
    sanitize (routing, routing.get_value_tree());
}

void VornCurveModSanitizer::sanitize (ModulationRegistry&, juce::ValueTree tree)
{
    const auto strip = mod_strip.lock();
    if (strip == nullptr || curves == nullptr || ! tree.isValid())
        return;

    const auto strip_tree = strip->get_value_tree();
    for (VornCurveMap::Iterator it (*curves); it.next();)
    {
        const auto param_id = it.getKey();
        // The source is looked up in the strip's own tree, so this runs correctly only after the
        // strip sanitizer has appended its sources.
        const auto source_uuid = VTHelpers::get_object_id_as_string (find_curve_source (strip_tree, param_id));

        bool found = false;
        for (auto entry : tree)
        {
            if (entry.getProperty (ID::MOD_SRC_OBJECT_ID).toString() == source_uuid
                && entry.getProperty (ID::MOD_DEST_OBJECT_ID).toString() == param_id)
            {
                // An existing route is forced back to depth 1.0, overwriting any depth a patch
                // set; its type property is left untouched.
                entry.setProperty (ID::VALUE, 1.0, nullptr);
                found = true;
                break;
            }
        }
        if (found)
            continue;

        auto entry = VTHelpers::make_unique_value_tree (ID::MODULATION_TYPE_ID);
        entry.setProperty (ID::MOD_SRC_OBJECT_ID, source_uuid, nullptr);
        entry.setProperty (ID::MOD_DEST_OBJECT_ID, param_id, nullptr);
        entry.setProperty (ID::PARAM_TYPE_ID, depth_type, nullptr);
        entry.setProperty (ID::VALUE, 1.0, nullptr);
        tree.appendChild (entry, nullptr);
    }
}
} // namespace ormo
