#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <set>

namespace ormo
{
/** Gives a loaded modulation tree a fresh object_id when its own is not one (32
    lower-case hexadecimal digits) or is already taken, and tells which references
    to a replaced id may follow it.

    The first tree that claims a well-formed id keeps it, and references keep meaning
    it; a later source, parameter or routing entry with that id gets a fresh one. A malformed id that only one tree holds is replaced, and references to
    it follow; one that several trees hold is ambiguous, and references to it are left
    alone (they then find nothing). A parameter key that is already registered (a host
    parameter id such as "master_gain") keeps meaning that parameter. Message thread. */
class ObjectIdRepair
{
public:
    enum class Kind
    {
        source,
        param,
        entry
    };

    /** Starts the check of one loaded state; `registered_keys` are the parameter keys in use. */
    void start (std::set<juce::String> registered_keys);

    /** Forgets everything: references then never follow. */
    void clear();

    /** Claims the tree's object_id, or gives it a fresh one. Returns whether it changed. */
    bool repair (juce::ValueTree tree, Kind kind);

    /** The id a reference to `id` of that kind now means: the replacement when it may
        follow, else `id` itself. */
    juce::String follow (const juce::String& id, Kind kind) const;

private:
    /** References of one kind: malformed ids met so far and the replacements they follow. */
    struct References
    {
        std::set<juce::String> malformed_seen;
        std::map<juce::String, juce::String> followed;
    };

    References& _references (Kind kind) noexcept { return _by_kind[(size_t) kind]; }
    const References& _references (Kind kind) const noexcept { return _by_kind[(size_t) kind]; }

    std::set<juce::String> _registered;
    std::set<juce::String> _claimed;
    References _by_kind[3];
};
} // namespace ormo
