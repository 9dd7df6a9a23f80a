// The blitter's register file as the bus masters see it, the launch path
// that a write of B_CMD's low word runs, the busy-time estimate, the hung
// latch and the debug launch log.
#include "blitter/blitter.h"

#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/texdump.h"
#include "chips/texreplace.h"
#include "common/byteorder.h"
#include "machine/crash_detect.h"
#include "machine/jaguar.h"
#include "machine/log.h"
#include "machine/settings.h"

#include <stdlib.h>
#include <string.h>

uint8_t blitter_ram[BLITTER_RAM_SIZE];
uint32_t blitterBusyClks = 0;
uint8_t blitterHung = 0;
uint16_t blitterHungICount = 0;
uint8_t blitterNestedWarned = 0;
void *(*blitDbgRingAlloc)(size_t count, size_t size) = calloc;

static uint8_t blit_in_progress = 0;

static uint8_t blitDbgLogOn = 0;
static cx_debug_blit *blitDbgRing = nullptr;
static uint32_t blitDbgHead = 0;
static const uint32_t *blitDbgFramePtr = nullptr;

// The 68000's pending stall never grows past this many clocks.
static const uint32_t BL_M68K_STALL_CAP = 442780;
static const uint64_t BL_BUSY_CAP = 885560;

// Where the bytes of B_I3..B_I0 and B_Z3..B_Z0 ($7C-$9B) are stored: B_Ik
// and B_Zk feed stored lane k of the data registers (offsets r+2k, r+2k+1),
// which is lane k of the value the data path holds (BlitterRegHw64);
// 0xFF drops the byte.
static const uint8_t bl_scatter[32] = {
    0xFF, 0x6F, 0x46, 0x47,  // B_I3
    0xFF, 0x6D, 0x44, 0x45,  // B_I2
    0xFF, 0x6B, 0x42, 0x43,  // B_I1
    0xFF, 0x69, 0x40, 0x41,  // B_I0
    0x5E, 0x5F, 0x66, 0x67,  // B_Z3
    0x5C, 0x5D, 0x64, 0x65,  // B_Z2
    0x5A, 0x5B, 0x62, 0x63,  // B_Z1
    0x58, 0x59, 0x60, 0x61,  // B_Z0
};

void BlitterInit(void) { BlitterReset(); }
void BlitterDone(void) { BlitterReset(); }

void BlitterReset(void)
{
    memset(blitter_ram, 0, 0xA0);
    blitterHung = 0;
    blitterHungICount = 0;
    BlitterResetDecodeState();
}

// ---------------------------------------------------------------------------
// Busy charge

static void bl_charge_slow(uint32_t who)
{
    uint32_t clocks = blitterBusyClks;
    if (who == WHO_GPU) {
        if (!cxs.blitterTimingFull)
            return;
        blitterBusyClks = 0;
        GPUChargeBusStall(clocks);
    } else if (who == WHO_DSP) {
        blitterBusyClks = 0;
    } else {
        blitterBusyClks = 0;
        uint64_t owed = (uint64_t)busArbiter.stallOwed + clocks;
        busArbiter.stallOwed = owed > BL_M68K_STALL_CAP ? BL_M68K_STALL_CAP : (uint32_t)owed;
    }
}

// Run at the start of every byte step; the estimate is zero nearly always.
static inline void bl_charge(uint32_t who)
{
    if (blitterBusyClks != 0 && cxs.blitterBusTiming)
        bl_charge_slow(who);
}

// ---------------------------------------------------------------------------
// Reads

// One byte of the register window as it reads.
static inline uint8_t bl_read(uint32_t offset)
{
    if (offset - BLIT_B_CMD <= 3) {
        uint32_t status = blitterHung ? ((uint32_t)blitterHungICount << 16) | 0x1200 : 0x00000805;
        return (uint8_t)(status >> (8 * (3 - (offset - BLIT_B_CMD))));
    }
    if (offset - 0x04 <= 3)
        return blitter_ram[offset + 8];  // A1_PIXEL
    if (offset - 0x2C <= 3)
        return blitter_ram[offset + 4];  // A2_PIXEL
    return blitter_ram[offset];
}

