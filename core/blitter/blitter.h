// Blitter: register file, launch path, blit engines, bus timing and the blit memo.
#pragma once

#include "debug/cxdebug.h"  // cx_debug_blit, the launch-log record

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#define BLITTER_STATE_SIZE 463
#define BLITTER_HUNG_STATE_SIZE 7
#define BLITTER_RAM_SIZE 256
#define BLITTER_DBG_LOG_SLOTS 256

// Register offsets in the file (address - $F02200).
enum
{
    BLIT_A1_BASE = 0x00,
    BLIT_A1_FLAGS = 0x04,
    BLIT_A1_CLIP = 0x08,
    BLIT_A1_PIXEL = 0x0C,
    BLIT_A1_STEP = 0x10,
    BLIT_A1_FSTEP = 0x14,
    BLIT_A1_FPIXEL = 0x18,
    BLIT_A1_INC = 0x1C,
    BLIT_A1_FINC = 0x20,
    BLIT_A2_BASE = 0x24,
    BLIT_A2_FLAGS = 0x28,
    BLIT_A2_MASK = 0x2C,
    BLIT_A2_PIXEL = 0x30,
    BLIT_A2_STEP = 0x34,
    BLIT_B_CMD = 0x38,
    BLIT_B_COUNT = 0x3C,
    BLIT_B_SRCD = 0x40,
    BLIT_B_DSTD = 0x48,
    BLIT_B_DSTZ = 0x50,
    BLIT_B_SRCZ1 = 0x58,
    BLIT_B_SRCZ2 = 0x60,
    BLIT_B_PATD = 0x68,
    BLIT_B_IINC = 0x70,
    BLIT_B_ZINC = 0x74,
    BLIT_B_STOP = 0x78,
    BLIT_B_I3 = 0x7C,
    BLIT_B_Z3 = 0x8C,
};

// B_CMD bits.
enum : uint32_t
{
    BLIT_SRCEN = 1u << 0,
    BLIT_SRCENZ = 1u << 1,
    BLIT_SRCENX = 1u << 2,
    BLIT_DSTEN = 1u << 3,
    BLIT_DSTENZ = 1u << 4,
    BLIT_DSTWRZ = 1u << 5,
    BLIT_CLIP_A1 = 1u << 6,
    BLIT_UPDA1F = 1u << 8,
    BLIT_UPDA1 = 1u << 9,
    BLIT_UPDA2 = 1u << 10,
    BLIT_DSTA2 = 1u << 11,
    BLIT_GOURD = 1u << 12,
    BLIT_GOURZ = 1u << 13,
    BLIT_TOPBEN = 1u << 14,
    BLIT_TOPNEN = 1u << 15,
    BLIT_PATDSEL = 1u << 16,
    BLIT_ADDDSEL = 1u << 17,
    BLIT_CMPDST = 1u << 25,
    BLIT_BCOMPEN = 1u << 26,
    BLIT_DCOMPEN = 1u << 27,
    BLIT_BKGWREN = 1u << 28,
    BLIT_BUSHI = 1u << 29,
    BLIT_SRCSHADE = 1u << 30,
};
#define BLIT_LFU(fn) ((uint32_t)(fn) << 21)

// The register file: big-endian bytes at offset = address - $F02200; the
// 64-bit data registers are stored with their two longs exchanged.
extern uint8_t blitter_ram[BLITTER_RAM_SIZE];

// A 64-bit data register as the blitter's data path holds it: the long
// written at the register's address is its low long, so its low word is the
// pixel-mode pixel and its four 16-bit lanes, lane 0 in bits 48-63, are the
// stored lanes 0 to 3 that the intensity and Z registers feed.
static inline uint64_t BlitterRegHw64(uint32_t offset)
{
    uint64_t v;
    memcpy(&v, blitter_ram + offset, 8);
    return __builtin_bswap64(v);  // the eight bytes big-endian
}

