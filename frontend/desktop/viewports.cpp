/*
 * Decides whether Dear ImGui windows may become windows of their own. decide takes the first
 * reason that applies, in order: the user's switch, a driver without real windows, Wayland, then
 * fullscreen. explain turns that reason into text for the interface. The driver tests are exact,
 * case-sensitive string comparisons.
 */
#include "desktop/viewports.h"

#include <string.h>

namespace cx {
namespace viewports {

bool defaultEnabled()
{
    return true;
}

bool driverIsWayland(const char *driver)
{
    return driver && strcmp(driver, "wayland") == 0;
}

bool driverIsDummy(const char *driver)
{
    // A null or empty driver name counts as no window system, so decide refuses viewports when no
    // driver is named.
    if (!driver || !*driver)
        return true;
    return strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0 || strcmp(driver, "evdev") == 0;
}

Decision decide(bool enabled, const char *driver, bool fullscreen)
{
    Decision d;
    if (!enabled)
        d.why = Why::UserOff;
    else if (driverIsDummy(driver))
        d.why = Why::NoWindowSystem;
    else if (driverIsWayland(driver))
        d.why = Why::Wayland;
    else if (fullscreen)
        d.why = Why::Fullscreen;
    else
        d.why = Why::None;
    // Example: enabled, driver "x11" and fullscreen true give Why::Fullscreen, so allowed is
    // false.
    d.allowed = d.why == Why::None;
    return d;
}

const char *explain(Why why)
{
    switch (why) {
    case Why::Wayland:
        return "Not available on Wayland: a program cannot position its own extra windows there, so they stay "
               "inside the main window. Starting with SDL_VIDEODRIVER=x11 (XWayland) turns this on.";
    case Why::Fullscreen:
        return "Windows stay inside the main window while it is fullscreen.";
    case Why::NoWindowSystem:
        return "There is no window system to make extra windows with.";
    // None and UserOff come here and get an empty text.
    default:
        return "";
    }
}

}  // namespace viewports
}  // namespace cx
