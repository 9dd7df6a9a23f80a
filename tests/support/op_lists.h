// Object lists built in main RAM for the Object Processor tests and the
// benchmark: the phrase fields put together by name.
#pragma once

#include "chips/tom.h"
#include "debug/cxdebug.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"

#include <stdint.h>

#include <vector>

namespace oplist {

// One captured object as the debugger table hands it over: phrase n is
// pNhi << 32 | pNlo.
inline cx_debug_op_obj Record(uint32_t address, uint32_t type, uint32_t phrases, uint64_t p0, uint64_t p1 = 0,
                              uint64_t p2 = 0)
{
    cx_debug_op_obj r = {};
    r.address = address;
    r.type = type;
    r.phrases = phrases;
    r.p0hi = (uint32_t)(p0 >> 32);
    r.p0lo = (uint32_t)p0;
    r.p1hi = (uint32_t)(p1 >> 32);
    r.p1lo = (uint32_t)p1;
    r.p2hi = (uint32_t)(p2 >> 32);
    r.p2lo = (uint32_t)p2;
    return r;
}

// First phrase of a bitmap (type 0) or scaled bitmap (type 1).
struct Header
{
    uint32_t type = 0;
    uint32_t ypos = 0;
    uint32_t height = 0;
    uint32_t link = 0;  // byte address
    uint32_t data = 0;  // byte address
};

inline uint64_t Phrase1(const Header &h)
{
    return (uint64_t)(h.type & 7) | (uint64_t)(h.ypos & 0x7FF) << 3 | (uint64_t)(h.height & 0x3FF) << 14 |
           (uint64_t)((h.link >> 3) & 0x7FFFF) << 24 | (uint64_t)((h.data >> 3) & 0x1FFFFF) << 43;
}

// Second phrase of a bitmap.
struct Layout
{
    int32_t xpos = 0;
    uint32_t depth = 4;  // 16 bits per pixel
    uint32_t pitch = 1;
    uint32_t dwidth = 1;
    uint32_t iwidth = 1;
    uint32_t index = 0;
    bool reflect = false, rmw = false, trans = false;
    uint32_t firstpix = 0;
};

inline uint64_t Phrase2(const Layout &l)
{
    return (uint64_t)((uint32_t)l.xpos & 0xFFF) | (uint64_t)(l.depth & 7) << 12 | (uint64_t)(l.pitch & 7) << 15 |
           (uint64_t)(l.dwidth & 0x3FF) << 18 | (uint64_t)(l.iwidth & 0x3FF) << 28 |
           (uint64_t)(l.index & 0xFF) << 37 | (uint64_t)l.reflect << 45 | (uint64_t)l.rmw << 46 |
           (uint64_t)l.trans << 47 | (uint64_t)(l.firstpix & 0x3F) << 49;
}

inline uint64_t Phrase3(uint32_t hscale, uint32_t vscale, uint32_t remainder)
{
    return (uint64_t)(hscale & 0xFF) | (uint64_t)(vscale & 0xFF) << 8 | (uint64_t)(remainder & 0xFF) << 16;
}

// Branch (type 3) and stop (type 4) objects.
inline uint64_t Branch(uint32_t cc, uint32_t ypos, uint32_t target)
{
    return 3 | (uint64_t)(ypos & 0x7FF) << 3 | (uint64_t)(cc & 7) << 14 | (uint64_t)((target >> 3) & 0x7FFFF) << 24;
}

inline uint64_t Stop(bool interrupt, uint64_t payload = 0) { return 4 | (interrupt ? 8u : 0u) | payload << 4; }
inline uint64_t GpuObject(uint64_t payload) { return 2 | payload << 3; }

inline void Put(uint32_t address, uint64_t phrase)
{
    SetBE32(jaguarMainRAM + address, (uint32_t)(phrase >> 32));
    SetBE32(jaguarMainRAM + address + 4, (uint32_t)phrase);
}

inline uint64_t Get(uint32_t address)
{
    return (uint64_t)GetBE32(jaguarMainRAM + address) << 32 | GetBE32(jaguarMainRAM + address + 4);
}

inline void SetOLP(uint32_t address)
{
    SetBE16(tomRam8 + TOM_OLP, address & 0xFFFF);
    SetBE16(tomRam8 + TOM_OLP + 2, address >> 16);
}

// A bitmap object at `at`: its three phrases (the third unused).
inline void PutBitmap(uint32_t at, const Header &h, const Layout &l)
{
    Put(at, Phrase1(h));
    Put(at + 8, Phrase2(l));
    Put(at + 16, 0);
}

inline void PutScaled(uint32_t at, Header h, const Layout &l, uint64_t p3)
{
    h.type = 1;
    Put(at, Phrase1(h));
    Put(at + 8, Phrase2(l));
    Put(at + 16, p3);
}

// 16-bit line-buffer position x (may be negative: TOM RAM below $F01800).
inline uint16_t Line(int32_t x) { return GetBE16(tomRam8 + TOM_LINE_BUFFER + 2 * x); }
inline void SetLine(int32_t x, uint16_t v) { SetBE16(tomRam8 + TOM_LINE_BUFFER + 2 * x, v); }

// The debugger tools' small capture: a bitmap of 8 x 4 16-bit pixels at
// $1000 (its data at $8000, half-line 40), a GPU object and a stop object.
inline std::vector<cx_debug_op_obj> ThreeObjects()
{
    Header h;
    h.ypos = 40;
    h.height = 4;
    h.link = 0x1020;
    h.data = 0x8000;
    Layout l;
    l.depth = 4;
    l.iwidth = 2;
    l.dwidth = 2;
    return {Record(0x1000, 0, 2, Phrase1(h), Phrase2(l)), Record(0x1020, 2, 1, GpuObject(7)),
            Record(0x1028, 4, 1, Stop(true))};
}

}  // namespace oplist
