#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ormo
{
/** What the user is asked to choose. */
struct ChooserRequest
{
    enum class Kind
    {
        open_file,
        choose_folder,
        save_file
    };

    Kind kind = Kind::open_file;
    juce::String title;
    /** Where the chooser starts: a file (its folder, its name suggested) or a folder;
        no path for the chooser's own choice. */
    juce::File initial;
    /** Wildcards joined by ";" such as "*.wav;*.aif"; empty for every file. */
    juce::String patterns;
    /** Saving only: ask before an existing file is replaced. */
    bool warn_about_overwriting = false;
};

/** Asks the user for one file or folder without a modal loop of our own, which a
    plug-in inside a host must not run: `launch` returns at once and the answer comes
    later on the message thread. One chooser at a time. Message thread only. */
class ChooserDialogs
{
public:
    /** The chosen file or folder; a file without a path when the user cancelled. */
    using Callback = std::function<void (const juce::File& chosen)>;

    virtual ~ChooserDialogs() = default;

    /** Shows a chooser. False, and the request dropped, while another one shows. The
        callback never runs once this object is gone. */
    virtual bool launch (const ChooserRequest& request, Callback on_chosen) = 0;

    virtual bool is_showing() const = 0;
};

/** The framework's chooser: the desktop's own dialog (zenity or kdialog) where the
    system has one, else the framework's chooser window.

    The framework points the process's working folder at the start location before
    it starts zenity, and never puts it back; the host and every other plug-in in
    the process share that folder, so it is restored as soon as the dialog is up. */
class FrameworkChooserDialogs : public ChooserDialogs
{
public:
    FrameworkChooserDialogs() = default;
    ~FrameworkChooserDialogs() override;

    bool launch (const ChooserRequest& request, Callback on_chosen) override;
    bool is_showing() const override { return _chooser != nullptr; }

    /** The framework's flags for a request. */
    static int flags_for (const ChooserRequest& request);

private:
    std::unique_ptr<juce::FileChooser> _chooser;
};
} // namespace ormo
