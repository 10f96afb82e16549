/*
 * Finds, once at construction, the deepest mapped window under a screen point, inside a given
 * ancestor, that some client has selected button presses on. It then drives the left button on
 * that window with synthetic X events sent to it directly. The constructor opens its own display
 * connection and walks down from the ancestor with XTranslateCoordinates, keeping the last window
 * that takes presses. press, drag_to and release all go through _send, which turns screen
 * positions into window positions, stamps an increasing time and flushes. Nothing is sent if the
 * display failed to open or no window was found.
 */
#include "WindowMouse.h"

// Xlib only here: its macros clash with the framework's names.
#include <X11/Xlib.h>

#include <chrono>

namespace ormo::test
{
namespace
{
Display* display_of (void* d)
{
    return static_cast<Display*> (d);
}

bool takes_presses (Display* display, Window w)
{
    XWindowAttributes attributes {};
    // all_event_masks is the union of every client's selection on the window, so a press listener
    // on any connection counts; a failed attribute query counts as not taking presses.
    return XGetWindowAttributes (display, w, &attributes) != 0 && (attributes.all_event_masks & ButtonPressMask) != 0;
}
} // namespace

WindowMouse::WindowMouse (unsigned long ancestor, int x, int y)
{
    auto* display = XOpenDisplay (nullptr);
    _display = display;
    if (display == nullptr)
        return;

    // Down the mapped windows under the point, from the ancestor to the deepest one.
    const auto root = DefaultRootWindow (display);
    XSync (display, False);
    Window w = (Window) ancestor;
    if (takes_presses (display, w))
        _window = w;
    for (;;)
    {
        int local_x = 0, local_y = 0;
        Window child = None;
        // child is the child of w that contains the point, or None once w is the deepest window
        // there; a failed translation also ends the walk.
        if (! XTranslateCoordinates (display, root, w, x, y, &local_x, &local_y, &child) || child == None)
            break;
        w = child;
        if (takes_presses (display, w))
            _window = w;
    }
    if (_window == (Window) ancestor)
        _window = 0; // the ancestor's own window is not another client's

    // Event times as the server counts them: milliseconds that only grow.
    _time = (unsigned long) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

WindowMouse::~WindowMouse()
{
    if (_display != nullptr)
        XCloseDisplay (display_of (_display));
}

void WindowMouse::press (int x, int y)
{
    // The motion comes first, with no buttons held, so the receiver sees the pointer at the press
    // point before the button goes down.
    _send (MotionNotify, x, y, 0);
    _send (ButtonPress, x, y, 0);
}

void WindowMouse::drag_to (int x, int y)
{
    // Button1Mask in state marks this motion as a drag with the left button held.
    _send (MotionNotify, x, y, Button1Mask);
}

void WindowMouse::release (int x, int y)
{
    _send (ButtonRelease, x, y, Button1Mask);
}

void WindowMouse::_send (int type, int x, int y, unsigned state)
{
    auto* display = display_of (_display);
    if (display == nullptr || _window == 0)
        return;

    const auto root = DefaultRootWindow (display);
    int local_x = 0, local_y = 0;
    Window child = None;
    // The same translation the constructor used gives window-local coordinates; the returned child
    // is not needed here.
    XTranslateCoordinates (display, root, (Window) _window, x, y, &local_x, &local_y, &child);
    // Each event is stamped 20 ms after the one before, so the times strictly increase.
    _time += 20;

    XEvent event {};
    // Motion and button events share these fields under their own structs.
    const auto fill = [&] (auto& e)
    {
        e.type = type;
        e.display = display;
        e.window = (Window) _window;
        e.root = root;
        e.time = (Time) _time;
        e.x = local_x;
        e.y = local_y;
        e.x_root = x;
        e.y_root = y;
        e.state = state;
        e.same_screen = True;
    };
    long mask = 0;
    if (type == MotionNotify)
    {
        fill (event.xmotion);
        // A drag is sent under every motion mask a listener may have chosen: button-1 motion,
        // any-button motion and plain pointer motion.
        mask = (state & Button1Mask) != 0 ? (Button1MotionMask | ButtonMotionMask | PointerMotionMask) : PointerMotionMask;
    }
    else
    {
        fill (event.xbutton);
        event.xbutton.button = Button1;
        mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    }
    // With propagate False the event goes only to clients that selected a bit of mask on _window;
    // XFlush sends it now rather than with the next request.
    XSendEvent (display, (Window) _window, False, mask, &event);
    XFlush (display);
}
} // namespace ormo::test
