// Operations of the content session that the emulation paths call and that
// other parts of the session fill in: the GDB host attach, the debugger's
// halt service, the file-change watch, the swap guard and the title. Notices
// are only counted (and echoed in headless runs) until the notice list is
// drawn.
#include "shell/app.h"

#include <stdio.h>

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

void App::toast(const std::string &text, double, int)
{
    ++toastCount;
    if (headless)
        fprintf(stderr, "[osd] %s\n", text.c_str());
}

void App::guardSwap() {}

void App::updateTitle() {}

}  // namespace cx
