// Save RAM of the loaded content, kept in ".srm" files in the save folder.
#include "host/core_host.h"

namespace cx {

void CoreHost::loadSaveRam()
{
}

bool CoreHost::flushSaveRam(bool force)
{
    return true;
}

}  // namespace cx
