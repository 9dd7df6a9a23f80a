// A window's pixels read from the X server at a moment the test chooses
// (the program's own --screenshot fires at a fixed frame count, too early
// for a game that a test opens later by hand).
#pragma once

#include "tests/support/screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdlib.h>

#include <string>

namespace xgrab {

// The bit position of a colour mask's lowest set bit.
inline int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

inline int &GrabErrors()
{
    static int errors = 0;
    return errors;
}

// A window gone or not viewable answers XGetImage with an error; Xlib's
// default handler would end the test process.
inline int CountError(Display *, XErrorEvent *)
{
    ++GrabErrors();
    return 0;
}

// Reads the window (its id as xdotool prints it, in decimal) on the display
// of DISPLAY as 8-bit RGB; false when it cannot be read.
inline bool Grab(const std::string &windowId, Screenshot &shot)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = (Window)strtoul(windowId.c_str(), nullptr, 10);
    GrabErrors() = 0;
    XErrorHandler previous = XSetErrorHandler(CountError);
    XWindowAttributes attrs;
    XImage *image = nullptr;
    if (XGetWindowAttributes(display, window, &attrs) && attrs.map_state == IsViewable)
        image = XGetImage(display, window, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(previous);
    bool ok = false;
    if (image && GrabErrors() == 0 && image->bits_per_pixel >= 24) {
        const int r = MaskShift(image->red_mask), g = MaskShift(image->green_mask), b = MaskShift(image->blue_mask);
        shot.width = (uint32_t)image->width;
        shot.height = (uint32_t)image->height;
        shot.channels = 3;
        shot.rows.resize((size_t)shot.width * shot.height * 3);
        uint8_t *out = shot.rows.data();
        for (uint32_t y = 0; y < shot.height; ++y)
            for (uint32_t x = 0; x < shot.width; ++x) {
                const unsigned long pixel = XGetPixel(image, (int)x, (int)y);
                *out++ = (uint8_t)(pixel >> r);
                *out++ = (uint8_t)(pixel >> g);
                *out++ = (uint8_t)(pixel >> b);
            }
        ok = true;
    }
    if (image)
        XDestroyImage(image);
    XCloseDisplay(display);
    return ok;
}

}  // namespace xgrab
