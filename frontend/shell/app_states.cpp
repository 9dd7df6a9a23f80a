// Save-state slots and the automatic state. Not in this build yet: no
// automatic state is ever due and no slot loads.
#include "shell/app.h"

namespace cx {

bool App::autoSave(const EmuThread::GiveUp &)
{
    return false;
}

bool App::loadState(int32_t)
{
    return false;
}

}  // namespace cx
