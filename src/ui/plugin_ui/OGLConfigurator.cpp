#include "ui/plugin_ui/OGLConfigurator.h"

#include "foundation/TheLog.h"
#include "ui/plugin_ui/GlxErrorFilter.h"

#include <atomic>

namespace ormo
{
OGLConfigurator::OGLConfigurator() = default;

OGLConfigurator::~OGLConfigurator()
{
    // A detach message still queued finds nothing from here on.
    masterReference.clear();
    _delete_context();
    _x_error_filter.reset();
}

void OGLConfigurator::configureWithOpenGLIfAvailable (juce::Component& component)
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        TheLog::log_static_error ("There is already an active OpenGLContext in this thread!");

    _delete_context();
    _context = std::make_unique<juce::OpenGLContext>();

    // Once per process, before any context of ours has an OpenGL thread that reads
    // the table; every context loads it again on its own thread anyway.
    static const bool functions_loaded = [] {
        juce::gl::loadFunctions();
        juce::gl::loadExtensions();
        return true;
    }();
    juce::ignoreUnused (functions_loaded);

    _context->setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    _context->setTextureMagnificationFilter (juce::OpenGLContext::linear);
    _context->setContinuousRepainting (false);

    if (_x_error_filter == nullptr)
        _x_error_filter = std::make_unique<GlxErrorFilter>();

    // Made here, on the message thread, so that the OpenGL thread only copies it.
    const juce::WeakReference<OGLConfigurator> weak_self (this);
    juce::ignoreUnused (weak_self);

    component.repaint();
    _context->attachTo (component);
}

void OGLConfigurator::_delete_context()
{
    if (_context == nullptr)
        return;
    _context->detach();
    _context.reset();
}

OGLConfigurator::DetachContextMessage::DetachContextMessage (OGLConfigurator& configurator) : _configurator (&configurator) {}

void OGLConfigurator::DetachContextMessage::messageCallback()
{
    if (auto* configurator = _configurator.get())
    {
        if (configurator->_context != nullptr)
        {
            configurator->_delete_context();
            TheLog::log_static_msg ("OpenGL - context removed, painting without OpenGL.");
        }
    }
}

void logOpenGLInfoCallback (juce::OpenGLContext&)
{
    using namespace juce::gl;

    const auto text = [] (GLenum name) {
        const auto* chars = glGetString (name);
        return chars != nullptr ? juce::String ((const char*) chars) : juce::String();
    };
    // A context below OpenGL 3 knows neither query: both stay 0.
    GLint major = 0, minor = 0;
    glGetIntegerv (GL_MAJOR_VERSION, &major);
    glGetIntegerv (GL_MINOR_VERSION, &minor);
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }

    TheLog::log_static_msg ("OpenGL/GPU: Vendor:  " + text (GL_VENDOR));
    TheLog::log_static_msg ("OpenGL/GPU: Render:  " + text (GL_RENDERER));
    TheLog::log_static_msg ("OpenGL/GPU: Version: " + text (GL_VERSION) + " (" + juce::String (major) + "." + juce::String (minor) + ")");
    TheLog::log_static_msg ("OpenGL/GPU: Shader:  " + text (GL_SHADING_LANGUAGE_VERSION));
}

void logGlInfoOnce (juce::OpenGLContext& context)
{
    static std::atomic<bool> logged { false };
    if (! logged.exchange (true))
        logOpenGLInfoCallback (context);
}
} // namespace ormo
