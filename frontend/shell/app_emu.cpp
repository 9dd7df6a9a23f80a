// The application's side of the emulation thread and the core host's hooks.
// Frames do not run on the thread yet, so start-up never starts it; stopping
// is complete, since shutdown must never leave a running thread behind.
#include "shell/app.h"

#include <stdio.h>
#include <stdlib.h>

namespace cx {

void App::wireHost() {}

void App::startEmuThread() {}

void App::stopEmuThread()
{
    if (!emu.active())
        return;
    if (emu.stop(3000)) {
        host.poster = nullptr;
        return;
    }
    fputs("[emu] the emulation thread did not stop within 3 s (the core is blocked); exiting without unloading\n",
          stderr);
    fflush(stderr);
    _Exit(3);
}

}  // namespace cx