// A 64-bit data register's value as the program wrote it (high long first).
static inline uint64_t BlitterReg64(uint32_t offset)
{
    const uint64_t v = BlitterRegHw64(offset);
    return v << 32 | v >> 32;
}

extern uint32_t blitterBusyClks;    // remaining busy-time estimate, clocks
extern uint8_t blitterHung;         // a launched command can never finish
extern uint16_t blitterHungICount;  // inner count shown in the status while hung
extern uint8_t blitterNestedWarned; // the nested-launch warning was logged

// Allocator of the launch-log ring (calloc by default); tests swap it to
// make the allocation fail.
extern void *(*blitDbgRingAlloc)(size_t count, size_t size);

void BlitterInit(void);
void BlitterReset(void);
void BlitterDone(void);

// Register accessors: only the low 8 bits of the address are used; the
// requester is the bus master's id (2 DSP, 3 GPU, anything else the 68000).
uint8_t BlitterReadByte(uint32_t address, uint32_t who);
uint16_t BlitterReadWord(uint32_t address, uint32_t who);
uint32_t BlitterReadLong(uint32_t address, uint32_t who);
// TOM's window onto the blitter: $F02200-$F0229F; the last whole long in it
// starts $9C bytes in.
#define BLITTER_WINDOW 0xF02200u
#define BLITTER_WINDOW_LAST_LONG 0x9Cu

void BlitterWriteByte(uint32_t address, uint8_t data, uint32_t who);
void BlitterWriteWord(uint32_t address, uint16_t data, uint32_t who);
void BlitterWriteLong(uint32_t address, uint32_t data, uint32_t who);

// What a whole aligned long read at offset o (a multiple of 4) returns: the
// status at B_CMD, A1_PIXEL at $04, A2_PIXEL at $2C, else the long stored.
static inline uint32_t BlitterRegisterLong(uint32_t o)
{
    if (o == BLIT_B_CMD)
        return blitterHung ? ((uint32_t)blitterHungICount << 16) | 0x1200 : 0x00000805;
    const uint32_t at = o == 0x04 ? (uint32_t)BLIT_A1_PIXEL : o == 0x2C ? (uint32_t)BLIT_A2_PIXEL : o;
    uint32_t v;
    memcpy(&v, blitter_ram + at, 4);
    return __builtin_bswap32(v);
}

// Where a whole aligned long written at offset o is stored (the scattered
// intensity and Z registers aside): the data registers' two longs are
// exchanged.
static inline uint32_t BlitterLongSlot(uint32_t o) { return o - 0x40 <= 0x6F - 0x40 ? o ^ 4 : o; }

// Accesses that do nothing but read or store the register file (aligned,
// no busy time left to charge, a store neither to B_CMD nor to the scattered
// registers), for a bus master with a direct path here; false leaves the
// access to BlitterReadLong or BlitterWriteLong.
static inline bool BlitterReadLongQuiet(uint32_t address, uint32_t *value)
{
    const uint32_t o = address & 0xFF;
    if ((o & 3) || blitterBusyClks != 0)
        return false;
    *value = BlitterRegisterLong(o);
    return true;
}

static inline bool BlitterWriteLongQuiet(uint32_t address, uint32_t data)
{
    const uint32_t o = address & 0xFF;
    if ((o & 3) || o == BLIT_B_CMD || o - 0x7C <= 0x9B - 0x7C || blitterBusyClks != 0)
        return false;
    const uint32_t be = __builtin_bswap32(data);
    memcpy(blitter_ram + BlitterLongSlot(o), &be, 4);
    return true;
}

void BlitterTimingTick(uint32_t clocks);
uint32_t BlitterTimingGetBusy(void);
void BlitterTimingSetBusy(uint32_t busy);

int BlitterNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x);
int BlitterNeverEndsApprox(uint32_t b_cmd);
int BlitterIsHung(void);

