// Cheats: the per-game cheat manager, the community cheat store and the
// hooks the application calls around loads, state loads and headless
// checks. Cheat files, codes and the store are not in this build yet: no
// cheat reaches the core, and a headless check that asks about cheats fails
// instead of passing unchecked.
#pragma once

#include <string>

namespace cx {

class App;
class Worker;
struct CliArgs;

class CheatManager
{
public:
    bool gameLoaded = false;
};

// The community cheat store; its jobs run on the given worker.
class CheatStore
{
public:
    explicit CheatStore(Worker &worker) : worker(worker) {}
    CheatStore(const CheatStore &) = delete;
    CheatStore &operator=(const CheatStore &) = delete;

    Worker &worker;
};

void cheatsInit(App &app, const CliArgs &args);
void cheatsShutdown(App &app);
void cheatsPump(App &app);
void cheatsAfterLoad(App &app);
void cheatsOnClose(App &app);
void cheatsAfterStateLoad(App &app);
// True when every --expect-ram byte matches and no cheat option was refused.
// Runs on the thread that owns the core.
bool cheatsHeadlessCheck(App &app, const CliArgs &args);
// For --cheats-community-install: installs the loaded cartridge's pack and
// returns whether it succeeded; true when the option is absent.
bool cheatsHeadlessCommunity(App &app, const CliArgs &args);

}  // namespace cx
