#include "ui/plugin_ui/GlxErrorFilter.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD
// Xlib only here: its macros clash with the framework's names.
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace ormo
{
namespace
{
std::mutex g_lock;
int g_holders = 0;
std::atomic<XErrorHandler> g_previous { nullptr };
std::atomic<int> g_glx_opcode { -1 };
std::atomic<int> g_swallowed { 0 };

int filter_x_error (Display* display, XErrorEvent* event)
{
    const auto glx = g_glx_opcode.load();
    if (glx > 0 && event->request_code == glx)
    {
        g_swallowed.fetch_add (1);
        return 0;
    }
    if (auto previous = g_previous.load())
        return previous (display, event);
    return 0;
}

/** The GLX request code of the server named by DISPLAY, which the framework's
    windows use; an error handler may not ask the server itself. -1 without GLX. */
int query_glx_opcode()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return -1;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return -1;
    int opcode = -1, first_event = 0, first_error = 0;
    if (! XQueryExtension (display, "GLX", &opcode, &first_event, &first_error))
        opcode = -1;
    XCloseDisplay (display);
    return opcode;
}
} // namespace

GlxErrorFilter::GlxErrorFilter()
{
    const std::scoped_lock lock (g_lock);
    if (g_holders++ > 0)
        return;
    if (g_glx_opcode.load() < 0)
        g_glx_opcode = query_glx_opcode();
    g_previous = XSetErrorHandler (filter_x_error);
}

GlxErrorFilter::~GlxErrorFilter()
{
    const std::scoped_lock lock (g_lock);
    if (--g_holders > 0)
        return;
    const auto current = XSetErrorHandler (g_previous.load());
    if (current != filter_x_error)
        XSetErrorHandler (current); // someone installed a handler after ours: leave theirs
}

int GlxErrorFilter::swallowed_errors()
{
    return g_swallowed.load();
}
} // namespace ormo

#else

namespace ormo
{
GlxErrorFilter::GlxErrorFilter() = default;
GlxErrorFilter::~GlxErrorFilter() = default;
int GlxErrorFilter::swallowed_errors() { return 0; }
} // namespace ormo

#endif
