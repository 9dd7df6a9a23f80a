// Save-state slots, the automatic state and the offer to resume. Not in this
// build yet: no automatic state is ever due, no slot loads, nothing is
// offered and no thumbnail is cached.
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

void App::offerResume() {}

void App::invalidateThumbs() {}

}  // namespace cx
