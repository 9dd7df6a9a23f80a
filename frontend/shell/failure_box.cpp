/*
 * Sends a startup failure to the copy that started this one, else to an SDL error box when
 * windowed with a display, returning true only when the box was asked for.
 */
#include "shell/failure_box.h"

#include "host/start_report.h"

#include <stdlib.h>

namespace cx {

namespace {

[[maybe_unused]] bool variableSet(const char *name)
{
    const char *value = getenv(name);
    return value && *value;
}

}  // namespace

bool displayPresent()
{
#if defined(_WIN32) || defined(__APPLE__)
    return true; // a desktop session always has one there
#else
    return variableSet("DISPLAY") || variableSet("WAYLAND_DISPLAY");
#endif
}

bool tellFailure(const char *title, const std::string &text, bool headless, MessageBoxCall show)
{
    // A starting copy that takes the text shows it itself, so no box follows.
    if (tellStartChannel(text))
        return false;
    if (headless || !displayPresent() || !show)
        return false;
    show(SDL_MESSAGEBOX_ERROR, title, text.c_str(), nullptr);
    return true;
}

}  // namespace cx
