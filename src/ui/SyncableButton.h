#pragma once

#include "ui/ButtonSyncer.h"
#include "ui/Syncable.h"

namespace ormo
{
/** The binding of every button widget: its toggle state shows the parameter.
    List it among the widget's bases after the juce::Button, so that the button
    still exists while this part goes. */
class SyncableButton : public Syncable
{
public:
    SyncableButton (Layoutable* layoutable, juce::Button* button);
    ~SyncableButton() override;

    /** Replaces any earlier binding, so the button never has two syncers. */
    void sync_to (std::shared_ptr<PluginParam> param, OrmoUndoManager* undo_manager) override;

    std::shared_ptr<ButtonSyncer> _syncer;
    std::shared_ptr<PluginParam> _param;
    juce::Button* _button;
};
} // namespace ormo
