/*
 * Keeps a member's selected flag in step with the shared selection, and clears the selection when
 * the selected member is destroyed.
 */
#include "ui/Selectable.h"

namespace ormo
{
Selectable::~Selectable()
{
    if (_the_selected.get() == this)
        _the_selected.set (nullptr);
    _on_dtor.emit();
    unlink_from_all();
}

void Selectable::_connect()
{
    _the_selected._on_change.connect (this, [this] (Selectable* selected) { _selection_changed (selected); });
}

void Selectable::_selection_changed (Selectable* selected)
{
    const bool now = selected == this;
    // Repeated values do not call selection_state_has_changed.
    if (now == _is_selected)
        return;
    _is_selected = now;
    selection_state_has_changed (now);
}
} // namespace ormo
