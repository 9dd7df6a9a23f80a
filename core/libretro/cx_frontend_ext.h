// The core's side of the private protocol with its own front-end, carried by
// the environment callback on command numbers outside the published range:
// a capability handshake, events, the front-end's BIOS files and no-content
// boot target, and the hand-over of the debugger table. A front-end that does
// not answer the handshake gets a plain core: no events, no queries.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "libretro/libretro.h"

// Command numbers.
#define CX_ENV_HANDSHAKE 0x25600    // CXExtHandshake: core asks, front-end fills flags
#define CX_ENV_EVENT 0x25601        // CXExtEvent: core tells
#define CX_ENV_BIOS_PATH 0x25602    // CXExtBiosPathQuery: core asks, front-end fills path
#define CX_ENV_BOOT_TARGET 0x25603  // int32_t: core asks, front-end fills it
#define CX_ENV_DEBUG_IFACE 0x25604  // the debugger table (CXDebugIface): core gives

#define CX_EXT_VERSION 1

// Handshake flags set by the front-end.
#define CX_EXT_CAP_PARTICIPATE 0x1  // without it the extension stays off
#define CX_EXT_CAP_BOOT 0x2         // offers BIOS paths and the boot target
#define CX_EXT_CAP_DEBUG 0x4        // wants the debugger table

// Event kinds.
enum
{
    CX_EVENT_LINK_UP = 1,           // value 1 for the voice modem; text: link mode (and peer host)
    CX_EVENT_LINK_DOWN = 2,         // text: link mode
    CX_EVENT_LINK_STATS = 3,        // value, a, b, c: the four counters of the last interval
    CX_EVENT_WIRE_SPEED = 4,        // value: speed factor (1 stock); a: 1 confirmed by the peer
    CX_EVENT_WATCHDOG = 5,          // value: frame; a, b: details; text: finding
    CX_EVENT_BIOS_IN_USE = 6,       // value: role; a: CRC-32; b: source; text: name or path
    CX_EVENT_BIOS_UNUSABLE = 7,     // value: role; text: the front-end's path
    CX_EVENT_GDB_STUB = 8,          // value: CX_GDB_STUB_*; a: port; text: "address:port" listened on
};

// What the GDB stub is doing, sent when it changes.
#define CX_GDB_STUB_CLOSED 0
#define CX_GDB_STUB_LISTENING 1  // open with no client: a halt waits for one
#define CX_GDB_STUB_CLIENT 2     // a client is connected

// Firmware roles of BIOS paths and firmware events.
#define CX_BIOS_ROLE_CART 1  // cartridge boot ROM
#define CX_BIOS_ROLE_CD 2    // CD BIOS

// Sources of a firmware-in-use event.
#define CX_BIOS_SOURCE_BUILTIN 0
#define CX_BIOS_SOURCE_SYSTEM_DIR 1
#define CX_BIOS_SOURCE_FRONTEND 2

// Records passed by pointer with the commands, in host byte order.
struct CXExtHandshake
{
    int32_t version;          // CX_EXT_VERSION
    const char *coreVersion;  // the core's build text, never null
    uint32_t flags;           // out: CX_EXT_CAP_*; 0 before the call
};

struct CXExtEvent
{
    int32_t kind;
    int32_t value;
    uint32_t a;
    uint32_t b;
    int32_t c;
    const char *text;  // or none; valid only during the call
};

struct CXExtBiosPathQuery
{
    int32_t role;      // CX_BIOS_ROLE_*
    const char *path;  // out: the front-end's chosen file, or none
};

// Handshake; called from retro_init with the build text.
void CXExtInit(retro_environment_t environCb, const char *coreVersion);
// Back to the inactive state; called from retro_deinit.
void CXExtDeinit(void);
bool CXExtActive(void);
// Active and every bit of mask offered.
bool CXExtHasCap(uint32_t mask);
// The front-end's file for a firmware role, copied into dst (emptied first).
bool CXExtBiosPath(int32_t role, char *dst, size_t size);
// The no-content boot runs the cartridge boot ROM with an empty slot (rather
// than the CD BIOS).
bool CXExtBootTarget(void);
void CXExtEmit(int32_t kind, int32_t value, uint32_t a, uint32_t b, int32_t c, const char *text);
// Events sent since the handshake.
uint32_t CXExtSentCount(void);