// The busy charge runs before every byte; after the first of a word it
// finds nothing left to charge (or, for a GPU without full timing, charges
// nothing either time), so a word charges once.
uint8_t BlitterReadByte(uint32_t address, uint32_t who)
{
    bl_charge(who);
    return bl_read(address & 0xFF);
}

uint16_t BlitterReadWord(uint32_t address, uint32_t who)
{
    bl_charge(who);
    return (uint16_t)((bl_read(address & 0xFF) << 8) | bl_read((address + 1) & 0xFF));
}

// A whole aligned long reads as its two words would: the charge before the
// second word finds nothing left to charge (see BlitterReadByte), and the
// long lies in one region of the window.
uint32_t BlitterReadLong(uint32_t address, uint32_t who)
{
    const uint32_t o = address & 0xFF;
    if (o & 3) {
        uint32_t hi = BlitterReadWord(address, who);
        return (hi << 16) | BlitterReadWord(address + 2, who);
    }
    bl_charge(who);
    return BlitterRegisterLong(o);
}

// ---------------------------------------------------------------------------
// Writes

static void bl_launch(uint32_t who);

// One byte into the register file: the data registers and the scattered
// intensity and Z registers land where the engines read them.
static inline void bl_write(uint32_t offset, uint8_t data)
{
    if (offset - 0x40 <= 0x6F - 0x40) {
        blitter_ram[offset ^ 4] = data;
    } else if (offset - 0x7C <= 0x9B - 0x7C) {
        uint8_t to = bl_scatter[offset - 0x7C];
        if (to != 0xFF)
            blitter_ram[to] = data;
    } else {
        blitter_ram[offset] = data;
    }
}

void BlitterWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    bl_charge(who);
    bl_write(address & 0xFF, data);
}

void BlitterWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    bl_charge(who);
    bl_write(address & 0xFF, (uint8_t)(data >> 8));
    bl_write((address + 1) & 0xFF, (uint8_t)data);
    if ((address & 0xFF) == BLIT_B_CMD + 2)
        bl_launch(who);
}

// A whole aligned long writes as its two words would, in one store: the
// charge before the second word finds nothing left to charge, the data
// registers' two longs are exchanged as a whole, and a write of B_CMD
// launches after both words. The scattered intensity and Z registers go
// word by word.
void BlitterWriteLong(uint32_t address, uint32_t data, uint32_t who)
{
    const uint32_t o = address & 0xFF;
    if ((o & 3) || o - 0x7C <= 0x9B - 0x7C) {
        BlitterWriteWord(address, (uint16_t)(data >> 16), who);
        BlitterWriteWord(address + 2, (uint16_t)data, who);
        return;
    }
    bl_charge(who);
    SetBE32(blitter_ram + BlitterLongSlot(o), data);
    if (o == BLIT_B_CMD)
        bl_launch(who);
}

// ---------------------------------------------------------------------------
// Timing, never-ending commands, hung latch

void BlitterTimingTick(uint32_t clocks)
{
    blitterBusyClks = clocks >= blitterBusyClks ? 0 : blitterBusyClks - clocks;
}

uint32_t BlitterTimingGetBusy(void) { return blitterBusyClks; }
void BlitterTimingSetBusy(uint32_t busy) { blitterBusyClks = busy; }

int BlitterNeverEnds(uint32_t b_count, uint32_t dst_flags, uint32_t dst_x)
{
    uint32_t depth = (dst_flags >> 3) & 7;
    uint32_t inner = b_count & 0xFFFF;
    if (depth > 2 || (dst_flags & 0x30000) != 0 || inner == 0)
        return 0;
    return inner >= 2 || (dst_x & 1) == 0;
}

