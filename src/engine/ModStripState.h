#pragma once

#include "engine/ModSrcRegistry.h"
#include "foundation/LockWithCounter.h"
#include "foundation/Property.h"
#include "state/TheState.h"

#include <memory>

namespace ormo
{
class ModulationRegistry;

/** The state part listing the modulation sources of an instance, one child per
    source: it turns changes of that list into signals, keeps the selected source,
    and checks and repairs a loaded strip before it is copied in. Message thread only. */
class ModStripState : public TheState::Part,
                      public Receiver
{
public:
    /** A product-specific check of a strip tree, repairing it in place. */
    class ISanitizer
    {
    public:
        virtual ~ISanitizer() = default;
        virtual void init (ModStripState& strip) = 0;
        virtual void sanitize (ModStripState& strip, juce::ValueTree tree) = 0;
    };

    inline static const juce::String NO_SRC { "NOSRC" };

    ModStripState (std::shared_ptr<LockWithCounter> state_lock,
                   juce::UndoManager* undo_manager,
                   std::shared_ptr<ModSrcRegistry> mod_src_registry,
                   std::shared_ptr<ModulationRegistry> modulation_registry);
    ~ModStripState() override;

    juce::ValueTree get_value_tree() const override { return tree; }
    bool sanitize (juce::ValueTree loaded) override;

    void state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void state_change_child_reordered (juce::ValueTree& parent, int old_index, int new_index) override;

    void add_sanitizer (std::shared_ptr<ISanitizer> sanitizer);

    /** Runs every sanitizer's init on the live strip under the state lock. */
    void init_sanitizers();

    const juce::Identifier type { "mod_strip" };
    juce::ValueTree tree;
    juce::UndoManager* undo_manager;
    Signal<juce::ValueTree&, int> _on_fx_removed { "ModStripState::_on_fx_removed" };
    Signal<juce::ValueTree&, int> _on_fx_inserted { "ModStripState::_on_fx_inserted" };
    Signal<int, int> _on_order_changed { "ModStripState::_on_order_changed" };
    std::shared_ptr<LockWithCounter> state_lock;
    SharedProperty<juce::String> _selected_mod_src_uuid { "ModStripState::_selected_mod_src_uuid", NO_SRC };
    std::shared_ptr<ModSrcRegistry> mod_src_registry;
    std::shared_ptr<ModulationRegistry> modulation_registry;
    juce::Array<std::shared_ptr<ISanitizer>> sanitizers;

    /** Lines a load writes one by one for removed sources; the rest are summed up in one. */
    static constexpr int max_logged_removals = 16;

private:
    void _remove_unknown_sources (juce::ValueTree loaded) const;
    void _remove_surplus_sources (juce::ValueTree loaded) const;
    void _repair_ids (juce::ValueTree loaded) const;
    void _reconcile_params (juce::ValueTree source) const;
};
} // namespace ormo
