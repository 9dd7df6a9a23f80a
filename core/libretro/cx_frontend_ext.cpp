/*
 * Holds the private front-end protocol's state in file statics. CXExtInit clears that state and
 * offers the handshake. Only when the front-end answers and sets the participate flag does it keep
 * the callback and flags, and hand over the debugger table if asked. Every query and event checks
 * that state first, so without a completed handshake they return false or send nothing.
 * CXExtDeinit puts everything back to inactive.
 */
#include "libretro/cx_frontend_ext.h"

#include <string.h>

#include "debug/gdbstub.h"

static retro_environment_t extEnviron = nullptr;  // none while inactive
static bool extActive = false;
static uint32_t extCaps = 0;
static uint32_t extSent = 0;

void CXExtDeinit(void)
{
    extEnviron = nullptr;
    extActive = false;
    extCaps = 0;
    extSent = 0;
}

void CXExtInit(retro_environment_t environCb, const char *coreVersion)
{
    // Clearing first means a refused or failed handshake leaves the extension inactive rather than
    // keeping an earlier session's callback and flags.
    CXExtDeinit();
    if (!environCb)
        return;
    CXExtHandshake handshake = {CX_EXT_VERSION, coreVersion ? coreVersion : "", 0};
    if (!environCb(CX_ENV_HANDSHAKE, &handshake) || !(handshake.flags & CX_EXT_CAP_PARTICIPATE))
        return;
    extEnviron = environCb;
    extCaps = handshake.flags;
    extActive = true;
    if (extCaps & CX_EXT_CAP_DEBUG)
        environCb(CX_ENV_DEBUG_IFACE, const_cast<cx_debug_iface *>(CXDebugIface()));
}

bool CXExtActive(void) { return extActive; }

// Every bit of mask must be offered. With flags 0x3 (participate and boot), mask 0x6 fails because
// bit 0x4 is missing.
bool CXExtHasCap(uint32_t mask) { return extActive && (extCaps & mask) == mask; }

bool CXExtBiosPath(int32_t role, char *dst, size_t size)
{
    if (!dst || size == 0)
        return false;
    dst[0] = '\0';
    if (!CXExtHasCap(CX_EXT_CAP_BOOT))
        return false;
    CXExtBiosPathQuery query = {role, nullptr};
    if (!extEnviron(CX_ENV_BIOS_PATH, &query) || !query.path)
        return false;
    // strnlen stops at size, so a path of size characters or more gives len >= size and is refused
    // rather than truncated. The copy of len + 1 bytes includes the terminator.
    const size_t len = strnlen(query.path, size);
    if (len == 0 || len >= size)
        return false;
    memcpy(dst, query.path, len + 1);
    return true;
}

bool CXExtBootTarget(void)
{
    if (!CXExtHasCap(CX_EXT_CAP_BOOT))
        return false;
    int32_t target = 0;
    // Only an answer of 1 selects the cartridge boot ROM; an unanswered command or any other value
    // gives false.
    return extEnviron(CX_ENV_BOOT_TARGET, &target) && target == 1;
}

void CXExtEmit(int32_t kind, int32_t value, uint32_t a, uint32_t b, int32_t c, const char *text)
{
    if (!extActive)
        return;
    // Counts every event handed to the front-end, whether or not the front-end handles it.
    extSent++;
    CXExtEvent event = {kind, value, a, b, c, text};
    extEnviron(CX_ENV_EVENT, &event);
}

uint32_t CXExtSentCount(void) { return extSent; }
