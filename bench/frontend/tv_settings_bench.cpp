// The TV settings catalogue as the Settings screen asks for it before every
// frame and intent: 1,000 builds on a headless App over the real core's
// option table, and the time per build (aim: under 0.2 ms). After the first
// build nothing reads a file but the theme listing, once a second.
#include "bench/bench.h"

#include "host/core_host.h"
#include "shell/app.h"
#include "shell/cli.h"
#include "tv/app_host.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

void tv_settings_catalogue()
{
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }
    {
        cx::App app;
        cx::CliArgs args;
        args.headless = true;
        std::string error;
        if (!app.initSdl(args) || !app.paths.resolve(dir, error)) {
            printf("  the headless App did not start: %s\n", error.c_str());
        } else {
            app.loadConfig();
            app.wireHost();
            cx::CoreHost::instance().probeOptions();
            const int kBuilds = 1000;
            const size_t rows = app.tvHost->settingRows().size();
            size_t total = 0;
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kBuilds; i++)
                total += app.tvHost->settingRows().size();
            const double ms = benchSeconds(start) * 1e3 / kBuilds;
            printf("  %zu rows: %.4f ms per build (aim: under 0.2 ms)%s\n", rows, ms,
                   total == rows * kBuilds ? "" : ", the row count changed");
            app.shutdown();
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

CORVANE_BENCH(tv_settings_catalogue);
