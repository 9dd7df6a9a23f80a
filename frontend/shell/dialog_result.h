// How a native file or folder dialog ended. SDL calls a dialog's callback
// with a list holding the chosen file, with an empty list (or, from zenity,
// an empty name) when the user cancelled, and with no list when no dialog
// could be shown, SDL's error then saying why. A cancel stays silent; a
// failure becomes a notice, so a menu entry never does nothing unexplained.
// Every dialog callback starts with dialogChoice.
#pragma once

#include <SDL3/SDL_events.h>

#include <string>

namespace cx {

// What the user can do instead when no file dialog can be shown; each is
// the second sentence of the failure notice.
extern const char kDialogInsteadDropOrArgument[];  // content, discs, BIOS images
extern const char kDialogInsteadCoverTile[];       // a game's cover image

// "Could not open a file dialog: <reason>." followed by `instead` when it
// is not empty.
std::string dialogFailureText(const std::string &reason, const std::string &instead);

// The chosen path, or "" for a cancel or a failure. On a failure the notice
// (with SDL_GetError() of the calling thread as its reason) goes to the UI
// thread as a kEventDialogFailed event. Safe on any thread.
std::string dialogChoice(const char *const *files, const std::string &instead = std::string());

// The notice a kEventDialogFailed event carries; frees its payload. Empty
// for an event without one.
std::string takeDialogFailure(const SDL_Event &event);

}  // namespace cx
