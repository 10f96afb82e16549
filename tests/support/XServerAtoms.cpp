/*
 * Prepares Xlib before the framework opens its display: thread support, a connection that lives
 * until exit and interns the window-manager atoms, and an error handler that prints each error and
 * returns.
 */
#include "support/XServerAtoms.h"

// Xlib only here: its macros clash with the framework's names.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace ormo::test
{
void init_x_threads()
{
    XInitThreads();
}

void keep_window_manager_atoms()
{
    const char* display_name = std::getenv ("DISPLAY");
    if (display_name == nullptr || *display_name == 0)
        return;

    // Static, so the connection is opened once and never closed, and the atoms outlive this call.
    static Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;

    for (const char* name : { "WM_PROTOCOLS", "WM_STATE", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS" })
        XInternAtom (display, name, False);
    // Waits until the server has handled the intern requests.
    XSync (display, False);
}

void keep_going_after_x_errors()
{
    XSetErrorHandler (
        [] (Display* display, XErrorEvent* event)
        {
            char text[128] = {};
            XGetErrorText (display, event->error_code, text, (int) sizeof (text));
            std::fprintf (stderr, "X error (request %d, resource 0x%lx): %s\n", (int) event->request_code, event->resourceid, text);
            // Returning from the handler lets the process go on after the error.
            return 0;
        });
}
} // namespace ormo::test
