#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace ormo
{
class Layoutable;
class OrmoUndoManager;
class PluginParam;

/** A widget that shows and edits one parameter. Its id comes from the layout
    parameter sync_to; the binding pass resolves the id and calls sync_to. */
class Syncable
{
public:
    /** Registers the text parameter "sync_to" on the element. */
    explicit Syncable (Layoutable* layoutable);

    /** Binds the widget to the parameter; may be called again. */
    virtual void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) = 0;

    virtual ~Syncable() = default;

    juce::String _sync_to;
};
} // namespace ormo
