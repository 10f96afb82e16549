#pragma once

#include <cstdint>
#include <vector>

namespace ormo::test
{
/** The pixels of a screen area as 0xRRGGBB, row by row, read from the root window
    of the X display (what is on screen, whichever program drew it). Empty when
    there is no display or the area is not on the screen. */
std::vector<std::uint32_t> grab_screen (int x, int y, int width, int height);

/** Whether the window under the screen point is a window inside `ancestor` (a native
    window id), and not `ancestor` itself: another program's window embedded there. */
bool embedded_window_at (unsigned long ancestor, int x, int y);
} // namespace ormo::test
