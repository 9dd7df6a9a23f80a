#include "desktop/desktop.h"

#include "shell/app.h"
#include "shell/host_reads.h"

namespace cx {

// Runs the command at once and returns when it is done. Only the disc
// commands are in this build; the others do nothing yet.
void App::runNativeCommand(platform::Cmd cmd, int32_t arg)
{
    switch (cmd) {
    case platform::Cmd::DiscToggleTray: {
        // The tray's state is read where it is changed, so the toggle goes
        // the other way from the tray as it is, not as last published.
        const bool ran = runOnCore(
            [this] {
                host.discSetEject(!host.discInfo().ejected);
                debug.rearmBreakpoints();
            },
            commandGiveUp());
        debug.rearmBreakpoints();
        if (!ran)
            toastHalted();
        return;
    }
    case platform::Cmd::DiscSelect: {
        const CoreHost::DiscInfo info = host.discInfo();
        if (arg < 0 || (uint32_t)arg >= info.count)
            return;
        const bool ran = runOnCore(
            [this, arg] {
                host.discSetIndex((unsigned)arg);
                debug.rearmBreakpoints();
            },
            commandGiveUp());
        debug.rearmBreakpoints();
        if (!ran)
            toastHalted();
        return;
    }
    case platform::Cmd::DiscAdd:
        showDiscDialog();
        return;
    default:
        return;
    }
}

}  // namespace cx
