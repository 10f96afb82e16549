#include "ui/plugin_ui/GlxErrorFilter.h"

#include <gtest/gtest.h>

// Xlib only here: its macros clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <cstdlib>

namespace
{
int g_errors_seen = 0;
int g_last_request = -1;

int record_error (Display*, XErrorEvent* event)
{
    ++g_errors_seen;
    g_last_request = event->request_code;
    return 0;
}
} // namespace

TEST (GlxErrorFilter, SwallowsGlxErrorsPassesOthersOnAndPutsThePreviousHandlerBack)
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        GTEST_SKIP() << "no X display";

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    int glx = -1, first_event = 0, first_error = 0;
    if (! XQueryExtension (display, "GLX", &glx, &first_event, &first_error))
    {
        XCloseDisplay (display);
        GTEST_SKIP() << "the X server has no GLX";
    }

    // A GLX request that the server refuses: destroying a pixmap that does not exist.
    using DestroyGlxPixmap = void (*) (Display*, XID);
    const auto destroy_glx_pixmap = (DestroyGlxPixmap) dlsym (RTLD_DEFAULT, "glXDestroyGLXPixmap");
    ASSERT_NE (destroy_glx_pixmap, nullptr);
    const XID nothing = 0x1fffff0;

    const auto before = XSetErrorHandler (record_error);
    g_errors_seen = 0;
    {
        ormo::GlxErrorFilter filter;
        {
            ormo::GlxErrorFilter second; // counted: the first keeps the filter in place
        }
        const auto swallowed = ormo::GlxErrorFilter::swallowed_errors();

        destroy_glx_pixmap (display, nothing);
        XSync (display, False);
        EXPECT_EQ (g_errors_seen, 0);
        EXPECT_GT (ormo::GlxErrorFilter::swallowed_errors(), swallowed);

        XFreePixmap (display, nothing);
        XSync (display, False);
        EXPECT_EQ (g_errors_seen, 1);
        EXPECT_EQ (g_last_request, X_FreePixmap);
    }

    // The last filter gone, GLX errors reach the earlier handler again.
    destroy_glx_pixmap (display, nothing);
    XSync (display, False);
    EXPECT_GE (g_errors_seen, 2);
    EXPECT_EQ (g_last_request, glx);

    EXPECT_EQ (XSetErrorHandler (before), record_error);
    XCloseDisplay (display);
}
