#include "library/library_ui.h"

#include "shell/app.h"

namespace cx {

void drawLibrary(App &app)
{
    // Before the window decides whether it shows.
    app.library.pump();
}

}  // namespace cx
