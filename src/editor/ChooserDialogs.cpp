#include "editor/ChooserDialogs.h"

namespace ormo
{
FrameworkChooserDialogs::~FrameworkChooserDialogs()
{
    // The framework's chooser forgets its callback first, then closes its dialog (a
    // desktop dialog's process is killed), so nothing reaches a closed editor.
    _chooser.reset();
}

bool FrameworkChooserDialogs::launch (const ChooserRequest& request, Callback on_chosen)
{
    if (_chooser != nullptr)
        return false;

    _chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns, true, false, nullptr);

    const auto working_folder = juce::File::getCurrentWorkingDirectory();
    _chooser->launchAsync (flags_for (request), [this, on_chosen = std::move (on_chosen)] (const juce::FileChooser& chooser) {
        const auto chosen = chooser.getResult();
        // The framework is still inside the chooser while it calls back: it goes once
        // the call has returned, by which time this object may have gone too.
        std::shared_ptr<juce::FileChooser> finished (std::move (_chooser));
        juce::MessageManager::callAsync ([finished] {});
        if (on_chosen)
            on_chosen (chosen);
    });
    working_folder.setAsCurrentWorkingDirectory();
    return true;
}

int FrameworkChooserDialogs::flags_for (const ChooserRequest& request)
{
    using Browser = juce::FileBrowserComponent;
    switch (request.kind)
    {
        case ChooserRequest::Kind::open_file:
            return Browser::openMode | Browser::canSelectFiles;
        case ChooserRequest::Kind::choose_folder:
            return Browser::openMode | Browser::canSelectDirectories;
        case ChooserRequest::Kind::save_file:
            return Browser::saveMode | Browser::canSelectFiles | (request.warn_about_overwriting ? Browser::warnAboutOverwriting : 0);
    }
    return Browser::openMode | Browser::canSelectFiles;
}
} // namespace ormo
