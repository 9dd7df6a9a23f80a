// What the UI thread reads of the core host's mounted disc and picture: the
// live members when no owner thread is set or the caller is the owner, else
// the copies in the snapshot the UI thread pinned last (the emulation thread
// owns the live ones while it runs).
#pragma once

#include "host/core_host.h"

#include <cstdint>
#include <string>

namespace cx {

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
