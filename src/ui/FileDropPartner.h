#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ormo
{
/** A drop target that shows and hides its drop zone when another one does. */
class FileDropPartner
{
public:
    virtual void partner_item_drag_entered (const juce::DragAndDropTarget::SourceDetails& details) = 0;
    virtual void partner_item_drag_exit (const juce::DragAndDropTarget::SourceDetails& details) = 0;
    virtual ~FileDropPartner() = default;
};
} // namespace ormo
