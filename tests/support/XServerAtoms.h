#pragma once

namespace ormo::test
{
/** Makes Xlib safe for several threads, as hosts do before they load a plug-in:
    the framework's OpenGL thread shares its X connection. The first Xlib call of
    the process; call before the framework starts. */
void init_x_threads();

/** When DISPLAY is set: opens an X connection of the test process's own and
    interns the window-manager atoms that a bare Xvfb lacks (the framework's
    first window would otherwise end the process with BadAtom). The connection
    stays open until exit, so the server keeps the atoms. Call before the
    framework starts. */
void keep_window_manager_atoms();

/** Reports X errors on stderr and goes on, as the framework's own handler does in
    a standalone application and hosts do for their plug-ins. A test process is
    neither, so Xlib's default handler would end it, for instance when the
    framework asks about a window of another test process on the same display
    (which may hold the keyboard focus) just as that process closes it. */
void keep_going_after_x_errors();
} // namespace ormo::test
