// The application object: owns every front-end service, starts them from the
// command line, runs the program and tears it down in a fixed order.
#pragma once

#include "host/paths.h"
#include "shell/cli.h"

#include <string>

namespace cx {

class App {
public:
    App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;
    ~App();

    // Runs the program with the parsed command line; returns the exit code.
    int run(const CliArgs &args);

    // Why graphics could not start; empty when they started or were never
    // tried. The entry reads it after run to relaunch or explain.
    std::string graphicsFailure;
    // The data layout; its data directory is handed to a relaunched copy.
    Paths paths;
};

}  // namespace cx
