// The two runners start-up hands over to. The interactive loop and the
// headless runner are not in this build yet: each ends at once with
// success.
#include "shell/app.h"

namespace cx {

int App::runInteractive(const CliArgs &)
{
    return 0;
}

int App::runHeadless(const CliArgs &)
{
    return 0;
}

}  // namespace cx
