#include "ui/plugin_ui/PluginUi.h"

#include "engine/PluginProcessor.h"
#include "ui/ColourRegistry.h"
#include "ui/EmbeddedResources.h"
#include "ui/SettingKeys.h"

#include <charconv>
#include <utility>

namespace ormo
{
namespace
{
/** The shortest text that reads back as the same double. */
juce::String exact_text (double value)
{
    char text[32];
    const auto result = std::to_chars (text, text + sizeof (text), value);
    return juce::String (text, (size_t) (result.ptr - text));
}
} // namespace

PluginUi::PluginUi (PluginProcessor& owner, juce::AudioProcessorValueTreeState& apvts, juce::File, juce::File)
    : juce::AudioProcessorEditor (owner),
      Layoutable (this, *this, SizeHints {}),
      Logging (owner.get_instance_number()),
      _layout_reader (this, this, owner.get_instance_number()),
      _apvts (apvts),
      _processor (owner),
      _undo_manager (owner.undo_manager.get()),
      _open_gl_disabled (owner.plugin_settings.getBoolValue (ID::DISABLE_OPEN_GL, true))
{
    // Every editor reads the colours again, before the look-and-feel resolves any.
    if (auto colours = EmbeddedResources::open (EmbeddedResources::named_colours))
        ColourRegistry::_the_registry._read_from_stream (*colours);

    if (auto layout = EmbeddedResources::open (EmbeddedResources::layout_description))
    {
        _layout_reader._preprocess (*layout);
    }
    else
    {
        juce::MemoryInputStream nothing (nullptr, 0, false);
        _layout_reader._preprocess (nothing);
    }
    log_msg ("Read dynamic layout from binary description.");

    // The first share in the process makes the look-and-feel the framework's default.
    _look_and_feel.emplace();
    ++_processor.open_editors;

    _id = "plugin_ui";
    _colour_updater._on_colours_changed = [this] { _reload(); };

    _typeface = EmbeddedResources::create_default_typeface();
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (_typeface);

    startTimer (timer_interval_ms);

    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

PluginUi::~PluginUi()
{
    juce::PopupMenu::dismissAllActiveMenus();
    unlink_from_all();
    _layout_reader._kits.removeAllInstancesOf (&_uikit);
    --_processor.open_editors;
    // The last share in the process resets the framework's default look-and-feel.
    _look_and_feel.reset();
    // The members go next: the kit with the components it owns, the selection
    // groups, the layout reader and the colour updater; then the timer and the
    // log share with the bases.
}

bool PluginUi::key_pressed (const juce::KeyPress&)
{
    return false;
}

void PluginUi::slider_clicked (LabeledSlider*, const juce::MouseEvent&) {}

void PluginUi::on_timer_callback() {}

void PluginUi::timerCallback()
{
    on_timer_callback();
}

void PluginUi::paint (juce::Graphics& g)
{
    g.fillAll (_panel_back_clr.get_colour());
}

bool PluginUi::keyPressed (const juce::KeyPress& key)
{
    return key_pressed (key);
}

void PluginUi::resized()
{
    // The size the resize limits gave for a moment during the sizing: the sizing
    // lays the editor out for the size it sets.
    if (_holding_layout)
    {
        _layout_held = true;
        return;
    }

    const auto width = getWidth();
    const auto height = getHeight();

    if (_look_and_feel.has_value())
        (*_look_and_feel)->_popup_font_height = juce::jlimit (14.0f, 40.0f, (float) height * 0.025f);

    if (width > 0 && height > 0)
    {
        if (auto* layer = _uikit.get_as<Layoutable> ("ogl_master"))
        {
            if (auto* component = dynamic_cast<juce::Component*> (layer))
                component->setBounds (0, 0, width, height);
            layer->update_layout();
        }
        _processor._remembered_editor_height = height;
    }

    auto& settings = _processor.plugin_settings;
    if (_sizing_done && settings.getBoolValue (ID::REMEMBER_UI_DIMENSIONS, false))
    {
        // Rounded to single precision, as every scale is read back; written in full,
        // so that it reads back as the same double.
        settings.setValue (ID::DEFAULT_UI_SCALE, exact_text ((double) (float) ((double) height * 0.00125)));
        const juce::ScopedLock lock (settings.getLock());
        if (settings.needsToBeSaved())
            settings.save();
    }
}

void PluginUi::set_plugin_dimensions()
{
    const auto remembered_height = _processor._remembered_editor_height;

    // The limits constrain the current bounds (0 x 0 at the first sizing), which
    // the bounds set below replace at once: that size is not laid out.
    _holding_layout = true;
    _layout_held = false;
    setResizable (true, true);
    _sizing_done = false;

    int display_width = 1920, display_height = 1080;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        display_width = display->userArea.getWidth();
        display_height = display->userArea.getHeight();
    }
    const int min_width = 150, min_height = 400;
    setResizeLimits (min_width,
                     min_height,
                     juce::jmax (min_width, display_width),
                     juce::jmax (min_height, display_height - 24));

    const auto aspect = _uikit._aspect_ratio;
    if (auto* bounds_constrainer = getConstrainer())
    {
        bounds_constrainer->setFixedAspectRatio (aspect);
        bounds_constrainer->setMinimumOnscreenAmounts (65536, 16, 65536, 16);
    }

    auto& settings = _processor.plugin_settings;
    const auto scale = juce::jlimit (0.25f, 4.0f, (float) settings.getDoubleValue (ID::DEFAULT_UI_SCALE, 1.0));

    int width, height;
    if (settings.getBoolValue (ID::IGNORE_STORED_UI_SIZE, false) || remembered_height == -1)
    {
        const auto scaled_height = scale * base_height;
        height = (int) scaled_height;
        width = (int) (aspect * scaled_height);
    }
    else
    {
        height = remembered_height;
        width = (int) ((float) remembered_height * aspect);
    }
    _holding_layout = false;
    // A held resize already left the editor at this size, so setting it again would
    // not lay it out.
    if (std::exchange (_layout_held, false) && getWidth() == width && getHeight() == height)
        resized();
    else
        setBounds (getX(), getY(), width, height);

    _sizing_done = true;
}

void PluginUi::start_uikit_updater()
{
    _layout_reader._layout_reload_callback = [this] { _reload(); };
}

void PluginUi::set_user_info_msg (juce::String text)
{
    log_msg (text);
    _processor.user_messages->set_info_msg (text);
}

void PluginUi::set_user_err_msg (juce::String text)
{
    log_error (text);
    _processor.user_messages->set_error_msg (text);
}

void PluginUi::_reload()
{
    on_layout_has_been_updated();
    set_plugin_dimensions();
    resized();
    repaint();
}
} // namespace ormo
