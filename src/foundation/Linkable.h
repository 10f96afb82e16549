#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ormo
{
/** Base of both ends of a connection. Keeps one entry per connection to the
    object at the other end, so that destroying either end (or calling
    unlink_from_all on it) breaks every connection it takes part in. */
class Linkable
{
public:
    Linkable() = default;
    Linkable (const Linkable&) = delete;
    Linkable& operator= (const Linkable&) = delete;
    virtual ~Linkable();

    /** Adds one link on each side; called by Signal::connect only. */
    void link_with (Linkable* other);

    /** Breaks every link of this object. */
    virtual void unlink_from_all();

    /** Number of link entries, one per connection (for diagnostics and tests). */
    int num_links() const noexcept { return _partners.size(); }

protected:
    /** Set by signals: called with the other end whenever a link to it is broken. */
    std::function<void (Linkable*)> _on_unlink;

    /** The unlinking itself; the destructors call it directly. */
    void _unlink_all();

private:
    juce::Array<Linkable*> _partners;
};
} // namespace ormo
