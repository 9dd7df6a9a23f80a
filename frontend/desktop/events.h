// Native commands as SDL user events: the tray's click callback may run on
// any thread, so it queues the command and the UI thread's event handler
// decodes it and runs it.
#pragma once

#include "desktop/commands.h"

union SDL_Event;

namespace cx {
namespace platform {

// Pushes the command event: SDL_EVENT_USER with the code "CXNC", the command
// in data1 and the argument in data2, both sign-extended. A full queue loses
// the command without a word.
void postCommand(Cmd cmd, int arg);

// For a command event with a command 1 to 53: sets cmd and arg from the low
// 32 bits of data1 and data2 and returns true. Anything else returns false
// and leaves both untouched, so the caller goes on with its other events.
bool decodeCommandEvent(const SDL_Event &event, Cmd &cmd, int &arg);

}  // namespace platform
}  // namespace cx