int BlitterNeverEndsApprox(uint32_t b_cmd)
{
    if (b_cmd & 0x4C1E1000)  // GOURD, ADDDSEL, ZMODE, BCOMPEN, DCOMPEN, SRCSHADE
        return 1;
    if ((b_cmd & BLIT_DSTWRZ) && (b_cmd & BLIT_GOURZ))
        return 1;
    uint32_t lfu = (b_cmd >> 21) & 15;
    if ((b_cmd & BLIT_DSTEN) && lfu != 0 && lfu != 3 && lfu != 12 && lfu != 15)
        return 1;  // the result depends on D
    if ((b_cmd & (BLIT_SRCEN | BLIT_SRCENX)) && lfu != 0 && lfu != 5 && lfu != 10 && lfu != 15)
        return 1;  // the result depends on S
    return 0;
}

int BlitterIsHung(void) { return blitterHung ? 1 : 0; }

uint32_t BlitterHungStateSize(void) { return BLITTER_HUNG_STATE_SIZE; }

uint32_t BlitterHungStateSave(uint8_t *buffer)
{
    memcpy(buffer, "BLH1", 4);
    buffer[4] = blitterHung ? 1 : 0;
    PutLE16(buffer + 5, blitterHungICount);
    return BLITTER_HUNG_STATE_SIZE;
}

uint32_t BlitterHungStateLoad(const uint8_t *buffer)
{
    if (memcmp(buffer, "BLH1", 4) != 0) {
        BlitterHungStateReset();
        return 4;
    }
    blitterHung = buffer[4] != 0;
    blitterHungICount = blitterHung ? GetLE16(buffer + 5) : 0;
    return BLITTER_HUNG_STATE_SIZE;
}

void BlitterHungStateReset(void)
{
    blitterHung = 0;
    blitterHungICount = 0;
}

// ---------------------------------------------------------------------------
// Launch log

void BlitterDbgLogEnable(int on, const uint32_t *frameCounter)
{
    if (!on) {
        blitDbgLogOn = 0;
        return;
    }
    if (!blitDbgRing) {
        blitDbgRing = (cx_debug_blit *)blitDbgRingAlloc(BLITTER_DBG_LOG_SLOTS, sizeof(cx_debug_blit));
        if (!blitDbgRing) {
            blitDbgLogOn = 0;
            return;
        }
    }
    if (!blitDbgLogOn)
        blitDbgHead = 0;
    blitDbgFramePtr = frameCounter;
    blitDbgLogOn = 1;
}

uint32_t BlitterDbgLogHead(void) { return blitDbgHead; }

int BlitterDbgLogGet(uint32_t seq, cx_debug_blit *out)
{
    if (!out || !blitDbgRing || seq >= blitDbgHead || blitDbgHead - seq > BLITTER_DBG_LOG_SLOTS)
        return 0;
    *out = blitDbgRing[seq % BLITTER_DBG_LOG_SLOTS];
    return 1;
}

void BlitterDbgLogReset(void)
{
    blitDbgLogOn = 0;
    free(blitDbgRing);
    blitDbgRing = nullptr;
    blitDbgHead = 0;
    blitDbgFramePtr = nullptr;
}

static inline uint32_t bl_reg(uint32_t offset) { return GetBE32(blitter_ram + offset); }

