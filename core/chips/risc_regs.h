// The register file, flags register and save-state pieces the GPU and the
// DSP keep alike, written once over a view of one processor's globals.
//
// What differs between the two stays in gpu*.cpp / dsp*.cpp: the GPU's
// HIDATA and 32-bit accumulator against the DSP's modulo, 40-bit
// accumulator and sixth interrupt line; the control register's action bits;
// each state block's own layout (the offsets are listed per processor and
// checked against the shared record sizes below).
#pragma once

#include "common/byteorder.h"

#include <stdint.h>
#include <string.h>

// G_FLAGS and D_FLAGS bits.
enum : uint32_t
{
    RISC_FLAG_Z = 0x01,
    RISC_FLAG_C = 0x02,
    RISC_FLAG_N = 0x04,
    RISC_FLAG_IMASK = 0x08,
    RISC_FLAG_CLEARS = 0x3E00,  // latch clear requests of lines 0-4, read as 0
    RISC_FLAG_REGPAGE = 0x4000,
};

// References onto one processor's registers.
struct RiscRegisterFile
{
    uint8_t *ram;
    uint32_t ramBase, ramSize;
    uint32_t &pc;
    uint32_t &flags;
    uint32_t &matrixControl;
    uint32_t &pointerToMatrix;
    uint32_t &dataOrganization;
    uint32_t &control;
    uint32_t &divControl;
    uint32_t &remain;
    uint8_t &z, &n, &c;
    uint32_t *bank0, *bank1;
    uint32_t *&reg, *&alt;
    uint32_t &first, &second;
    int32_t &inExec;
    int32_t &release;
};

// Bank 1 current (and bank 0 the alternate) when `bank1`, else the reverse.
inline void RiscSelectBanks(const RiscRegisterFile &f, bool bank1)
{
    f.reg = bank1 ? f.bank1 : f.bank0;
    f.alt = bank1 ? f.bank0 : f.bank1;
}

// Bank 1 is current when REGPAGE is set and IMASK clear.
inline void RiscUpdateRegisterBanks(const RiscRegisterFile &f)
{
    RiscSelectBanks(f, (f.flags & RISC_FLAG_REGPAGE) && !(f.flags & RISC_FLAG_IMASK));
}

// The flags register as read: Z, C and N folded in from their bytes, the
// write-only clear bits read as 0.
inline uint32_t RiscReadFlags(const RiscRegisterFile &f)
{
    f.z = f.z != 0;
    f.c = f.c != 0;
    f.n = f.n != 0;
    f.flags = (f.flags & ~7u) | f.z | (f.c << 1) | (f.n << 2);
    return f.flags & ~RISC_FLAG_CLEARS;
}

// Stores `v` into the flags register: IMASK can only be cleared by a write,
// Z, C and N go to their bytes, and bits 9-13 clear control latches 6-10.
// Bank selection is left to the caller (its timing differs per writer).
// Returns true when the write cleared IMASK.
inline bool RiscStoreFlags(const RiscRegisterFile &f, uint32_t v)
{
    uint32_t old = f.flags;
    uint32_t imask = old & v & RISC_FLAG_IMASK;
    bool imaskCleared = (old & RISC_FLAG_IMASK) && !imask;
    f.flags = (v & ~RISC_FLAG_IMASK) | imask;
    f.z = v & 1;
    f.c = (v >> 1) & 1;
    f.n = (v >> 2) & 1;
    f.control &= ~((f.flags & RISC_FLAG_CLEARS) >> 3);
    return imaskCleared;
}

// `v` with byte lane `lane` (0 = most significant) replaced by `byte`.
inline uint32_t RiscReplaceLane(uint32_t v, uint32_t lane, uint32_t byte)
{
    uint32_t shift = 8 * (3 - (lane & 3));
    return (v & ~(0xFFu << shift)) | ((byte & 0xFF) << shift);
}

// A word store into the divide control long at register offset $1C or $1E.
inline void RiscStoreDivControlWord(const RiscRegisterFile &f, uint32_t offset, uint16_t data)
{
    if (offset == 0x1C)
        f.divControl = (f.divControl & 0x0000FFFF) | ((uint32_t)data << 16);
    else
        f.divControl = (f.divControl & 0xFFFF0000) | data;
}

