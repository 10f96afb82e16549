#pragma once

#include "engine/EngineTestProcessor.h"
#include "engine/PluginProcessor.h"
#include "kick/VornModel.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/plugin_ui/PluginUi.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace ormo::test
{
using KickProcessor = HostedProcessor<VornModel>;

/** The editor's own block: the aspect ratio and the OpenGL layer under the editor. */
inline const char* const editor_layout = "NL=plugin_ui\n"
                                         "ASPECT_RATIO 1.4\n"
                                         "    NL=ogl_master\n";

/** An editor built as the product's editor builds itself, from a layout text of its own. */
class TestEditor : public PluginUi
{
public:
    TestEditor (KickProcessor& owner, const juce::String& layout = editor_layout)
        : PluginUi (owner, *owner.model->apvts, {}, {})
    {
        juce::MemoryInputStream stream (layout.toRawUTF8(), layout.getNumBytesAsUTF8(), false);
        _layout_reader._preprocess (stream);
        _uikit.add_initial_component ("plugin_ui", this, false);
        _uikit.add_initial_component ("ogl_master", new OGL_Layout (this), true);
        _layout_reader.add (_uikit);
        set_plugin_dimensions();
        start_uikit_updater();
    }

    void on_layout_has_been_updated() override { ++layout_updates; }
    void on_timer_callback() override { ++timer_calls; }

    OGL_Layout& layer() { return *_uikit.get_as<OGL_Layout> ("ogl_master"); }

    int layout_updates = 0;
    int timer_calls = 0;
};

/** Closes the editor as hosts do: the processor hears of it first. */
inline void close_editor (KickProcessor& processor, std::unique_ptr<TestEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

/** Starts every test on settings that hold nothing. */
inline void forget_settings()
{
    PluginProcessor::get_settings_file().deleteFile();
}
} // namespace ormo::test
