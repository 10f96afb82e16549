/*
 * Makes a layout line's sync_to parameter write the widget's _sync_to.
 */
#include "ui/Syncable.h"

#include "ui/Layoutable.h"

namespace ormo
{
Syncable::Syncable (Layoutable* layoutable)
{
    jassert (layoutable != nullptr);
    layoutable->_named_strings.add ("sync_to", &_sync_to);
}
} // namespace ormo