// A word `data` merged into long `v` at the half `address` selects.
inline uint32_t RiscMergeWord(uint32_t v, uint32_t address, uint16_t data)
{
    return (address & 2) ? (v & 0xFFFF0000) | data : (v & 0x0000FFFF) | ((uint32_t)data << 16);
}

// Power-on values of the registers both processors share: both banks and
// the flags bytes cleared, bank 0 current, the PC at the start of local RAM,
// no data organisation, and the processor's own initial flags and control.
inline void RiscResetRegisters(const RiscRegisterFile &f, uint32_t flags, uint32_t control)
{
    memset(f.bank0, 0, 32 * sizeof(uint32_t));
    memset(f.bank1, 0, 32 * sizeof(uint32_t));
    RiscSelectBanks(f, false);
    f.pc = f.ramBase;
    f.flags = flags;
    f.z = f.n = f.c = 0;
    f.matrixControl = 0;
    f.pointerToMatrix = 0;
    f.dataOrganization = 0xFFFFFFFF;
    f.control = control;
    f.divControl = 0;
    f.remain = 0;
    f.inExec = 0;
    f.release = 0;
}

inline uint32_t RiscGetReg(const RiscRegisterFile &f, uint32_t index) { return index < 32 ? f.reg[index] : 0; }

inline void RiscSetReg(const RiscRegisterFile &f, uint32_t index, uint32_t value)
{
    if (index < 32)
        f.reg[index] = value;
}

// ---------------------------------------------------------------------------
// Save-state records. Each processor's block starts with its local RAM and
// PC, and holds the control record and the field record below at offsets of
// its own; multi-byte values are little-endian.

// The control record: flags, matrix control and address, data organisation,
// control, divide control (longs), Z, N, C (bytes), bank 0, bank 1.
constexpr uint32_t RISC_REC_FLAGS = 0;
constexpr uint32_t RISC_REC_MTXC = 4;
constexpr uint32_t RISC_REC_MTXA = 8;
constexpr uint32_t RISC_REC_END = 12;
constexpr uint32_t RISC_REC_CTRL = 16;
constexpr uint32_t RISC_REC_DIVCTRL = 20;
constexpr uint32_t RISC_REC_Z = 24;
constexpr uint32_t RISC_REC_N = 25;
constexpr uint32_t RISC_REC_C = 26;
constexpr uint32_t RISC_REC_BANK0 = 27;
constexpr uint32_t RISC_REC_BANK1 = RISC_REC_BANK0 + 128;
constexpr uint32_t RISC_CONTROL_RECORD_SIZE = RISC_REC_BANK1 + 128;

// The field record: first and second instruction fields, the execution
// loop's nesting count and the release flag, four longs.
constexpr uint32_t RISC_REC_FIRST = 0;
constexpr uint32_t RISC_REC_SECOND = 4;
constexpr uint32_t RISC_REC_IN_EXEC = 8;
constexpr uint32_t RISC_REC_RELEASE = 12;
constexpr uint32_t RISC_FIELD_RECORD_SIZE = 16;

inline void RiscSaveRamAndPC(const RiscRegisterFile &f, uint8_t *buffer)
{
    memcpy(buffer, f.ram, f.ramSize);
    PutLE32(buffer + f.ramSize, f.pc);
}

inline void RiscLoadRamAndPC(const RiscRegisterFile &f, const uint8_t *buffer)
{
    memcpy(f.ram, buffer, f.ramSize);
    f.pc = GetLE32(buffer + f.ramSize);
}

inline void RiscSaveControlRecord(const RiscRegisterFile &f, uint8_t *p)
{
    PutLE32(p + RISC_REC_FLAGS, f.flags);
    PutLE32(p + RISC_REC_MTXC, f.matrixControl);
    PutLE32(p + RISC_REC_MTXA, f.pointerToMatrix);
    PutLE32(p + RISC_REC_END, f.dataOrganization);
    PutLE32(p + RISC_REC_CTRL, f.control);
    PutLE32(p + RISC_REC_DIVCTRL, f.divControl);
    p[RISC_REC_Z] = f.z;
    p[RISC_REC_N] = f.n;
    p[RISC_REC_C] = f.c;
    for (int i = 0; i < 32; i++) {
        PutLE32(p + RISC_REC_BANK0 + 4 * i, f.bank0[i]);
        PutLE32(p + RISC_REC_BANK1 + 4 * i, f.bank1[i]);
    }
}

