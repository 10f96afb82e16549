#pragma once

#include "foundation/Logging.h"
#include "ui/Layoutable.h"
#include "ui/plugin_ui/OGLConfigurator.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <vector>

namespace ormo
{
/** The editor's top layout ("ogl_master"): paints the panel background and the
    resize grip, gives every child its full size, is the drag-and-drop container of
    everything inside it, and repaints itself on its timer. Unless OpenGL is
    disabled it renders through an OpenGL context that it keeps only on a driver
    with OpenGL 3 or later; otherwise the framework paints it in software.

    Message thread, except the OpenGL renderer operations (the framework's OpenGL
    thread). Those read only atomics and the configurator's context. */
class OGL_Layout : public juce::Component,
                   public Layoutable,
                   public juce::OpenGLRenderer,
                   public Logging,
                   public juce::DragAndDropContainer,
                   public juce::Timer
{
public:
    /** Takes the editor's DISABLE_OPEN_GL flag and instance number. */
    explicit OGL_Layout (PluginUi* editor);

    /** The same with the flag and the instance number given apart from the editor. */
    OGL_Layout (PluginUi* editor, bool open_gl_disabled, int instance_number);
    ~OGL_Layout() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void openGLContextClosing() override;
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;

    void timerCallback() override;

    /** Renderers drawn after the background, not owned; none in this product.
        Change it only while no context is attached. */
    std::vector<juce::OpenGLRenderer*> _renderers;

    const bool _open_gl_disabled;
    /** The context passed the version test. */
    std::atomic<bool> _open_gl_active { false };
    bool _was_foreground = false;
    int _repaint_countdown = -1;
    const int _timer_interval_ms = 100;
    const int _repaint_period_ms = 1000;

    NamedColour _panel_back_clr { "panel_back_clr" };
    NamedColour _resize_grab_light { "resize_grab_light" };
    NamedColour _resize_grab_dark { "resize_grab_dark" };
    /** The grip's size as a fraction of the width (layout parameter corner_size). */
    float _corner_size = 0.02f;

    OGLConfigurator _configurator;

private:
    /** The background resolved on the message thread, for renderOpenGL: the colour
        table has no lock and every new editor reads it again. */
    std::atomic<juce::uint32> _panel_back_argb { 0 };
    std::atomic<int> _width { 0 };
    std::atomic<int> _height { 0 };

    void _resolve_background();
};
} // namespace ormo
