/*
 * Reads the X server directly, opening a connection per call, to see what is really on screen.
 * grab_screen turns a root-window area into 0xRRGGBB pixels, whatever the visual's channel layout.
 * embedded_window_at walks the window tree down to the deepest mapped window under a point, then
 * back up looking for a given ancestor. The DisplayCloser deleter closes each connection on every
 * return path.
 */
#include "ScreenGrab.h"

// Xlib only here: its macros clash with the framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace ormo::test
{
namespace
{
struct DisplayCloser
{
    void operator() (Display* d) const { XCloseDisplay (d); }
};

using OwnedDisplay = std::unique_ptr<Display, DisplayCloser>;

/** The value of one colour channel in 0..255, from a pixel and the channel's mask. */
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // The mask shifted down gives the channel's largest value, which is scaled to 255: for the
    // 5-bit mask 0xF800 the shift is 11 and max is 31, so a full channel gives 31 * 255 / 31 =
    // 255.
    const auto max = mask >> shift;
    return (std::uint32_t) (((pixel & mask) >> shift) * 255u / max);
}
} // namespace

std::vector<std::uint32_t> grab_screen (int x, int y, int width, int height)
{
    OwnedDisplay display (XOpenDisplay (nullptr));
    if (display == nullptr || width <= 0 || height <= 0)
        return {};

    const auto root = DefaultRootWindow (display.get());
    XSync (display.get(), False);
    XImage* image = XGetImage (display.get(), root, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    std::vector<std::uint32_t> pixels;
    // The product is taken in size_t so that a large area is not multiplied in int.
    pixels.reserve ((size_t) width * (size_t) height);
    for (int row = 0; row < height; ++row)
    {
        for (int col = 0; col < width; ++col)
        {
            const auto p = XGetPixel (image, col, row);
            pixels.push_back ((channel (p, image->red_mask) << 16) | (channel (p, image->green_mask) << 8) | channel (p, image->blue_mask));
        }
    }
    XDestroyImage (image);
    return pixels;
}

bool embedded_window_at (unsigned long ancestor, int x, int y)
{
    OwnedDisplay display (XOpenDisplay (nullptr));
    if (display == nullptr)
        return false;

    const auto root = DefaultRootWindow (display.get());
    XSync (display.get(), False);

    // Down the mapped windows under the point to the deepest one.
    Window deepest = root;
    for (;;)
    {
        int local_x = 0, local_y = 0;
        Window child = None;
        if (! XTranslateCoordinates (display.get(), root, deepest, x, y, &local_x, &local_y, &child) || child == None)
            break;
        deepest = child;
    }
    // The point lies on the ancestor itself, with no mapped child of it there, and that does not
    // count as an embedded window.
    if (deepest == (Window) ancestor)
        return false;

    // Up from there: is the ancestor on the way to the root?
    for (Window w = deepest; w != root && w != None;)
    {
        Window root_return = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (! XQueryTree (display.get(), w, &root_return, &parent, &children, &count))
            return false;
        if (children != nullptr)
            XFree (children);
        // Each parent is checked, so a window at any depth below the ancestor counts; reaching the
        // root ends the walk with false.
        if (parent == (Window) ancestor)
            return true;
        w = parent;
    }
    return false;
}
} // namespace ormo::test
