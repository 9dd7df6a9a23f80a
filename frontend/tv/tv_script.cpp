// The TV script runner of the application: timed gamepad steps read from a
// file. Not in this build yet: a script is refused, and a run without one
// has nothing to do.
#include "shell/app.h"
#include "shell/cli.h"

#include <cstdio>

namespace cx {

namespace {

const char kTvScriptNotBuilt[] = "--tv-test-script: TV mode is not available in this build\n";

}  // namespace

int App::runTvScript(const CliArgs &args)
{
    if (args.tvTestScript.empty())
        return 0;
    fputs(kTvScriptNotBuilt, stderr);
    return 2;
}

bool App::tvScriptBegin(const CliArgs &args, bool)
{
    if (args.tvTestScript.empty())
        return true;
    fputs(kTvScriptNotBuilt, stderr);
    return false;
}

void App::tvScriptStep() {}

void App::tvScriptFrameEnd() {}

void App::tvScriptEnd() {}

}  // namespace cx
