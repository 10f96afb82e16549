#pragma once

namespace ormo
{
/** Whether the host application is the active application. On Linux the
    framework learns that only from a focus-in on one of its own windows, which
    an editor embedded in a host's window may never get, so there the answer is
    always true. Message thread. */
bool is_host_foreground();
} // namespace ormo
