#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace ormo
{
class ParamRegistry;
class UiKit;

/** The binding pass of a component kit. */
struct UixHelper
{
    /** Binds every Syncable widget of the kit with a sync_to id to the parameter of
        that id, then emits the kit's _on_synced. A "$" in an id stands for the tree's
        MOD_SRC_INDEX, first two digits wide ("03"), else as it is ("3"). An id that
        names no parameter leaves its widget as it was. */
    static void sync_to_state (UiKit& kit, juce::ValueTree state, ParamRegistry& registry);
};
} // namespace ormo
