#pragma once

// The kick editor's actions that reach files and the desktop (patches, packs, the
// rendered kick, the logos) against a data folder of the test's own, with recording
// doubles for the choosers, the desktop opener and the external drag.

#include "LayerEditorFixture.h"

#include "editor/DesktopOpener.h"
#include "editor/ExternalFileDrag.h"
#include "foundation/FileHelper.h"
#include "foundation/ScopedEnvironment.h"
#include "kick/VornSynth.h"
#include "state/TheState.h"
#include "support/VornUiTestAccess.h"
#include "widgets/FileExistsDialog.h"

#include <vector>

namespace ormo::test
{
/** Records what would have gone to the desktop; opens nothing. */
class RecordingOpener : public DesktopOpener
{
public:
    bool open_url (const juce::String& address) override { return _record ("url " + address); }
    bool open_document (const juce::File& file) override { return _record ("document " + file.getFullPathName()); }
    bool reveal (const juce::File& file_or_folder) override { return _record ("reveal " + file_or_folder.getFullPathName()); }

    std::vector<juce::String> calls;

private:
    bool _record (const juce::String& call)
    {
        calls.push_back (call);
        return true;
    }
};

/** Records each drag; starts none. */
class RecordingDrag : public ExternalFileDrag
{
public:
    bool start (const juce::File& file, juce::Component* source) override
    {
        files.push_back (file);
        sources.push_back (source);
        return true;
    }

    std::vector<juce::File> files;
    std::vector<juce::Component*> sources;
};

struct FileActionsFixture : LayerEditorFixture
{
    void SetUp() override
    {
        LayerEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Static and user data below the test's own folder: only what a test puts there.
        env.set ("XDG_DATA_HOME", files.getChildFile ("data").getFullPathName().toStdString());
        install_doubles();
    }

    void install_doubles()
    {
        auto recording_choosers = std::make_unique<RecordingChooserDialogs>();
        choosers = recording_choosers.get();
        editor->choosers = std::move (recording_choosers);
        auto recording_opener = std::make_unique<RecordingOpener>();
        opener = recording_opener.get();
        editor->opener = std::move (recording_opener);
        auto recording_drag = std::make_unique<RecordingDrag>();
        drag = recording_drag.get();
        editor->file_drag = std::move (recording_drag);
    }

    /** Publishes a kick as the render does. */
    void publish_kick (const std::vector<float>& samples, double rate = 48000.0)
    {
        auto kick = std::make_shared<RenderedKick>();
        kick->sample_rate = rate;
        for (auto s : samples)
            kick->samples.add (s);
        model().synth->rendered_kick.set_next (kick);
    }

    TheState& state() { return *model().the_state; }
    juce::File user_dir() { return TheVST::get_user_presets_dir(); }
    juce::File static_dir() { return TheVST::get_plugin_static_data_dir(); }
    juce::String info() { return processor->user_messages->get_info_text(); }
    juce::String error() { return processor->user_messages->get_error_text(); }

    /** A patch file of the current state whose stored name is the file's name; the
        state keeps its own name. */
    juce::File write_patch (const juce::File& file)
    {
        const auto name = state().get_patch_name();
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (state().save_state_as_file (file, false, true)) << file.getFullPathName();
        state().set_and_validate_patch_name (name, false);
        return file;
    }

    /** The start-up patch and factory folders of patches, in a fresh static folder. */
    void make_factory_patches (const std::vector<juce::String>& paths)
    {
        static_dir().getChildFile ("Factory Patches").deleteRecursively();
        for (const auto& path : paths)
            write_patch (static_dir().getChildFile ("Factory Patches/" + path));
    }

    /** Item texts in order; separators "---", a submenu as TITLE[items]. */
    static juce::String tree (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                out.add ("---");
            else if (item.subMenu != nullptr)
                out.add (item.text + "[" + tree (*item.subMenu) + "]");
            else
                out.add (item.text);
        }
        return out.joinIntoString ("|");
    }

    /** The action of the item reached by the texts, submenu by submenu. */
    static std::function<void()> action_at (const juce::PopupMenu& menu, const juce::StringArray& texts)
    {
        const juce::PopupMenu* current = &menu;
        for (int level = 0; level < texts.size(); ++level)
        {
            juce::PopupMenu::MenuItemIterator it (*current);
            bool found = false;
            while (it.next())
            {
                const auto& item = it.getItem();
                if (item.isSeparator || item.text != texts[level])
                    continue;
                if (level == texts.size() - 1)
                    return item.action;
                if (item.subMenu == nullptr)
                    break;
                current = item.subMenu.get();
                found = true;
                break;
            }
            if (! found)
                break;
        }
        ADD_FAILURE() << "no item " << texts.joinIntoString (" > ");
        return [] {};
    }

    const ChooserRequest& last_request()
    {
        static const ChooserRequest none;
        if (choosers->requests.empty())
        {
            ADD_FAILURE() << "no chooser was asked for";
            return none;
        }
        return choosers->requests.back();
    }

    FileExistsDialog* dialog() { return VornUiTestAccess::file_exists_dialog (*editor); }
    bool dialog_shown() { return dialog() != nullptr && dialog()->is_shown(); }

    ScopedEnvironment env;
    RecordingChooserDialogs* choosers = nullptr;
    RecordingOpener* opener = nullptr;
    RecordingDrag* drag = nullptr;
};
} // namespace ormo::test
