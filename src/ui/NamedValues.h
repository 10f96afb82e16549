#pragma once

#include <juce_core/juce_core.h>

namespace ormo
{
/** Layout parameter names (exact, case-sensitive) mapped to members of an element
    that hold their values. Registering a name again replaces its member; the map
    never owns what it points at. */
template <typename T>
class NamedValues
{
public:
    void add (const juce::String& name, T* member)
    {
        jassert (member != nullptr);
        _members.set (name, member);
    }

    /** The member registered under the name, or null. */
    T* find (const juce::String& name) const { return _members.contains (name) ? _members[name] : nullptr; }

    bool contains (const juce::String& name) const { return _members.contains (name); }

    /** Writes the value into the member of that name; false when there is none. */
    bool set (const juce::String& name, const T& value)
    {
        auto* member = find (name);
        if (member == nullptr)
            return false;
        *member = value;
        return true;
    }

    /** Forgets the name; its member is left alone. */
    void remove (const juce::String& name) { _members.remove (name); }

    /** Calls f (name, member) for every entry, in no particular order. */
    template <typename F>
    void for_each (F&& f) const
    {
        for (typename juce::HashMap<juce::String, T*>::Iterator i (_members); i.next();)
            f (i.getKey(), i.getValue());
    }

    int size() const noexcept { return _members.size(); }

private:
    juce::HashMap<juce::String, T*> _members { 101 };
};
} // namespace ormo
