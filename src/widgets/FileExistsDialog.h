#pragma once

#include "ui/layouts/V_Layout.h"
#include "ui/NamedColour.h"
#include "ui/UiKit.h"

#include <functional>

namespace ormo
{
/** The question a save asks when its file exists: CANCEL, OVERWRITE (the caller gets
    the same file) or VERSIONIZE (the caller gets the first free file of the folder
    with the next version number). Not a window: a layout with its own kit
    "FileExistsDialog", built from that block of the layout description, shown by
    covering the editor's layer "ogl_master", where it dims the editor and takes
    every press. The answer comes through a callback; nothing waits.

    Made once per editor, when a save first meets an existing file, and kept.
    Message thread only. */
class FileExistsDialog : public V_Layout
{
public:
    using OnChosen = std::function<void (const juce::File& chosen)>;

    explicit FileExistsDialog (PluginUi* ui);
    ~FileExistsDialog() override;

    /** Names the file and covers the editor. Nothing for an empty action, an empty
        path, a missing file or a folder. A second call replaces file and action. */
    void show (juce::File file_to_ask_about, OnChosen action);

    void on_cancel();
    void on_overwrite();
    void on_versionize();

    /** Whether the dialog covers the editor. */
    bool is_shown() const;

    void paint (juce::Graphics& g) override;

    /** The first file of the folder, from the file's own name on, whose name carries
        the next version number: a trailing number counts up (leading zeros dropped,
        any number of digits), a name without one gets " 2". The extension stays.
        A file without a path when no name could be formed inside the folder. */
    static juce::File versioned_file (const juce::File& existing);

    /** A run of decimal digits plus one, as text of any length; leading zeros dropped. */
    static juce::String increment_digits (const juce::String& digits);

    UiKit kit { "FileExistsDialog" };
    NamedColour backdrop_clr { "trans_dark" };
    NamedColour panel_clr { "panel_back_clr" };
    float center_h = 0.6f;
    float center_w = 0.5f;
    juce::File file;
    OnChosen on_chosen;
    bool _shown_before_parse = false;

private:
    juce::Component* _ogl_master() const;
    void _take_out();
    void _connect_press (const juce::String& id, void (FileExistsDialog::*action)());

    JUCE_DECLARE_NON_COPYABLE (FileExistsDialog)
};
} // namespace ormo
