#include "cheats/cheats.h"

#include "host/paths.h"
#include "shell/app.h"
#include "shell/cli.h"

#include <cstdio>

namespace cx {

namespace {

const char kNotBuilt[] = "headless: FAIL cheats are not available in this build\n";

bool asksForCheats(const CliArgs &args)
{
    return !args.expectRam.empty() || !args.cheatSet.empty() || !args.cheatOn.empty() || !args.cheatOnce.empty() ||
           !args.cheats.empty();
}

}  // namespace

bool loadChtFile(const std::string &path, ChtSet &set)
{
    set = ChtSet();
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return false;
    return loadChtText(std::string(bytes.begin(), bytes.end()), path, set);
}

void cheatsInit(App &, const CliArgs &) {}

void cheatsShutdown(App &) {}

void cheatsPump(App &) {}

void cheatsAfterLoad(App &) {}

void cheatsOnClose(App &) {}

void cheatsAfterStateLoad(App &) {}

bool cheatsHeadlessCheck(App &, const CliArgs &args)
{
    if (!asksForCheats(args))
        return true;
    fputs(kNotBuilt, stderr);
    return false;
}

bool cheatsHeadlessCommunity(App &, const CliArgs &args)
{
    if (!args.cheatsCommunityInstall)
        return true;
    fputs(kNotBuilt, stderr);
    return false;
}

}  // namespace cx
