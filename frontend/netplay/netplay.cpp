#include "netplay/netplay.h"

#include "host/core_events.h"
#include "shell/cli.h"

#include <cstdio>

namespace cx {

void Netplay::onUiEvent(const CoreEvent &) {}

void Netplay::afterFrame() {}

void Netplay::stop()
{
    role.store(NetOff);
    link.store(0);
}

bool netplayInit(App &, const CliArgs &args)
{
    if (args.netplay.empty())
        return true;
    fputs("netplay: not available in this build\n", stderr);
    return false;
}

int netplayHeadlessCheck(App &, const CliArgs &args)
{
    if (args.netplayExpectLink <= 0 && args.netplayExpectDiscovery <= 0)
        return 0;
    fputs("netplay: SKIP netplay is not available in this build\n", stdout);
    return 77;
}

}  // namespace cx
