// Save-state slots, the automatic state and the offer to resume. Not in this
// build yet: no automatic state is ever due, no slot saves or loads, no slot
// has a file, nothing is offered and no thumbnail is cached.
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

bool App::saveState(int32_t, bool, const EmuThread::GiveUp &)
{
    return false;
}

std::string App::statePath(int32_t)
{
    return {};
}

std::string App::thumbPath(int32_t)
{
    return {};
}

void App::offerResume() {}

void App::invalidateThumbs() {}

}  // namespace cx
