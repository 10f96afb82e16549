#pragma once

#include "editor/WaveDisplay.h"
#include "engine/EngineTestProcessor.h"
#include "kick/VornModel.h"
#include "ui/plugin_ui/OGL_Layout.h"
#include "ui/plugin_ui/PluginUi.h"

namespace ormo::test
{
/** A small editor built as the kick editor builds itself: the wave display made in
    code and registered in the kit as "wave_display", then placed by a layout line
    under the editor's OpenGL layer, which gives it the editor's whole area. */
class DisplayTestEditor : public PluginUi
{
public:
    DisplayTestEditor (HostedProcessor<VornModel>& owner, const juce::String& display_line)
        : PluginUi (owner, *owner.model->apvts, {}, {})
    {
        auto& model = *owner.model;
        auto& synth = *model.synth;
        auto* made = new WaveDisplay (this, synth.rendered_kick, owner.playhead, synth.fade_converter, synth.published_render_count,
                                      synth.sample_rate, *model.param_registry, _undo_manager);

        const juce::String layout = "NL=plugin_ui\n"
                                    "ASPECT_RATIO 2.0\n"
                                    "    NL=ogl_master\n"
                                    "        " + display_line + "\n";
        juce::MemoryInputStream stream (layout.toRawUTF8(), layout.getNumBytesAsUTF8(), false);
        _layout_reader._preprocess (stream);
        _uikit.add_initial_component ("plugin_ui", this, false);
        _uikit.add_initial_component ("ogl_master", new OGL_Layout (this), true);
        _uikit.add_initial_component ("wave_display", made, true);
        _layout_reader.add (_uikit);
        set_plugin_dimensions();
        start_uikit_updater();

        display = _uikit.get_as<WaveDisplay> ("wave_display");
    }

    void on_layout_has_been_updated() override {}

    WaveDisplay* display = nullptr;
};
} // namespace ormo::test
