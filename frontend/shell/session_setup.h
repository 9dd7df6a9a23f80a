// The steps a content open and a BIOS-only boot share on the thread that
// owns the core, once the core host has loaded the session
// (app_content.cpp).
#pragma once

namespace cx {

class App;

// Sound at the session's sample rate with the settings' volume and queue
// target, emptied and playing.
void openSessionAudio(App &app);
// The GDB stub flag from the effective value of corvane_gdb_stub (a lock
// wins), and the GDB host attach.
void takeGdbStubSetting(App &app);

}  // namespace cx
