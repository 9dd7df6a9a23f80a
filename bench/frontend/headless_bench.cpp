// The headless runner on jag_ball.j64 for 3000 frames, inline and with the
// emulation thread: frames per second of the whole loop and of retro_run
// alone, and the front-end's own share of the loop (loop time minus
// retro_run time), which should stay under 2 %. The figures are those of the
// runner's TIMING line.
#include "bench/bench.h"

#include "shell/app.h"
#include "shell/cli.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include "tests/support/test_paths.h"


namespace {

constexpr uint32_t kFrames = 3000;

// Runs the App with standard error in a file; the TIMING line, or empty.
std::string timedRun(const std::string &cart, bool thread)
{
    cx::CliArgs args;
    args.headless = true;
    args.content = {cart};
    args.frames = kFrames;
    args.emuThread = thread ? 1 : 0;

    const char *base = getenv("TMPDIR");
    std::string errPath = std::string(base && *base ? base : "/tmp") + "/corvane-bench-err-XXXXXX";
    const int errFd = mkstemp(errPath.data());
    if (errFd < 0)
        return {};
    fflush(stderr);
    const int saved = dup(2);
    dup2(errFd, 2);
    int code;
    {
        cx::App app;
        code = app.run(args);
    }
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(errFd);

    std::string timing;
    std::ifstream in(errPath);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("TIMING ", 0) == 0)
            timing = line;
    unlink(errPath.c_str());
    if (code != 0)
        printf("  the run ended with %d\n", code);
    return timing;
}

void report(const char *mode, const std::string &timing)
{
    unsigned frames = 0;
    double loop = 0, loopFps = 0, run = 0, runFps = 0;
    if (sscanf(timing.c_str(), "TIMING %u frames: loop %lf s (%lf fps), retro_run %lf s (%lf fps)", &frames, &loop,
               &loopFps, &run, &runFps) != 5 ||
        loop <= 0.0) {
        printf("  %-16s no TIMING line\n", mode);
        return;
    }
    printf("  %-16s loop %7.1f fps   retro_run %7.1f fps   front-end share %5.2f %%\n", mode, loopFps, runFps,
           (loop - run) / loop * 100.0);
}

void headless_runner()
{
    const std::string cart = std::string(testpaths::kTestData) + "/homebrew/jag_ball.j64";
    if (!std::filesystem::exists(cart)) {
        printf("  test data missing: %s\n", cart.c_str());
        return;
    }
    printf("  jag_ball.j64, %u frames\n", kFrames);
    report("inline", timedRun(cart, false));
    report("emulation thread", timedRun(cart, true));
}

}  // namespace

CORVANE_BENCH(headless_runner);
