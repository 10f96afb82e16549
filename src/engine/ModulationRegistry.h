#pragma once

#include "engine/ModSrcProvider.h"
#include "engine/ObjectIdRepair.h"
#include "foundation/LockWithCounter.h"
#include "state/FloatValue.h"
#include "state/ModulatedValue.h"
#include "state/ParamRegistry.h"
#include "state/TheState.h"

#include <memory>
#include <set>

namespace ormo
{
/** One connection of the routing: a source moving a parameter by a depth. Never changed. */
struct Modulation
{
    juce::String src_uuid;
    juce::String dest_id;
    std::shared_ptr<FloatValue> depth;
};

/** The key of a connection: source uuid and destination id. */
struct ModulationKey
{
    juce::String src_uuid;
    juce::String dest_id;
    bool operator== (const ModulationKey& other) const { return src_uuid == other.src_uuid && dest_id == other.dest_id; }
};

/** Spreads keys over the slots with the golden-ratio combiner of both texts' hashes. */
struct ModulationKeyHash
{
    int generateHash (const ModulationKey& key, int upper_limit) const noexcept;
};

/** The routing part ("MODS"): one MOD entry per connection, one Modulation record per
    distinct (source, destination), and the offset computers built from them.
    Message thread only; the audio thread reads only published computers. */
class ModulationRegistry : public TheState::Part
{
public:
    /** A product-specific check of a routing tree, repairing it in place. */
    class ISanitizer
    {
    public:
        virtual ~ISanitizer() = default;
        virtual void init (ModulationRegistry& routing) = 0;
        virtual void sanitize (ModulationRegistry& routing, juce::ValueTree tree) = 0;
    };

    ModulationRegistry (std::shared_ptr<LockWithCounter> state_lock,
                        juce::UndoManager* undo_manager,
                        std::shared_ptr<ParamRegistry> param_registry,
                        std::shared_ptr<ModSrcProvider> mod_src_provider);

    juce::ValueTree get_value_tree() const override { return tree; }

    /** Checks and repairs a loaded routing: references follow the ids the strip replaced,
        entries aimed at no registered parameter go, entries beyond `max_loaded_entries`
        or holding trees of their own go (logged), malformed or repeated entry ids are
        replaced, depths that are not finite numbers are dropped; then the sanitizers run. */
    bool sanitize (juce::ValueTree loaded) override;

    void state_change_child_added (juce::ValueTree& parent, juce::ValueTree& child) override;
    void state_change_child_removed (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    void add_sanitizer (std::shared_ptr<ISanitizer> sanitizer);

    /** Runs every sanitizer's init on the live routing under the state lock. */
    void init_sanitizers();

    /** The (source, depth) pairs aimed at the destination, with the sources live now. */
    std::shared_ptr<ModValueOffsetComputer> create_mod_value_offset_computer (const juce::String& dest_id) const;

    Signal<juce::String, juce::String> _on_modulation_added { "ModulationRegistry::_on_modulation_added" };
    Signal<juce::String, juce::String> _on_modulation_removed { "ModulationRegistry::_on_modulation_removed" };
    juce::Array<std::shared_ptr<ISanitizer>> sanitizers;
    juce::ValueTree tree;
    juce::HashMap<ModulationKey, std::shared_ptr<Modulation>, ModulationKeyHash> modulations { 101 };
    juce::UndoManager* undo_manager;
    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<LockWithCounter> state_lock;
    std::shared_ptr<ModSrcProvider> mod_src_provider;

    /** The ids the strip replaced in the state being loaded; the strip's check fills it
        and this part's check uses it up. */
    ObjectIdRepair id_repair;

    /** Entries a loaded routing keeps; the product sets four times the routes it writes. */
    int max_loaded_entries = 64;

private:
    static ModulationKey _key_of (const juce::ValueTree& entry);
};

/** Rebuilds a parameter's offset computer whenever a connection to it comes or goes. */
class ModulationUpdater : public Receiver,
                          private Logging
{
public:
    ModulationUpdater (int instance, std::shared_ptr<ParamRegistry> param_registry, std::shared_ptr<ModulationRegistry> modulation_registry);
    ~ModulationUpdater() override;

    void on_modulation_changed (juce::String src_uuid, juce::String dest_id);
    void on_modulation_removed (juce::String src_uuid, juce::String dest_id);

    /** Until the matching end_batch, the destinations whose connections changed are only
        noted; end_batch rebuilds each of them once, with the sources live then. Nests. */
    void begin_batch();
    void end_batch();

    std::shared_ptr<ParamRegistry> param_registry;
    std::shared_ptr<ModulationRegistry> modulation_registry;

private:
    void _rebuild (const juce::String& dest_id);
    void _rebuild_or_note (const juce::String& dest_id);

    std::set<juce::String> _due;
    int _batch_depth = 0;
};
} // namespace ormo
