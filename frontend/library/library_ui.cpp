#include "library/library_ui.h"

#include "shell/app.h"

namespace cx {

void drawLibrary(App &app)
{
    // Before the window decides whether it shows.
    app.library.pump();
    // A zoom burst is written once, after its last step.
    app.library.flushZoom();
}

}  // namespace cx
