#pragma once

#include "foundation/Logging.h"
#include "ui/ColourRegistryUpdater.h"
#include "ui/layout_reader/LayoutReader.h"
#include "ui/Layoutable.h"
#include "ui/plugin_ui/DefaultLookAndFeel.h"
#include "ui/SelectionGroupsHolder.h"
#include "ui/UiKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace ormo
{
class LabeledSlider;
class OrmoUndoManager;
class PluginProcessor;

/** The base of the plug-in's editor window. It reads the embedded named colours
    and layout description, holds the component kit "plugin_ui" and its layout
    reader, shares one look-and-feel with every other open editor, installs the
    embedded font, counts itself among the processor's open editors and runs a
    50 ms timer.

    The product's editor then registers itself as "plugin_ui" and an OGL_Layout as
    "ogl_master" in the kit, lets the reader build the kit, and calls
    set_plugin_dimensions and start_uikit_updater. Message thread only. */
class PluginUi : public juce::AudioProcessorEditor,
                 public Layoutable,
                 public Logging,
                 public juce::Timer
{
public:
    /** The two files are not used: colours and layout always come from the
        embedded resources. */
    PluginUi (PluginProcessor& owner, juce::AudioProcessorValueTreeState& apvts, juce::File, juce::File);
    ~PluginUi() override;

    /** Whether the key was used; with false it goes on to the host. */
    virtual bool key_pressed (const juce::KeyPress& key);

    /** A labelled slider was pressed. */
    virtual void slider_clicked (LabeledSlider* slider, const juce::MouseEvent& event);

    /** After the colours or the layout were read again: bind the widgets anew. */
    virtual void on_layout_has_been_updated() = 0;

    /** The editor's own work, every 50 ms. */
    virtual void on_timer_callback();

    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** Sizes the window from the settings, the instance's last height and the
        kit's aspect ratio. */
    void set_plugin_dimensions();

    /** Lets a re-parse of the kit's block lay the editor out again. */
    void start_uikit_updater();

    /** Logged, then shown for 10 s. */
    void set_user_info_msg (juce::String text);

    /** Logged as an error, then shown for 10 s. */
    void set_user_err_msg (juce::String text);

    ColourRegistryUpdater _colour_updater;
    LayoutReader _layout_reader;
    SelectionGroupsHolder _selection_groups;
    UiKit _uikit { "plugin_ui" };
    juce::AudioProcessorValueTreeState& _apvts;
    PluginProcessor& _processor;
    OrmoUndoManager* _undo_manager;
    bool _open_gl_disabled;
    bool _sizing_done = false;
    /** This editor's share; taken in the constructor after the colours were read. */
    std::optional<juce::SharedResourcePointer<DefaultLookAndFeel>> _look_and_feel;

    static constexpr int timer_interval_ms = 50;
    static constexpr float base_height = 800.0f;

private:
    /** The four steps the colour and layout reload callbacks share. */
    void _reload();

    /** While set_plugin_dimensions sets the limits: resized only notes that it ran. */
    bool _holding_layout = false;
    bool _layout_held = false;
    NamedColour _panel_back_clr { "panel_back_clr" };
    /** The embedded font, kept as long as the editor: a static would outlive the leak checker. */
    juce::Typeface::Ptr _typeface;
};
} // namespace ormo
