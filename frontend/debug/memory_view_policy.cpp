/*
 * Decides whether a memory-tool write may go ahead and splits an allowed write into pokes.
 * decideWrite walks the write region by region and refuses at the first piece that is unmapped,
 * never writable, ROM, inside a kBlocked register, or register or palette space without
 * permission. planWrite then mirrors palette bytes into both colour tables and merges adjacent
 * addresses.
 */
#include "debug/memory_view_policy.h"

#include "debug/memory_view_regions.h"

#include <cstdio>
#include <map>

namespace cx::memview {

const BlockedRegister kBlocked[6] = {
    {0xF02238, 4, "B_CMD", "writing it starts a blit"},
    {0xF02114, 4, "G_CTRL", "writing it starts or stops the GPU"},
    {0xF1A114, 4, "D_CTRL", "writing it starts or stops the DSP"},
    {0xF00020, 4, "OLP", "it is the Object Processor's list pointer"},
    {0xF1A148, 4, "LTXD", "writing it transmits on the serial port"},
    {0xF1A14C, 4, "RTXD", "writing it transmits on the serial port"},
};

namespace {

constexpr uint64_t kBusSize = 0x1000000;

// Ranges are half-open: [0,4) and [4,8) do not overlap, while [0,5) and [4,8) do.
bool memviewOverlaps(uint64_t begin, uint64_t end, uint64_t otherBegin, uint64_t otherEnd)
{
    return begin < otherEnd && otherBegin < end;
}

// Any shared byte counts: a 4-byte write at $F02236 shares two bytes with B_CMD at $F02238 and is
// caught.
const BlockedRegister *memviewBlockedIn(uint64_t begin, uint64_t end)
{
    for (const BlockedRegister &row : kBlocked)
        if (memviewOverlaps(begin, end, row.address, (uint64_t)row.address + row.length))
            return &row;
    return nullptr;
}

WriteDecision memviewRefuse(int code, std::string message)
{
    WriteDecision decision;
    decision.code = code;
    decision.message = std::move(message);
    return decision;
}

}  // namespace

const BlockedRegister *blockedRegisters(int &count)
{
    count = (int)(sizeof kBlocked / sizeof kBlocked[0]);
    return kBlocked;
}

const BlockedRegister *blockedRegisterAt(uint32_t address, uint32_t length)
{
    return memviewBlockedIn(address, (uint64_t)address + length);
}

WriteDecision decideWrite(const std::vector<cx_debug_region> &regions, uint32_t address, uint32_t length,
                          bool registerWritesAllowed)
{
    const uint64_t end = (uint64_t)address + length;
    // Zero length is refused too. The 64-bit end catches a write that runs off the bus; for
    // example, 4 bytes at $FFFFFE end at $1000002.
    if (length == 0 || address >= kBusSize || end > kBusSize)
        return memviewRefuse(-1, "the write leaves the Jaguar's 24-bit address space");
    char text[160];
    uint64_t cursor = address;
    // Each pass checks the part of the write that lies inside one region, then moves the cursor to
    // that region's end or the write's end. A write that spans regions is therefore refused if any
    // one region refuses it.
    while (cursor < end) {
        const int index = regionIndexAt(regions, (uint32_t)cursor);
        if (index < 0)
            return memviewRefuse(-1, notMappedText((uint32_t)cursor));
        const cx_debug_region &region = regions[(size_t)index];
        const char *name = region.name ? region.name : "region";
        const uint64_t regionEnd = (uint64_t)region.base + region.size;
        // The checks run in this order, so a piece that is both ROM and never writable reports -2
        // with the never-writable text.
        if (region.flags & CX_DEBUG_REGION_NEVER_WRITABLE) {
            snprintf(text, sizeof text,
                     "%s ($%06X-$%06X) is never writable: the CD-ROM registers have side effects", name,
                     (unsigned)region.base, (unsigned)(regionEnd - 1));
            return memviewRefuse(-2, text);
        }
        if (region.flags & CX_DEBUG_REGION_ROM) {
            snprintf(text, sizeof text, "%s is read-only (ROM)", name);
            return memviewRefuse(-3, text);
        }
        const uint64_t pieceEnd = regionEnd < end ? regionEnd : end;
        if (const BlockedRegister *row = memviewBlockedIn(cursor, pieceEnd)) {
            snprintf(text, sizeof text, "%s ($%06X) is never written from here: %s", row->name,
                     (unsigned)row->address, row->reason);
            return memviewRefuse(-2, text);
        }
        const bool registers = region.flags & CX_DEBUG_REGION_REGISTERS;
        const bool palette = memviewOverlaps(cursor, pieceEnd, kClutBase, kClutEnd);
        // Without permission, palette bytes outside a register region get their own message;
        // register regions are named in theirs.
        if (!registerWritesAllowed && (registers || palette)) {
            if (!registers)
                return memviewRefuse(-2, "editing the palette (CLUT) needs \"Allow register writes\"");
            snprintf(text, sizeof text, "%s are hardware registers: tick \"Allow register writes\" to edit them",
                     name);
            return memviewRefuse(-2, text);
        }
        cursor = pieceEnd;
    }
    WriteDecision allowed;
    allowed.allowed = true;
    return allowed;
}

std::vector<WriteOp> planWrite(uint32_t address, const uint8_t *bytes, uint32_t length)
{
    // The map sorts the addresses and keeps one byte per address; where mirroring lands two inputs
    // on the same address, the later byte wins.
    std::map<uint32_t, uint8_t> placed;
    for (uint32_t i = 0; i < length; ++i) {
        const uint32_t at = address + i;
        if (at >= kClutBase && at < kClutEnd) {
            // This is the offset within a $200-byte table: $F00602 gives offset 2, so the byte
            // goes to $F00402 and $F00602.
            const uint32_t offset = at & (kClutTableSize - 1);
            placed[kClutBase + offset] = bytes[i];
            placed[kClutBase + kClutTableSize + offset] = bytes[i];
        } else {
            placed[at] = bytes[i];
        }
    }
    std::vector<WriteOp> pieces;
    for (const auto &[at, byte] : placed) {
        // A new piece starts wherever the next address is not one past the current piece. Example:
        // two bytes at $F005FF give three pieces: $F00400, $F005FF-$F00600 and $F007FF.
        if (pieces.empty() || pieces.back().address + (uint32_t)pieces.back().bytes.size() != at)
            pieces.push_back({at, {}});
        pieces.back().bytes.push_back(byte);
    }
    return pieces;
}

}  // namespace cx::memview
