// The headless runner start-up hands over to (the interactive loop is in
// app_loop.cpp). Not in this build yet: it ends at once with success.
#include "shell/app.h"

namespace cx {

int App::runHeadless(const CliArgs &)
{
    return 0;
}

}  // namespace cx
