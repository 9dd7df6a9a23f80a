/*
 * Turns the list SDL hands a dialog callback into the chosen path or an empty string. On a failure
 * it builds a notice and posts it as a kEventDialogFailed user event whose data1 is an SDL_strdup
 * copy of the text; takeDialogFailure reads and frees that copy when the event is taken, and the
 * posting side frees it only when the copy or the push fails.
 */
#include "shell/dialog_result.h"

#include "shell/events.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_stdinc.h>

#include <stdio.h>

namespace cx {

const char kDialogInsteadDropOrArgument[] = "Drop the file on the window or give it on the command line.";
const char kDialogInsteadCoverTile[] = "Drop the image on the game's tile.";

std::string dialogFailureText(const std::string &reason, const std::string &instead)
{
    // An empty SDL error still gives a whole sentence, e.g. reason "" becomes "Could not open a
    // file dialog: no reason given."
    std::string text = "Could not open a file dialog: " + (reason.empty() ? std::string("no reason given") : reason);
    if (text.back() != '.')
        text += '.';
    if (!instead.empty())
        text += " " + instead;
    return text;
}

std::string dialogChoice(const char *const *files, const std::string &instead)
{
    // A list whose first entry is null is a cancel: it returns "" and posts nothing.
    if (files)
        return files[0] ? std::string(files[0]) : std::string();
    const std::string text = dialogFailureText(SDL_GetError(), instead);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    event.user.code = (Sint32)kEventDialogFailed;
    event.user.data1 = SDL_strdup(text.c_str());
    // After a successful push the queued event holds the copy, so it must not be freed here.
    if (event.user.data1 && SDL_PushEvent(&event))
        return std::string();
    // Nobody will show it: the log is all that is left.
    SDL_free(event.user.data1);
    fprintf(stderr, "[dialog] %s\n", text.c_str());
    return std::string();
}

std::string takeDialogFailure(const SDL_Event &event)
{
    char *text = static_cast<char *>(event.user.data1);
    if (!text)
        return std::string();
    const std::string notice(text);
    SDL_free(text);
    return notice;
}

}  // namespace cx
