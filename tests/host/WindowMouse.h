#pragma once

namespace ormo::test
{
/** The left mouse button on a window of the screen, driven by X events sent to that
    window alone: the events go through the X server to whichever client listens
    there (the plug-in's own connection), while the pointer and every other window
    of the display stay untouched, so tests running beside this one see nothing of it.

    It talks to the deepest window under a screen point, inside `ancestor` (a native
    window id), that takes button presses. Positions are screen positions. */
class WindowMouse
{
public:
    WindowMouse (unsigned long ancestor, int x, int y);
    ~WindowMouse();

    WindowMouse (const WindowMouse&) = delete;
    WindowMouse& operator= (const WindowMouse&) = delete;

    /** Whether a window taking button presses was found there. */
    bool found() const noexcept { return _window != 0; }
    unsigned long window() const noexcept { return _window; }

    /** A move there, then the button goes down. */
    void press (int x, int y);
    /** A move with the button down. */
    void drag_to (int x, int y);
    void release (int x, int y);

private:
    void _send (int type, int x, int y, unsigned state);

    void* _display = nullptr;
    unsigned long _window = 0;
    unsigned long _time = 0;
};
} // namespace ormo::test
