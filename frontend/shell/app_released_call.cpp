// The released call: a short command on the thread that owns the core that
// first lets a debugger halt go, for the interface's disc entries.
#include "shell/app.h"

namespace cx {

bool App::callReleased(const std::function<void()> &command)
{
    const EmuThread::GiveUp giveUp = releaseForCall();
    // A command given up (the core halted again before the thread took it)
    // never runs later: the claim flag of the submission sees to that.
    const bool ran = runOnCore(
        [this, &command] {
            command();
            debug.rearmBreakpoints();
        },
        giveUp);
    debug.rearmBreakpoints();
    return ran;
}

}  // namespace cx
