// Save-state slots and the automatic state. Not in this build yet: no
// automatic state is ever due.
#include "shell/app.h"

namespace cx {

bool App::autoSave(const EmuThread::GiveUp &)
{
    return false;
}

}  // namespace cx