inline void RiscLoadControlRecord(const RiscRegisterFile &f, const uint8_t *p)
{
    f.flags = GetLE32(p + RISC_REC_FLAGS);
    f.matrixControl = GetLE32(p + RISC_REC_MTXC);
    f.pointerToMatrix = GetLE32(p + RISC_REC_MTXA);
    f.dataOrganization = GetLE32(p + RISC_REC_END);
    f.control = GetLE32(p + RISC_REC_CTRL);
    f.divControl = GetLE32(p + RISC_REC_DIVCTRL);
    f.z = p[RISC_REC_Z] != 0;
    f.n = p[RISC_REC_N] != 0;
    f.c = p[RISC_REC_C] != 0;
    for (int i = 0; i < 32; i++) {
        f.bank0[i] = GetLE32(p + RISC_REC_BANK0 + 4 * i);
        f.bank1[i] = GetLE32(p + RISC_REC_BANK1 + 4 * i);
    }
}

// Where a processor's block puts the control record (the bank byte follows
// it) and the field record; RAM and PC always open the block.
struct RiscStateLayout
{
    uint32_t controlRecord;
    uint32_t fieldRecord;
};

// Bit 0 of the bank byte that follows the control record: bank 1 current.
// Bits 1-2 hold the flags write still to retire (0-2).
inline uint8_t RiscBankBits(const RiscRegisterFile &f, int32_t retireDelay)
{
    return (uint8_t)((f.reg == f.bank1 ? 1 : 0) | ((retireDelay & 3) << 1));
}

// Selects the banks from the bank byte; returns the retiring delay, at most 2.
inline int32_t RiscLoadBankBits(const RiscRegisterFile &f, uint8_t bits)
{
    RiscSelectBanks(f, bits & 1);
    int32_t delay = (bits >> 1) & 3;
    return delay > 2 ? 2 : delay;
}

inline void RiscSaveFieldRecord(const RiscRegisterFile &f, uint8_t *p)
{
    PutLE32(p + RISC_REC_FIRST, f.first);
    PutLE32(p + RISC_REC_SECOND, f.second);
    PutLE32(p + RISC_REC_IN_EXEC, (uint32_t)f.inExec);
    PutLE32(p + RISC_REC_RELEASE, (uint32_t)f.release);
}

inline void RiscLoadFieldRecord(const RiscRegisterFile &f, const uint8_t *p)
{
    f.first = GetLE32(p + RISC_REC_FIRST) & 31;
    f.second = GetLE32(p + RISC_REC_SECOND) & 31;
    // The block is loaded between execution calls: no loop is running, and a
    // stale count would refuse every later catch-up.
    f.inExec = 0;
    f.release = (int32_t)GetLE32(p + RISC_REC_RELEASE);
}

// The shared part of a state block: RAM and PC, the control record, bit 0
// of the bank byte (the caller adds its own bits) and the field record.
inline void RiscSaveState(const RiscRegisterFile &f, const RiscStateLayout &at, uint8_t *buffer, int32_t retireDelay)
{
    RiscSaveRamAndPC(f, buffer);
    RiscSaveControlRecord(f, buffer + at.controlRecord);
    buffer[at.controlRecord + RISC_CONTROL_RECORD_SIZE] = RiscBankBits(f, retireDelay);
    RiscSaveFieldRecord(f, buffer + at.fieldRecord);
}

// Loads what RiscSaveState saved; returns the retiring delay of a flags write.
inline int32_t RiscLoadState(const RiscRegisterFile &f, const RiscStateLayout &at, const uint8_t *buffer)
{
    RiscLoadRamAndPC(f, buffer);
    RiscLoadControlRecord(f, buffer + at.controlRecord);
    RiscLoadFieldRecord(f, buffer + at.fieldRecord);
    return RiscLoadBankBits(f, buffer[at.controlRecord + RISC_CONTROL_RECORD_SIZE]);
}
