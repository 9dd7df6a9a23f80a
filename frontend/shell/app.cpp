#include "shell/app.h"

namespace cx {

App::App() = default;

App::~App() = default;

int App::run(const CliArgs &)
{
    // Start-up, the window and the headless runner are not built yet; a run
    // ends at once with success.
    return 0;
}

}  // namespace cx
