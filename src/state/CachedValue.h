#pragma once

#include "state/OrmoUndoManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace ormo
{
/** An atomic float copy of one tree property, so that other threads read the
    value without touching the tree. The copy follows every change of the
    property, including undo steps and loads. Tree writes: message thread. */
class CachedValue : public juce::ValueTree::Listener
{
public:
    CachedValue (juce::ValueTree tree, juce::Identifier property, OrmoUndoManager* undo_manager);
    ~CachedValue() override;

    CachedValue (const CachedValue&) = delete;
    CachedValue& operator= (const CachedValue&) = delete;

    /** The copy; audio thread safe (one atomic load). */
    float get() const noexcept { return _value.load(); }

    /** Changes the copy only. */
    void store (float v) noexcept { _value.store (v); }

    /** Sets copy and property without undo; nothing happens when the copy already holds v.
        An invalid tree changes only the copy. */
    void set_value_wo_um (float v);

    /** Sets copy and property through the undo manager. */
    void set_value_with_um (float v);

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override;

    juce::ValueTree tree;
    const juce::Identifier property;
    OrmoUndoManager* const undo_manager;

private:
    std::atomic<float> _value { 0.0f };
};
} // namespace ormo
