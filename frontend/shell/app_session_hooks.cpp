// Operations of the content session that the emulation paths call and that
// other parts of the session fill in: the GDB host attach, the debugger's
// halt service, the file-change watch and the debug boot plan of a load. Not
// in this build yet: no load halts at boot.
#include "shell/app.h"

namespace cx {

void App::attachGdbHostOnCore() {}

void App::haltWait()
{
    emu.serveDebugLane(4);
    if (debug.views.pending(debug.viewSerial.load()))
        debug.fillViews();
}

void App::syncDebug() {}

void App::pollContentChange() {}

App::DebugBoot App::planDebugBoot(const std::string &)
{
    return {};
}

void App::armDebugBootOnCore(const DebugBoot &) {}

void App::finishDebugBoot(const DebugBoot &, bool, const std::string &) {}

}  // namespace cx
