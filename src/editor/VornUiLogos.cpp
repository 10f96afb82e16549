/*
 * Connects the three logo components' mouse-down events. The "vorn_logo" drags the newest rendered
 * kick out of the editor, and the other two open the URLs held in TheVST through opener.
 */
#include "editor/VornUi.h"

#include "editor/RenderedKickFile.h"
#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornSynth.h"
#include "state/TheState.h"

namespace ormo
{
void VornUi::_bind_logos()
{
    if (auto* logo = _uikit.get_as<Layoutable> ("vorn_logo"))
        logo->_observer._on_mouse_down.connect (this, [this] { on_vorn_logo_pressed(); });
    if (auto* tarvo = _uikit.get_as<Layoutable> ("tarvo_logo"))
        tarvo->_observer._on_mouse_down.connect (this, [this] { opener->open_url (TheVST::_publisher_url); });
    if (auto* ormo = _uikit.get_as<Layoutable> ("ormo_logo"))
        ormo->_observer._on_mouse_down.connect (this, [this] { opener->open_url (TheVST::_company_url); });
}

void VornUi::on_vorn_logo_pressed()
{
    // The dragged file is named after the current patch, and a failure text comes back through the
    // callback to be shown as a user error.
    const auto kick = _model->synth->get_newest_kick();
    RenderedKickFile::drag_out (kick.get(), _model->the_state->get_patch_name(), *file_drag,
                                _uikit.get_as<juce::Component> ("vorn_logo"),
                                [this] (const juce::String& error) { set_user_err_msg (error); });
}
} // namespace ormo