uint32_t BlitterStateSave(uint8_t *buffer);
uint32_t BlitterStateLoad(const uint8_t *buffer);
uint32_t BlitterHungStateSize(void);
uint32_t BlitterHungStateSave(uint8_t *buffer);
uint32_t BlitterHungStateLoad(const uint8_t *buffer);
void BlitterHungStateReset(void);

void BlitterDbgLogEnable(int on, const uint32_t *frameCounter);
uint32_t BlitterDbgLogHead(void);
int BlitterDbgLogGet(uint32_t seq, cx_debug_blit *out);
void BlitterDbgLogReset(void);

// Engines.
void BlitterMidsummer2(void);  // accurate engine: runs the blit in the register file
void blitter_blit(uint32_t cmd);  // fast engine
// Forgets what the engines decoded from earlier launches (the fast engine's
// state, the accurate engine's kept set-up).
void BlitterResetDecodeState(void);
// The accurate engine's streamlined fill, copy and pixel-line paths are used
// (default 1); with 0 every blit runs the general sequencer, which gives the
// same result.
extern int32_t blitterStreamlined;

// Engine comparison harness: a developer tool that runs each launch through
// both engines from the same start, keeps the accurate result and logs the
// differences.
void BlitterCompareEnable(int on);
int BlitterCompareIsEnabled(void);
void BlitterCompareSetFrame(uint32_t frame);
void BlitterCompareSetFrameWindow(uint32_t first, uint32_t last);
void BlitterCompareSetCmdMask(uint32_t mask, uint32_t value);
void BlitterCompareSetVerbose(int on);
void BlitterCompareGetStats(uint32_t *total, uint32_t *differing, uint32_t *skipped);
void BlitterCompareDumpCmdStats(void);
void BlitterRunComparison(void);
// Allocator of the harness's two main-RAM copies (malloc by default); tests
// swap it to make the allocation fail.
extern void *(*blitCmpAlloc)(size_t size);

// Blit memo.
extern int32_t blitMemoMode;       // non-zero while the blit memo is on
extern int32_t blitMemoRecording;  // non-zero while a blit's reads are recorded

// Placeholder recorders of the memo hooks, read by tests.
struct BlitMemoCall
{
    uint32_t address;
    uint32_t size;
    uint32_t value;
};
extern uint32_t blitMemoWriteHookCalls;
extern BlitMemoCall blitMemoLastWrite;
extern uint32_t blitMemoNoteReadCalls;
extern BlitMemoCall blitMemoLastRead;
extern uint32_t blitMemoReplayCalls;

void BlitMemoSetMode(int mode);
void BlitMemoNotifyEngine(int accurate);
int BlitMemoLaunch(void);  // 1 when the memo handled the launch
void BlitMemoWriteHook(uint32_t address, uint32_t size, uint32_t value);
void BlitMemoNoteRead(uint32_t address, uint32_t size);
// A shadow-plane store made while a blit is recorded (kind 1 true colour,
// 2 uniform sub-samples, 6 a sub-sample block of N x N words).
void BlitMemoNoteShadow(int kind, uint32_t address, uint16_t cry, uint16_t fraction, const uint32_t *samples);
void BlitMemoFrame(void);
void BlitMemoFlush(void);
// Writes the queued writes of skipped blits into RAM now.
void BlitMemoReplaySkipRun(void);
void BlitMemoShutdown(void);
// Forgets every record without writing queued skipped blits (RAM is being
// replaced: state load, reset). BlitMemoFlush writes them first.
void BlitMemoDiscard(void);
// Writes the queued skipped blits first when [address, address + size)
// touches a page one of them writes.
void BlitMemoBeforeAccess(uint32_t address, uint32_t size);
extern uint32_t blitMemoHits, blitMemoMisses, blitMemoDirty, blitMemoExecThrough;
extern uint32_t blitMemoVerifyRuns, blitMemoVerifyFails;
extern void *(*blitMemoAlloc)(size_t);
