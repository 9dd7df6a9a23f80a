// The one rule every write from the memory tools passes: which bytes of the
// bus may be written, with which words a write is refused, and how a write
// is cut into contiguous pokes (a palette byte goes into both colour tables).
#pragma once

#include "debug/cxdebug.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx::memview {

// A hardware register never written from here, whatever the permission.
struct BlockedRegister {
    uint32_t address;
    uint32_t length;
    const char *name;
    const char *reason;
};

extern const BlockedRegister kBlocked[6];

// The palette's two colour tables: A at $F00400, B at $F00600.
constexpr uint32_t kClutBase = 0xF00400;
constexpr uint32_t kClutEnd = 0xF00800;
constexpr uint32_t kClutTableSize = 0x200;

const BlockedRegister *blockedRegisters(int &count);
// The first kBlocked row sharing a byte with [address, address + length),
// or null.
const BlockedRegister *blockedRegisterAt(uint32_t address, uint32_t length);

struct WriteDecision {
    bool allowed = false;
    int code = 0; // 0, or -1 unmapped, -2 not writable from here, -3 ROM
    std::string message;
};

// Checks a write of `length` bytes at `address` as a whole against the
// region list.
WriteDecision decideWrite(const std::vector<cx_debug_region> &regions, uint32_t address, uint32_t length,
                          bool registerWritesAllowed);

struct WriteOp {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

// The contiguous pieces of a write in ascending address order; palette
// bytes land in both tables at the same offset.
std::vector<WriteOp> planWrite(uint32_t address, const uint8_t *bytes, uint32_t length);

}  // namespace cx::memview
