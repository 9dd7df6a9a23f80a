// Host time of the settings store on a file of realistic size: load, save
// (one atomic write), lookups and a prefix walk. The application saves after
// every change, so save has to stay cheap.
#include "bench/bench.h"

#include "host/config.h"
#include "host/paths.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// About as many keys as a well-used installation: 118 core options, input
// bindings, recent files and library folders.
void fillSettings(cx::Config &cfg, int keys)
{
    for (int i = 0; i < keys; i++) {
        const char *family = i % 4 == 0 ? "opt.corvane_" : i % 4 == 1 ? "input.pads." : i % 4 == 2 ? "recent." : "video.";
        cfg.set(family + std::to_string(i), "/home/user/Games/Atari Jaguar/Some Title (World) " + std::to_string(i) + ".j64");
    }
}

void config_store()
{
    const char *base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/corvane-bench-XXXXXX";
    if (!mkdtemp(dir.data())) {
        printf("  no temporary folder\n");
        return;
    }
    const std::string file = dir + "/config.ini";
    const int kKeys = 2000, kRounds = 200;

    cx::Config cfg;
    cfg.path = file;
    fillSettings(cfg, kKeys);
    bool ok = cfg.save();

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; i++) {
        cfg.setInt("ui.counter", i);  // one change, as after a menu click
        ok = cfg.save() && ok;
    }
    const double save = benchSeconds(start) * 1e3 / kRounds;

    cx::Config loaded;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; i++)
        loaded.load(file);
    const double load = benchSeconds(start) * 1e3 / kRounds;
    ok = ok && loaded.entries.size() == cfg.entries.size();

    long sum = 0;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < 100; r++)
        for (int i = 0; i < kKeys; i += 4)
            sum += (long)loaded.get("opt.corvane_" + std::to_string(i)).size();
    const double get = benchSeconds(start) * 1e9 / (100.0 * kKeys / 4);

    size_t walked = 0;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; r++)
        walked += loaded.withPrefix("recent.").size();
    const double prefix = benchSeconds(start) * 1e6 / kRounds;

    printf("  %d keys: save %.3f ms, load %.3f ms, get %.0f ns, withPrefix(\"recent.\") %.1f us (%zu rests)%s\n",
           kKeys, save, load, get, prefix, walked / kRounds, ok && sum > 0 ? "" : ", but a step failed");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

CORVANE_BENCH(config_store);

}  // namespace
