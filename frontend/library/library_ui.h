// The library window. Not in this build yet: nothing is drawn, but the
// service is pumped every frame so scan results, covers and messages reach
// the entries in a running program.
#pragma once

namespace cx {

class App;

// Called once per UI frame by the desktop interface, whether or not the
// window is shown.
void drawLibrary(App &app);

}  // namespace cx
