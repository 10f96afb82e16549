/*
 * Installs and creates sample packs from the editor. A pack archive dropped on "main_rows" or
 * picked in a chooser goes to VornPack::install_pack, and any error text it returns becomes the
 * user error message. Creating a pack runs pack_job on a chosen folder inside a ProgressWidget
 * held in _pack_progress, which also marks a job as running. When the job ends, _pack_job_ended
 * offers a save chooser, and _store_pack moves the produced file there.
 */
#include "editor/VornUi.h"

#include "foundation/TheVST.h"
#include "kick/VornModel.h"
#include "kick/VornPack.h"
#include "kick/VornProcessor.h"
#include "ui/FileDropLayout.h"
#include "ui/layouts/V_Layout.h"

namespace ormo
{
bool VornUi::is_pack_archive (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    // The name check ignores the extension, and the extension check ignores case: a stem ending in
    // TheVST::_pack_identifier with ".zip" or ".ZIP" passes.
    return file.existsAsFile() && file.getFileNameWithoutExtension().endsWith (TheVST::_pack_identifier)
           && file.getFileExtension().toUpperCase() == ".ZIP";
}

void VornUi::_bind_pack_drop()
{
    auto* rows = _uikit.get_as<FileDropLayout<V_Layout>> ("main_rows");
    if (rows == nullptr)
        return;
    // Only the first of several dropped files is looked at.
    rows->accept_files = [] (const juce::StringArray& files) { return is_pack_archive (files[0]); };
    rows->files_dropped = [this] (const juce::StringArray& files) {
        // The check repeats on drop because the file may have gone since the drag was offered; an
        // empty drop gives files[0] as an empty string and is refused.
        if (! is_pack_archive (files[0]))
            return;
        const juce::File archive (files[0]);
        const auto error = VornPack::install_pack (archive);
        if (error.isNotEmpty())
            set_user_err_msg (error);
        else
            set_user_info_msg ("Installed pack " + VornPack::pack_name_of (archive));
    };
}

void VornUi::reveal_packs_dir()
{
    opener->reveal (VornPack::get_packs_dir());
}

void VornUi::install_pack_with_chooser()
{
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::open_file;
    request.title = "Select the KettrimaPack file.";
    juce::Component::SafePointer<VornUi> editor (this);
    // The chooser sets no patterns, so any file can be picked; install_pack alone decides and
    // reports through its error text. An empty path means the chooser was cancelled.
    choosers->launch (request, [editor] (const juce::File& chosen) {
        if (editor == nullptr || chosen.getFullPathName().isEmpty())
            return;
        const auto error = VornPack::install_pack (chosen);
        if (error.isNotEmpty())
            editor->set_user_err_msg (error);
        else
            editor->set_user_info_msg ("Installed pack - access via main patch menu.");
    });
}

void VornUi::create_pack_with_chooser()
{
    if (_pack_progress != nullptr)
        return;
    ChooserRequest request;
    request.kind = ChooserRequest::Kind::choose_folder;
    request.title = "Select a directory containing the presets.";
    juce::Component::SafePointer<VornUi> editor (this);
    choosers->launch (request, [editor] (const juce::File& folder) {
        // The running-job check repeats here because another job may have started while this
        // chooser was open.
        if (editor == nullptr || folder.getFullPathName().isEmpty() || editor->_pack_progress != nullptr)
            return;
        auto job = editor->pack_job;
        // The job function is copied at launch. Without one the widget returns a default
        // PackResult, whose empty pack file ends the action silently in _pack_job_ended.
        editor->_pack_progress = std::make_unique<ProgressWidget<PackResult>> (
            "CREATE PACK ... ", [job, folder] (Progress& progress) { return job ? job (folder, progress) : PackResult {}; },
            editor.getComponent());
        editor->_pack_progress->launch ([editor] (bool finished) {
            if (editor != nullptr)
                editor->_pack_job_ended (finished);
        });
    });
}

void VornUi::_pack_job_ended (bool finished)
{
    // The window goes before anything else is asked; a cancel ends the action.
    const auto window = std::move (_pack_progress);
    if (window == nullptr || ! finished)
        return;
    const auto [pack, error] = window->_result;
    if (error.isNotEmpty())
    {
        set_user_err_msg (error);
        return;
    }
    if (! pack.existsAsFile())
        return;

    ChooserRequest request;
    request.kind = ChooserRequest::Kind::save_file;
    request.title = "Select a location to store the pack.";
    // The suggestion is the produced file's name on the desktop, and the chooser warns before
    // overwriting an existing file.
    request.initial = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile (pack.getFileName());
    request.warn_about_overwriting = true;
    juce::Component::SafePointer<VornUi> editor (this);
    choosers->launch (request, [editor, pack = pack] (const juce::File& target) {
        if (editor != nullptr && target.getFullPathName().isNotEmpty())
            editor->_store_pack (pack, target);
    });
}

void VornUi::_store_pack (const juce::File& pack, const juce::File& target)
{
    // The framework's move: the same path (letter case counts here: two names that
    // differ only in case are two files) is done already; an existing target is
    // deleted first; a missing pack fails.
    if (pack.moveFileTo (target))
        set_user_info_msg ("Successfully created pack " + pack.getFileName());
    else
        log_error ("the pack " + pack.getFullPathName() + " could not be moved to " + target.getFullPathName());
}
} // namespace ormo
