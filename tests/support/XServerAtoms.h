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
} // namespace ormo::test
