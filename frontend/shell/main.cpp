// Program entry: parse the command line, answer help, version and the native
// menu dump, otherwise run the application; when graphics failed to start,
// relaunch on the software renderer or explain in a message box, and explain
// any other failure that ended the run before its window likewise.
#include "desktop/platform.h"
#include "host/start_report.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "shell/failure_box.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdio>
#include <string>

int main(int argc, char *argv[])
{
    // Before anything reads the environment or starts a thread.
    cx::takeStartChannel();
    cx::CliArgs args;
    const cx::CliOutcome parsed = cx::parseCommandLine(argc, argv, args);
    fputs(parsed.out.c_str(), stdout);
    fputs(parsed.err.c_str(), stderr);
    if (parsed.done)
        return parsed.code;
    if (args.dumpNativeMenu)
        return cx::platform::dumpNativeMenu();

    int code = 1;
    std::string failure, startupFailure, dataDir;
    {
        cx::App app;
        code = app.run(args);
        failure = app.graphicsFailure;
        startupFailure = app.startupFailure;
        dataDir = app.paths.dataDir;
    }
    // The App is gone by now, so its window is closed before the box shows.
    if (!failure.empty() && !cx::retrySoftwareOpenGL(argc, argv, dataDir, code))
        cx::tellFailure(cx::kGraphicsFailureTitle, failure, false);
    else if (!startupFailure.empty())
        cx::tellFailure(cx::kStartupFailureTitle, startupFailure, args.headless);
    return code;
}
