// The runner start-up hands over to in a windowed run. The interactive loop
// is not in this build yet: it ends at once with success. The headless
// runner is in app_headless.cpp.
#include "shell/app.h"

namespace cx {

int App::runInteractive(const CliArgs &)
{
    return 0;
}

}  // namespace cx
