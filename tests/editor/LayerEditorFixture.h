#pragma once

// The kick editor with the three sample layers driven as the user drives them:
// sample files written into fixture folders, the layers' paths and undo steps read back.

#include "KickEditorFixture.h"

#include "editor/RecordingChooserDialogs.h"
#include "kick/WaveState.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/SettingKeys.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace ormo::test
{
/** A short mono sample at the path, written with the framework's writer of that format. */
inline juce::File write_sample (const juce::File& file, double rate = 48000.0, int length = 480)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (file.hasFileExtension ("aif;aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, 1, 16, {}, 0));
    if (writer == nullptr)
        return {};
    stream.release();
    juce::AudioBuffer<float> buffer (1, length);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.5f * std::sin ((float) i * 0.3f));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return file;
}

struct LayerEditorFixture : KickEditorFixture
{
    void SetUp() override
    {
        KickEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        files = make_temp_folder ("layer_files");
        deliver_posted_messages();
    }

    WaveState& layer (int i) { return *model().wave_states[(size_t) i]; }
    std::shared_ptr<WaveState> layer_ptr (int i) { return model().wave_states[(size_t) i]; }
    juce::String path_of (int i) { return layer (i).get_full_path_name_or_just_the_name(); }

    OrmoUndoManager& undo() { return *processor->undo_manager; }
    int undo_steps() { return undo().getUndoDescriptions().size(); }

    juce::PropertiesFile& settings() { return processor->plugin_settings; }
    juce::StringArray history() { return juce::StringArray::fromLines (settings().getValue (ID::RECENTLY_USED_WAV_DIRS, {})); }

    void load (int i, const juce::File& file) { layer (i)._set_new_wave (file.getFullPathName(), layer (i).undo_manager, false); }

    FloatValue& value (const juce::String& param_id) { return *model().param_registry->get_param (param_id)->float_value; }

    /** Item texts in order, separators as "---", joined by "|". */
    static juce::String texts (const juce::PopupMenu& menu)
    {
        juce::StringArray out;
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            out.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
        return out.joinIntoString ("|");
    }

    /** The action of the item with that text; fails the test when there is none. */
    static std::function<void()> action_of (const juce::PopupMenu& menu, const juce::String& text)
    {
        juce::PopupMenu::MenuItemIterator it (menu);
        while (it.next())
            if (! it.getItem().isSeparator && it.getItem().text == text)
                return it.getItem().action;
        ADD_FAILURE() << "no item " << text;
        return [] {};
    }

    juce::File files;
};
} // namespace ormo::test