static void bl_log_launch(void)
{
    cx_debug_blit &r = blitDbgRing[blitDbgHead % BLITTER_DBG_LOG_SLOTS];
    r.seq = blitDbgHead;
    r.frame = blitDbgFramePtr ? *blitDbgFramePtr : 0;
    r.cmd = bl_reg(BLIT_B_CMD);
    r.a1Base = bl_reg(BLIT_A1_BASE);
    r.a1Flags = bl_reg(BLIT_A1_FLAGS);
    r.a1Pixel = bl_reg(BLIT_A1_PIXEL);
    r.a1Step = bl_reg(BLIT_A1_STEP);
    r.a2Base = bl_reg(BLIT_A2_BASE);
    r.a2Flags = bl_reg(BLIT_A2_FLAGS);
    r.a2Pixel = bl_reg(BLIT_A2_PIXEL);
    r.a2Step = bl_reg(BLIT_A2_STEP);
    r.count = bl_reg(BLIT_B_COUNT);
    r.engine = cxs.fastBlitter ? 0 : 1;
    blitDbgHead++;
}

// ---------------------------------------------------------------------------
// Launch

// Busy time of a blit in clocks, from its counts, A1's depth and the number
// of memory cycles per step.
static uint32_t bl_estimate(uint32_t cmd, uint32_t count, uint32_t a1Flags)
{
    uint64_t n = (uint64_t)(count & 0xFFFF) * (count >> 16);
    if ((a1Flags & 0x30000) == 0) {
        uint32_t bits = 1u << ((a1Flags >> 3) & 7);
        n = (n * (bits > 32 ? 32 : bits) + 63) / 64;
    }
    uint32_t m = 1 + (cmd & 1) + ((cmd >> 1) & 1) + ((cmd >> 3) & 1) + ((cmd >> 4) & 1) + ((cmd >> 5) & 1);
    uint64_t est = n * (m == 1 ? 2 : 5) * m;
    return est > BL_BUSY_CAP ? (uint32_t)BL_BUSY_CAP : (uint32_t)est;
}

static void bl_launch(uint32_t who)
{
    uint32_t cmd = bl_reg(BLIT_B_CMD);
    uint32_t count = bl_reg(BLIT_B_COUNT);
    bool dsta2 = (cmd & BLIT_DSTA2) != 0;
    uint32_t dstFlags = bl_reg(dsta2 ? BLIT_A2_FLAGS : BLIT_A1_FLAGS);
    uint32_t dstX = GetBE16(blitter_ram + (dsta2 ? BLIT_A2_PIXEL : BLIT_A1_PIXEL) + 2);

    if (blit_in_progress) {
        if (!blitterNestedWarned) {
            blitterNestedWarned = 1;
            cx_log(RETRO_LOG_WARN, "[blitter] B_CMD written while a blit is running (destination overlaps "
                                   "$F022xx) -- refusing the nested blit\n");
        }
        return;
    }
    if (blitterHung)
        return;

    int neverEnds = BlitterNeverEnds(count, dstFlags, dstX);
    uint32_t estimate = cxs.blitterBusTiming ? bl_estimate(cmd, count, bl_reg(BLIT_A1_FLAGS)) : 0;

    // The texture hooks read RAM: the writes of blits the memo skipped must
    // be in it first.
    if (texDumpEnabled || texReplaceEnabled)
        BlitMemoReplaySkipRun();
    if (texDumpEnabled)
        TexDumpLaunch();
    int armed = texReplaceEnabled ? TexReplacePreBlit() : 0;

    CrashDetectNoteBlit(count, cmd, bl_reg(BLIT_A1_BASE), dstFlags, dstX);

    if (blitDbgLogOn && blitDbgRing)
        bl_log_launch();

    blit_in_progress = 1;
    if (BlitterCompareIsEnabled())
        BlitterRunComparison();
    else if (armed || !BlitMemoLaunch()) {  // an armed blit is never skipped
        if (cxs.fastBlitter)
            blitter_blit(cmd);
        else
            BlitterMidsummer2();
    }
    blit_in_progress = 0;

    if (neverEnds) {
        blitterHung = 1;
        blitterHungICount = (uint16_t)((count & 0xFFFF) - (dstX & 1));
    }
    if (armed)
        TexReplacePostBlit();
    if (who != WHO_GPU || cxs.blitterTimingFull)
        blitterBusyClks = estimate;
}
