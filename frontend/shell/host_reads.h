// What the UI thread reads of the core host's session. Whether a game is
// loaded is read live, after the read is announced. The mounted disc and the
// picture are the live members when no owner thread is set or the caller is
// the owner, else the copies in the snapshot the UI thread pinned last (the
// emulation thread owns the live ones while it runs).
#pragma once

#include "host/core_host.h"

#include <cstdint>
#include <string>

namespace cx {

// Whether a game is loaded. The read is announced first, so one made while
// the UI thread waits inside a call to the emulation thread is logged.
inline bool hostGameLoaded(CoreHost &host)
{
    host.noteWaitingRead("isLoaded");
    return host.isLoaded();
}

inline uint32_t hostDiscChangeCount(const CoreHost &host)
{
    return host.onOwner() ? host.discChangeCount : host.pinned.discChangeCount;
}

// The image the core runs (a playlist's mounted disc).
inline const std::string &hostContentPath(const CoreHost &host)
{
    return host.onOwner() ? host.mountedPath : host.pinned.mountedPath;
}

// Its name without folders and extension, as states are named after it.
inline const std::string &hostContentStem(const CoreHost &host)
{
    return host.onOwner() ? host.displayName : host.pinned.displayName;
}

// The display aspect of the running core's picture.
inline float hostAspect(const CoreHost &host)
{
    return host.onOwner() ? host.aspectLive() : host.pinned.aspect;
}

}  // namespace cx
