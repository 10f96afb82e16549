/*
 * The editor's top layout, painted in software or rendered through OpenGL. The constructor stores
 * the background colour, starts the repaint timer and, unless OpenGL is disabled, has the
 * configurator attach a context with this layout as its renderer. On the OpenGL thread,
 * newOpenGLContextCreated passes the call on to the extra renderers and then checks the driver's
 * major version. Below 3 it posts a DetachContextMessage, so the message thread deletes the
 * context and software painting resumes; otherwise it marks the configurator's state as supported.
 * renderOpenGL draws only while that state allows it, and reads the colour and size that the
 * message thread stored in atomics.
 */
#include "ui/plugin_ui/OGL_Layout.h"

#include "ui/HostForeground.h"
#include "ui/plugin_ui/PluginUi.h"

namespace ormo
{
OGL_Layout::OGL_Layout (PluginUi* editor)
    : OGL_Layout (editor, editor->_open_gl_disabled, editor->get_instance_number())
{
}

OGL_Layout::OGL_Layout (PluginUi* editor, bool open_gl_disabled, int instance_number)
    : Layoutable (editor, *this, SizeHints {}), Logging (instance_number), _open_gl_disabled (open_gl_disabled)
{
    _resolve_background();

    if (_open_gl_disabled)
        log_msg ("open_gl disabled in plugin settings - no try to activate opengl.");

    startTimer (_timer_interval_ms);

    if (! _open_gl_disabled)
    {
        // The configurator deletes any earlier context and attaches a new one to this component.
        // This layout then becomes its renderer, so the framework calls the three renderer
        // operations below on its OpenGL thread.
        _configurator.configureWithOpenGLIfAvailable (*this);
        if (_configurator._context != nullptr)
        {
            log_msg ("OpenGL - trying to activate ... ");
            _configurator._context->setRenderer (this);
            log_msg ("OpenGL - masterlayout has been set as renderer.");
        }
    }

    setOpaque (true);
    _named_floats.add ("corner_size", &_corner_size);
}

OGL_Layout::~OGL_Layout()
{
    // The OpenGL thread stops with the detach, before anything it reads goes.
    if (! _open_gl_disabled && _configurator._context != nullptr)
        _configurator._context->detach();
    unlink_from_all();
    stopTimer();
}

void OGL_Layout::paint (juce::Graphics& g)
{
    g.fillAll (_panel_back_clr.get_colour());

    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // With corner_size 0.02 and a width of 600 the grip is 12 px and the lines are 0.9 px thick.
    // The four diagonals run from the bottom edge to the right edge and get shorter towards the
    // corner, and each light line has a dark twin shifted by t.
    const auto v = _corner_size * width;
    const auto t = 0.075f * v;
    const auto light = _resize_grab_light.get_colour();
    const auto dark = _resize_grab_dark.get_colour();
    for (const float k : { 0.0f, 0.3f, 0.6f, 0.9f })
    {
        g.setColour (light);
        g.drawLine (width - v + k * v, height + 1.0f, width + 1.0f, height - v + k * v, t);
        g.setColour (dark);
        g.drawLine (width - v + k * v + t, height + 1.0f, width + 1.0f, height - v + k * v + t, t);
    }
}

void OGL_Layout::resized()
{
    // Stored for renderOpenGL, which sets its viewport from these on the OpenGL thread.
    _width = getWidth();
    _height = getHeight();
    const auto children = getChildren();
    for (auto* child : children)
        Layoutable::set_bounds (*child, getLocalBounds());
}

void OGL_Layout::openGLContextClosing()
{
    for (auto* renderer : _renderers)
        renderer->openGLContextClosing();
}

void OGL_Layout::newOpenGLContextCreated()
{
    log_msg ("OpenGL - created context with supported shader language version: "
             + juce::String (juce::OpenGLShaderProgram::getLanguageVersion()));

    for (auto* renderer : _renderers)
        renderer->newOpenGLContextCreated();

    auto* context = _configurator._context.get();
    // The check runs only when this configurator's context is current on this thread and no
    // earlier check has refused it, so a context that is created again never posts a second
    // detach.
    if (! _configurator._rejected && context != nullptr && juce::OpenGLContext::getCurrentContext() == context)
    {
        using namespace juce::gl;
        GLint major = 0;
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        // A context below OpenGL 3 does not know GL_MAJOR_VERSION, so the query raises an error;
        // major is then forced to 0 and the context counts as refused.
        if (glGetError() != GL_NO_ERROR)
            major = 0;

        if (major < 3)
        {
            TheLog::log_static_msg ("OpenGL - forcibly removed context because card/version is not supported:");
            // The driver lines are queued on the OpenGL thread without waiting. The context itself
            // is deleted later, on the message thread, by the posted message rather than here.
            context->executeOnGLThread ([] (juce::OpenGLContext& c) { logGlInfoOnce (c); }, false);
            (new OGLConfigurator::DetachContextMessage (_configurator))->post();
            _configurator._rejected = true;
            _configurator._state = 2;
        }
        else if (! _configurator._info_logged)
        {
            TheLog::log_static_msg ("OpenGL - detected supported card and driver:");
            logGlInfoOnce (*context);
            _configurator._info_logged = true;
            _configurator._state = 1;
        }
    }

    // Only state 1 turns rendering on. A context created again after a passed check keeps the
    // earlier 1, while 0 (not yet checked) and 2 (refused) both leave renderOpenGL drawing
    // nothing.
    _open_gl_active = _configurator._state == 1;
}

void OGL_Layout::renderOpenGL()
{
    if (! _open_gl_active || _open_gl_disabled)
        return;

    using namespace juce::gl;
    const auto back = juce::Colour (_panel_back_argb.load());
    // The 0–255 channels are scaled to 0–1; an opaque grey with channels of 32 clears to about
    // 0.125, 0.125, 0.125, 1.0.
    glClearColor ((float) back.getRed() / 255.0f,
                  (float) back.getGreen() / 255.0f,
                  (float) back.getBlue() / 255.0f,
                  (float) back.getAlpha() / 255.0f);
    glClear (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    for (auto* renderer : _renderers)
    {
        // Set again before each renderer, so each one starts from the full-size viewport whatever
        // the previous one left.
        glViewport (0, 0, _width.load(), _height.load());
        renderer->renderOpenGL();
    }
}

void OGL_Layout::timerCallback()
{
    // Refreshed on every tick, so a reloaded colour table reaches the OpenGL thread within one
    // interval.
    _resolve_background();

    const bool foreground = is_host_foreground();
    // Repaints at once when the host comes back to the foreground.
    if (! _was_foreground && foreground)
        repaint();
    _was_foreground = foreground;

    // Starting at -1, the first tick repaints at once and sets the countdown to 1000 / 100 = 10.
    // Ten ticks then count it down to 0 and the next one repaints, so the regular repaint comes
    // every 11 ticks, about 1.1 s.
    if (_repaint_countdown <= 0)
    {
        repaint();
        _repaint_countdown = _repaint_period_ms / _timer_interval_ms;
    }
    else
    {
        --_repaint_countdown;
    }
}

void OGL_Layout::_resolve_background()
{
    _panel_back_argb = _panel_back_clr.get_colour().getARGB();
}
} // namespace ormo
