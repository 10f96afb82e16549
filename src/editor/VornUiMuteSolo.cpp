/*
 * Keeps the layer display in step with the mute and solo parameters, and makes a plain click on a
 * solo button exclusive. Every mute or solo change queues on_mute_or_solo_changed_sync, which
 * recomputes which layers are heard and recolours bars, copy buttons, titles, labels, symbol
 * buttons and sliders by colour name. A plain solo press either resets the other solos at once or,
 * when there is an undo manager, stores the layer in _exclusive_solo_layer. The stored layer waits
 * until the button's own transaction opens, so the resets land inside it. Mouse-up and each new
 * transaction clear the stored layer.
 */
#include "editor/VornUi.h"

#include "foundation/MessageThread.h"
#include "kick/VornModel.h"
#include "state/OrmoUndoManager.h"
#include "state/ParamRegistry.h"
#include "ui/layouts/H_Layout.h"
#include "widgets/LabeledSlider.h"
#include "widgets/SvgActionButton.h"
#include "widgets/TextActionButton.h"
#include "widgets/TextLabel.h"
#include "widgets/TextToggleButton.h"

namespace ormo
{
namespace
{
constexpr int num_mute_solo_layers = 3;

// A solo counts as on above half of its 0..1 range; a missing parameter counts as off.
bool is_on (const std::shared_ptr<PluginParam>& param)
{
    return param != nullptr && param->float_value->get_value_01() > 0.5f;
}

// layer_colour (0) gives "wave_1_clr", and layer_colour (1, "_dim2") gives "wave_2_clr_dim2".
juce::String layer_colour (int layer_index, const char* suffix = "")
{
    return "wave_" + juce::String (layer_index + 1) + "_clr" + suffix;
}
} // namespace

void VornUi::_bind_mute_and_solo()
{
    // connect_async runs the recolouring later rather than inside the change notification.
    for (const auto* params : { &_model->wave_mutes, &_model->wave_solos })
        for (const auto& param : *params)
            if (param != nullptr)
                param->float_value->_on_value01_changed.connect_async (this, [this] (float) { on_mute_or_solo_changed_sync(); });

    for (int i = 0; i < num_mute_solo_layers; ++i)
    {
        if (auto* solo = _uikit.get_as<TextToggleButton> ("wv" + juce::String (i + 1) + "_solo"))
        {
            solo->_observer._on_mouse_down.connect (this, [this, i] { _exclusive_solo_pressed (i); });
            // A press released beside the button clicks nothing: nothing is reset then.
            solo->_observer._on_mouse_up.connect (this, [this] { _exclusive_solo_layer = -1; });
        }
    }

    // The resets belong to the click's own undo step, so one undo brings the other
    // solos back and never touches an earlier edit: they join the transaction that
    // the clicked button opens for its own toggle.
    if (_undo_manager != nullptr)
    {
        _undo_manager->_on_new_transaction.connect (this, [this] (juce::String name) {
            // std::exchange consumes the stored layer, so the pending reset is used at most once.
            // A transaction with any other name simply discards it.
            const int layer = std::exchange (_exclusive_solo_layer, -1);
            if (layer < 0)
                return;
            const auto& solo = _model->wave_solos[(size_t) layer];
            if (solo != nullptr && name == solo->float_value->transaction_name)
                _reset_other_solos (layer);
        });
    }
}

void VornUi::_exclusive_solo_pressed (int layer_index)
{
    // With any modifier held the click only toggles this solo: several layers solo together.
    if (juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown())
        return;
    // Without an undo manager there is no transaction to join, so the other solos are reset at
    // once.
    if (_undo_manager == nullptr)
        _reset_other_solos (layer_index);
    else
        _exclusive_solo_layer = layer_index;
}

void VornUi::_reset_other_solos (int layer_index)
{
    // The pressed layer is skipped and its own toggle is left to the button; each other solo goes
    // back to its default as a single gesture.
    for (int other = 0; other < num_mute_solo_layers; ++other)
    {
        const auto& solo = _model->wave_solos[(size_t) other];
        if (other == layer_index || solo == nullptr)
            continue;
        auto& value = *solo->float_value;
        value.begin_gesture();
        value.set_value_01_as_part_of_gesture (value.get_default_value_01());
        value.end_gesture();
    }
}

void VornUi::on_mute_or_solo_changed_sync()
{
    // Off the message thread the error is logged, but the pass still runs.
    if (! MessageThread::check())
        log_error ("on_mute_solo_changed called outside MT");

    bool heard[num_mute_solo_layers];
    bool any_solo = false;
    for (int i = 0; i < num_mute_solo_layers; ++i)
    {
        // heard comes from the model's is_part_playing, so mutes and solos are resolved there;
        // any_solo only chooses the mute buttons' on colour.
        heard[i] = _model->is_part_playing (i);
        any_solo = any_solo || is_on (_model->wave_solos[(size_t) i]);
    }
    const auto number = [] (int i) { return juce::String (i + 1); };
    const auto repaint_all = [this] (std::initializer_list<juce::String> ids) {
        for (const auto& id : ids)
            if (auto* c = _uikit.get_as<juce::Component> (id))
                c->repaint();
    };

    // The bar's colour is its layout parameter, written as the layout reader writes it.
    for (int i = 0; i < num_mute_solo_layers; ++i)
        if (auto* line = _uikit.get_as<H_Layout> ("clr_line_" + number (i)))
            if (auto* back_clr = line->_named_strings.find ("back_clr"))
                *back_clr = heard[i] ? layer_colour (i) : "shade4";
    repaint_all ({ "clr_line_1", "clr_line_2", "clr_line_3" });

    // Each copy button takes the colour of its source layer, so "wave2_wave1" follows layer 1.
    const std::pair<const char*, int> copies[] = { { "wave1_wave2", 0 }, { "wave2_wave1", 1 }, { "wave2_wave3", 1 }, { "wave3_wave2", 2 } };
    for (const auto& [id, layer] : copies)
        if (auto* copy = _uikit.get_as<TextActionButton> (id))
            copy->text_clr.set_name (heard[layer] ? layer_colour (layer) : "shade4");
    repaint_all ({ "wave1_wave2", "wave2_wave1", "wave2_wave3", "wave3_wave2" });

    // While any layer is soloed a mute decides nothing: its on colour is dimmed.
    for (int i = 0; i < num_mute_solo_layers; ++i)
        if (auto* mute = _uikit.get_as<TextToggleButton> ("wv" + number (i) + "_mute"))
            mute->on_clr.set_name (any_solo ? "shade5" : "dialog_red");
    repaint_all ({ "wv1_mute", "wv2_mute", "wv3_mute" });

    const char* const titles[num_mute_solo_layers] = { "transient", "body", "tail" };
    for (int i = 0; i < num_mute_solo_layers; ++i)
        if (auto* title = _uikit.get_as<TextLabel> (titles[i]))
            title->text_clr.set_name (heard[i] ? "shade8" : "shade4");
    repaint_all ({ "transient", "body", "tail" });

    // This is the same rule update_wave_component applies: a label is bright only when its layer
    // is heard and its file exists.
    for (int i = 0; i < num_mute_solo_layers; ++i)
        if (auto* label = _uikit.get_as<TextLabel> ("wave_" + number (i) + "_src"))
            label->text_clr.set_name (heard[i] && _model->wave_states[(size_t) i]->wave_file_exists() ? "text_normal" : "shade4");
    repaint_all ({ "wave_1_src", "wave_2_src", "wave_3_src" });

    // Rebuilding a symbol's pictures draws the vector drawing seven times: only on a change.
    const auto recolour_symbols = [this, &heard] (const std::vector<std::pair<juce::String, int>>& buttons) {
        std::vector<SvgActionButton*> changed;
        for (const auto& [id, layer] : buttons)
        {
            auto* button = _uikit.get_as<SvgActionButton> (id);
            const juce::String colour = heard[layer] ? "symb_on" : "shade4";
            // Only buttons whose colour name really changes are collected, and they are rebuilt
            // after all the colours are set.
            if (button != nullptr && button->off_clr.get_name() != colour)
            {
                button->off_clr.set_name (colour);
                changed.push_back (button);
            }
        }
        for (auto* button : changed)
            button->update_image();
    };
    recolour_symbols ({ { "wav_1_burger", 0 }, { "wav_2_burger", 1 }, { "wav_3_burger", 2 } });
    recolour_symbols ({ { "wav_1_prev", 0 }, { "wav_1_next", 0 }, { "wav_2_prev", 1 }, { "wav_2_next", 1 }, { "wav_3_prev", 2 }, { "wav_3_next", 2 } });

    for (int i = 0; i < num_mute_solo_layers; ++i)
    {
        std::vector<LabeledSlider*> sliders;
        for (const auto* part : { "offset", "phase", "pitch", "gain" })
            if (auto* slider = _uikit.get_as<LabeledSlider> ("wv" + number (i) + "_" + part))
                sliders.push_back (slider);
        for (auto* s : sliders)
        {
            s->slider->grab_clr.set_name (heard[i] ? layer_colour (i) : "shade5");
            s->slider->bar_clr.set_name (heard[i] ? layer_colour (i, "_dim2") : "shade4");
        }
        for (auto* s : sliders)
            s->repaint();
    }
}
} // namespace ormo
