#pragma once

namespace ormo::test
{
/** When DISPLAY is set: opens an X connection of the test process's own and
    interns the window-manager atoms that a bare Xvfb lacks (the framework's
    first window would otherwise end the process with BadAtom). The connection
    stays open until exit, so the server keeps the atoms. Call before the
    framework starts. */
void keep_window_manager_atoms();
} // namespace ormo::test
