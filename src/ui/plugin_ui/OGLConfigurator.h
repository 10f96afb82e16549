#pragma once

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>

namespace ormo
{
class GlxErrorFilter;

/** Attaches an OpenGL context (OpenGL 3.2 asked for) to a component and owns it.
    The component's renderer tests the driver when the context has been created
    (on the framework's OpenGL thread) and sets _state; a refused context is
    deleted on the message thread through a DetachContextMessage, after which the
    component paints in software again.

    configureWithOpenGLIfAvailable and the destructor run on the message thread. */
class OGLConfigurator
{
public:
    OGLConfigurator();
    virtual ~OGLConfigurator();

    OGLConfigurator (const OGLConfigurator&) = delete;
    OGLConfigurator& operator= (const OGLConfigurator&) = delete;

    /** Creates a context (an earlier one is deleted) and attaches it to the component. */
    virtual void configureWithOpenGLIfAvailable (juce::Component& component);

    /** Deletes the configurator's context on the message thread, when the
        configurator still exists. Posted by the OpenGL thread. */
    class DetachContextMessage : public juce::CallbackMessage
    {
    public:
        explicit DetachContextMessage (OGLConfigurator& configurator);
        void messageCallback() override;

    private:
        juce::WeakReference<OGLConfigurator> _configurator;
    };

    /** Detaches the context (the OpenGL thread has stopped with it when this
        returns), then deletes it. Message thread. */
    void _delete_context();

    /** 0 not yet tested, 1 supported, 2 refused. */
    std::atomic<int> _state { 0 };
    /** Deleted only on the message thread, and only once the OpenGL thread no longer uses it. */
    std::unique_ptr<juce::OpenGLContext> _context;
    std::atomic<bool> _rejected { false };
    /** The line for a supported driver was written (OpenGL thread). */
    bool _info_logged = false;

private:
    std::unique_ptr<GlxErrorFilter> _x_error_filter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (OGLConfigurator)
};

/** Writes the driver's vendor, renderer, version and shading language version to
    the log, each as one line. The context must be current on the calling thread. */
void logOpenGLInfoCallback (juce::OpenGLContext& context);

/** logOpenGLInfoCallback the first time it is called in the process; never again. */
void logGlInfoOnce (juce::OpenGLContext& context);
} // namespace ormo
