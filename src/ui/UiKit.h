#pragma once

#include "foundation/Receiver.h"
#include "foundation/Signal.h"
#include "foundation/TheLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <type_traits>
#include <vector>

namespace ormo
{
/** One window's components by id. Code registers its components first
    (add_initial_component), then the layout reader registers what it builds
    (_add_dynamic_layout). The first registration of an id wins, and the id always
    becomes the component's name and its Layoutable id. Every component put in
    must be a Layoutable. Message thread only. */
class UiKit : public virtual Receiver
{
public:
    explicit UiKit (juce::String name);

    /** Emits _on_dtor, then deletes the anonymous and the owned components; the
        others are left alone. */
    ~UiKit() override;

    /** A component made in code. When owned, the kit keeps it alive to its end;
        an owned one refused because the id is taken is deleted at once, since
        nobody else holds it. */
    void add_initial_component (juce::String id, juce::Component* component, bool owned);

    /** A component made by the layout reader; the kit keeps it. One whose id is an
        initial or named id is deleted at once. A named one survives later parses,
        an anonymous one only lives until the next parse. */
    void _add_dynamic_layout (juce::String id, juce::Component* component, bool named);

    /** The layout reader's first step of a parse: what the last parse made
        anonymously leaves the registry and is deleted. Its children (named widgets,
        components made in code, other anonymous ones) are taken out first, so only
        the anonymous components themselves go. */
    void clear_anonymous_components();

    /** The component registered under the id, or null; logs nothing. */
    juce::Component* _get_as_component (const juce::String& id) const;

    /** The component registered under the id as a T, or null after the log line
        "uikit <id> failed" (no such id, or not a T). */
    template <typename T>
    T* get_as (const juce::String& id) const
    {
        auto* component = _get_as_component (id);
        if constexpr (std::is_same_v<T, juce::Component>)
        {
            if (component != nullptr)
                return component;
        }
        else
        {
            if (auto* wanted = dynamic_cast<T*> (component))
                return wanted;
        }
        TheLog::log_static_error ("uikit " + id + " failed");
        return nullptr;
    }

    /** Iterated by the binding pass. */
    juce::HashMap<juce::String, juce::Component*> _components { 101 };

private:
    std::vector<std::shared_ptr<juce::Component>> _owned_components;
    std::vector<std::shared_ptr<juce::Component>> _anonymous_components;
    juce::StringArray _initial_ids;
    juce::StringArray _named_ids;

public:
    /** Set by the layout reader from the description, read by the editor base. */
    float _aspect_ratio = 1.0f;
    /** The description's block the layout reader builds into this kit. */
    juce::String _name;

    Signal<> _on_dtor { "UiKit_on_dtor" };
    Signal<> _on_parse_started;
    Signal<> _on_layout_parsed;
    Signal<> _on_synced;

private:
    friend struct UiKitTestAccess;

    /** Registers the component under a free id (keeping it alive when owned). */
    void _add_component (juce::String id, juce::Component* component, bool owned);
    bool _owns (const juce::Component* component) const;
};
} // namespace ormo
