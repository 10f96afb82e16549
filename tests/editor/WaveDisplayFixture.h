#pragma once

#include "editor/DisplayTestEditor.h"
#include "editor/WaveDisplay.h"
#include "kick/KickModelFixture.h"
#include "kick/KickPartsFixture.h"
#include "support/UiHarness.h"
#include "ui/UiTestHelpers.h"

#include <cmath>

namespace ormo::test
{
/** A kick instance with three synthetic samples in its layers, prepared at 48 kHz and
    rendered through the message loop as in the plug-in, and a wave display on it. */
struct WaveDisplayFixture : KickModel
{
    static constexpr int width = 600;
    static constexpr int height = 300;
    static constexpr double rate = 48000.0;

    std::unique_ptr<DisplayTestEditor> editor;
    WaveDisplay* display = nullptr;

    WaveDisplayFixture()
    {
        read_embedded_colours();
        load_layers();
        processor->prepareToPlay (rate, 512);
        EXPECT_TRUE (wait_for_render());
        open_editor();
    }

    ~WaveDisplayFixture() override { close_editor(); }

    /** A test editor whose layout places the display with this line, sized so that the
        display is width x height. */
    void open_editor (const juce::String& display_line = "wave_display")
    {
        close_editor();
        editor = std::make_unique<DisplayTestEditor> (*processor, display_line);
        display = editor->display;
        ASSERT_NE (display, nullptr);
        editor->setSize (width, height);
        ASSERT_EQ (display->getBounds(), juce::Rectangle<int> (0, 0, width, height));
    }

    /** Closes the editor as hosts do: the processor hears of it first. */
    void close_editor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
        display = nullptr;
    }

    /** A click, a decaying 60 Hz body and a slower 42 Hz tail. */
    void load_layers()
    {
        const auto click = [] (int i) { return 0.9f * std::exp (-(float) i / 60.0f) * std::sin ((float) i * 0.3f); };
        const auto body = [] (int i) { return std::exp (-(float) i / 9000.0f) * std::sin ((float) i * 0.00785f); };
        const auto tail = [] (int i) { return 0.8f * std::exp (-(float) i / 20000.0f) * std::sin ((float) i * 0.0055f); };
        const std::function<float (int)> shapes[] = { click, body, tail };
        const int lengths[] = { 2000, 24000, 60000 };
        for (int l = 0; l < 3; ++l)
        {
            const auto wav = write_wav ("layer_" + juce::String (l) + ".wav", rate, lengths[l], { shapes[l] });
            model.wave_states[(size_t) l]->_set_new_wave (wav.getFullPathName(), model.undo_manager, false);
        }
        model.undo_manager->clearUndoHistory();
    }

    /** Runs the message loop until a kick at 48 kHz is published with nothing left to render. */
    bool wait_for_render()
    {
        return run_message_loop_until (
            [this] {
                const auto kick = synth.get_newest_kick();
                return kick->sample_rate == rate && ! synth.needs_update.load();
            },
            20000);
    }

    /** Sets a parameter as the host does and rebuilds the display's paths. */
    void set_and_update (const juce::String& id, float value)
    {
        set_ranged (id, value);
        display->update_path();
    }

    float position (const juce::String& id) const { return model.param_registry->get_param (id)->float_value->get_value_01(); }

    std::shared_ptr<VornCurve> curve (const juce::String& param_id) const { return model.curves_by_param_id[param_id]; }

    void select_curve (const juce::String& param_id)
    {
        display->selected_curve = curve (param_id);
        display->selected_curve_param = model.param_registry->get_param (param_id);
    }

    WaveTimeAxis axis() const { return display->get_axis(); }
    int ruler_top() const { return display->get_ruler_top(); }
    int curve_top() const { return display->get_curve_top(); }
    int grab_size() const { return (int) (height * display->grab_h); }

    /** The centre of a grab's square: 0 fade 1, 1 fade 2, 2 fade-out. */
    juce::Point<float> grab_centre (int grab) const
    {
        const double times[] = { ranged ("fade_1_center"), synth.fade_converter->get_fade_2_absolute_center(), ranged ("fade_out_center") };
        const float x = axis().x_of (times[grab]);
        const int left = (int) std::trunc (x - grab_size() / 2.0f);
        return { (float) left + grab_size() / 2.0f, grab_size() / 2.0f };
    }

    /** The points of a path in order: every start and line end. */
    static std::vector<juce::Point<float>> points_of (const juce::Path& path)
    {
        std::vector<juce::Point<float>> out;
        for (juce::Path::Iterator i (path); i.next();)
            if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
                out.emplace_back (i.x1, i.y1);
        return out;
    }

    static juce::String layer_name (int layer) { return juce::StringArray { "TRANSIENT", "BODY", "TAIL" }[layer]; }
};
} // namespace ormo::test
