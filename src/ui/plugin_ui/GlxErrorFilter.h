#pragma once

namespace ormo
{
/** Keeps a failed OpenGL context request from ending the host. Asking the X server
    for a context version the driver lacks answers with an X error, and Xlib's
    default handler exits the process; the framework installs its own handler only
    in its own applications, never in a plug-in.

    While at least one filter lives (counted process-wide), X errors of GLX requests
    are swallowed and every other error goes on to the handler that was installed
    before; the last filter puts that handler back, so nothing of ours stays in
    Xlib once the plug-in may be unloaded. The framework then falls back to a
    legacy context, which the OpenGL layer's version test refuses.

    Construct and destroy on the message thread; the filter itself runs on
    whichever thread Xlib reports the error. */
class GlxErrorFilter
{
public:
    GlxErrorFilter();
    ~GlxErrorFilter();

    GlxErrorFilter (const GlxErrorFilter&) = delete;
    GlxErrorFilter& operator= (const GlxErrorFilter&) = delete;

    /** GLX errors swallowed since the process started. */
    static int swallowed_errors();
};
} // namespace ormo
