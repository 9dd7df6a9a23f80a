// TOM's register file: reads and writes from every bus master, the five
// interrupt latches behind the 68000's level 2, reset defaults and the state
// block. The GPU's and the blitter's windows are handed on unchanged.
#include "chips/tom.h"

#include "blitter/blitter.h"
#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/op.h"
#include "chips/tom_video.h"
#include "common/byteorder.h"
#include "machine/event.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <string.h>

// Every index into this store is masked with 0x3FFF, so folded and mirrored addresses land on the
// same bytes.
uint8_t tomRam8[TOM_RAM_SIZE];
uint32_t tomWidth = 0;
uint32_t tomHeight = 0;
uint32_t tomSkipVideoPresent = 0;

// Each latch holds 0 or 1 and maps to one bit of the pending byte: video bit 0, GPU 1, object 2,
// timer 3, JERRY 4.
uint16_t tom_video_int_pending = 0;
uint16_t tom_gpu_int_pending = 0;
uint16_t tom_object_int_pending = 0;
uint16_t tom_timer_int_pending = 0;
uint16_t tom_jerry_int_pending = 0;

// Set by every read and write entry point before dispatch, including accesses handed to the GPU or
// the blitter.
uint32_t tomLastRequester = 0;

static inline uint32_t Bus24(uint32_t address) { return address & 0xFFFFFF; }

// The GPU's registers and local RAM, and the blitter's registers.
static inline bool GpuClaims(uint32_t a)
{
    // Matched on the unfolded address, so on reads only these exact ranges reach the GPU.
    return (a >= 0xF02100 && a <= 0xF0211F) || (a >= 0xF03000 && a <= 0xF03FFF);
}

// Unsigned subtraction wraps for addresses below $F02200, so one comparison covers
// $F02200-$F0229F.
static inline bool BlitterClaims(uint32_t a) { return a - 0xF02200 < 0xA0; }

// Writes: $F08000-$F0BFFF folds onto $F00000-$F03FFF; anything else outside
// that range is dropped (returns 0).
static inline uint32_t FoldWrite(uint32_t a)
{
    // The mask keeps bits 14 and 16-23: $F08123 masks to $F00000 and returns $F00123, while
    // $F04000 and $F0C000 fail. 0 never collides with a valid result, since every kept address is
    // at least $F00000.
    if ((a & 0xFFC000 & ~0x8000u) != 0xF00000)
        return 0;
    return a & ~0x8000u;
}

static inline uint16_t RamWord(uint32_t offset)
{
    // Big-endian, and the second byte wraps, so offset $3FFF pairs with offset 0.
    return (uint16_t)((tomRam8[offset & 0x3FFF] << 8) | tomRam8[(offset + 1) & 0x3FFF]);
}

static inline void SetRamWord(uint32_t offset, uint16_t v)
{
    tomRam8[offset & 0x3FFF] = (uint8_t)(v >> 8);
    tomRam8[(offset + 1) & 0x3FFF] = (uint8_t)v;
}

static inline uint32_t PendingBits(void)
{
    return (uint32_t)tom_video_int_pending | (uint32_t)tom_gpu_int_pending << 1 |
           (uint32_t)tom_object_int_pending << 2 | (uint32_t)tom_timer_int_pending << 3 |
           (uint32_t)tom_jerry_int_pending << 4;
}

static inline uint32_t PendingWithJerry(void)
{
    // Adds JERRY's live request at bit 4 even while its latch is clear.
    return PendingBits() | (JERRYIRQRequestActive() ? 0x10u : 0u);
}

static inline uint8_t EnableByte(void) { return tomRam8[TOM_INT1 + 1]; }

static inline void RaiseIfEnabledPending(void)
{
    // Looks only at the latches, not at JERRY's live request.
    if (PendingBits() & EnableByte())
        m68k_set_irq(2);
}

// Clears the latches named by bits 0-4.
static void Acknowledge(uint32_t bits)
{
    if (bits & 0x01)
        tom_video_int_pending = 0;
    if (bits & 0x02)
        tom_gpu_int_pending = 0;
    if (bits & 0x04)
        tom_object_int_pending = 0;
    if (bits & 0x08)
        tom_timer_int_pending = 0;
    if (bits & 0x10)
        tom_jerry_int_pending = 0;
}

// A newly enabled source that is already pending raises level 2 at once.
static void WriteEnableByte(uint8_t v)
{
    // Only bits going from 0 to 1 can raise level 2. With old $01, new $05 and the object latch
    // set, it raises; writing $05 again does not.
    uint8_t old = EnableByte();
    tomRam8[TOM_INT1 + 1] = v;
    if ((uint8_t)(v & ~old) & PendingWithJerry())
        m68k_set_irq(2);
}

// Offsets below $2000 that read back what was written; the other write-only
// registers read as MEMCON1's byte of the same parity.
static inline bool ReadsStored(uint32_t o)
{
    return o < 0x04 || (o >= 0x06 && o < 0x0C) || (o >= 0x10 && o < 0x18) || (o >= 0x20 && o < 0x24) ||
           o == 0x200 || o == 0x201 || (o >= 0x400 && o < 0x800) || o >= 0x1000;
}

uint8_t TOMReadByte(uint32_t address, uint32_t who)
{
    tomLastRequester = who;
    const uint32_t a = Bus24(address);
    // The GPU and blitter windows are matched before the mirror check, so only their exact
    // addresses are handed on.
    if (GpuClaims(a))
        return GPUReadByte(a, who);
    if (BlitterClaims(a))
        return BlitterReadByte(a, who);
    const uint32_t o = a & 0x3FFF;
    // Only the registers' own addresses decode; everything else, including
    // the mirror, reads the stored byte.
    if (a - 0xF00000 >= 0x2000 || ReadsStored(o))
        return tomRam8[o];
    switch (o) {
    case TOM_HC:
    case TOM_HC + 1: {
        uint16_t hc = TOMComputeHC();
        return (uint8_t)(o & 1 ? hc : hc >> 8);
    }
    case TOM_PIT0:
    case TOM_PIT0 + 1:
    case TOM_PIT1:
    case TOM_PIT1 + 1: {
        uint16_t v = TOMPITRead(o >= TOM_PIT1);
        return (uint8_t)(o & 1 ? v : v >> 8);
    }
    // INT1 reads 0 in its high byte and the five latches in its low byte, without JERRY's live
    // request.
    case TOM_INT1:
        return 0;
    case TOM_INT1 + 1:
        return (uint8_t)PendingBits();
    default:
        return tomRam8[o & 1];
    }
}

uint16_t TOMReadWord(uint32_t address, uint32_t who)
{
    tomLastRequester = who;
    const uint32_t a = Bus24(address);
    if (GpuClaims(a))
        return GPUReadWord(a, who);
    if (BlitterClaims(a))
        return BlitterReadWord(a, who);
    // Whole-word paths for the live registers at their exact addresses. Any other word, mirrors
    // included, is two byte reads, high byte first.
    switch (a) {
    case 0xF00000 + TOM_INT1:
        return (uint16_t)PendingBits();
    case 0xF00000 + TOM_HC:
        return TOMComputeHC();
    case 0xF00000 + TOM_PIT0:
        return TOMPITRead(0);
    case 0xF00000 + TOM_PIT1:
        return TOMPITRead(1);
    default:
        return (uint16_t)(TOMReadByte(a, who) << 8 | TOMReadByte(a + 1, who));
    }
}

// Byte write at folded offset o with TOM's side effects.
static void WriteByteAt(uint32_t o, uint8_t v)
{
    switch (o) {
    case TOM_PIT0:
        // Every byte write restarts the timer with the half-updated value.
        tomTimerPrescaler = (tomTimerPrescaler & 0x00FF) | (uint32_t)v << 8;
        TOMPITRestart();
        return;
    case TOM_PIT0 + 1:
        tomTimerPrescaler = (tomTimerPrescaler & 0xFF00) | v;
        TOMPITRestart();
        return;
    case TOM_PIT1:
        tomTimerDivider = (tomTimerDivider & 0x00FF) | (uint32_t)v << 8;
        TOMPITRestart();
        return;
    case TOM_PIT1 + 1:
        tomTimerDivider = (tomTimerDivider & 0xFF00) | v;
        TOMPITRestart();
        return;
    case TOM_INT1:
        // The high byte clears the latches named by its bits and is also stored.
        Acknowledge(v);
        tomRam8[o] = v;
        return;
    case TOM_INT1 + 1:
        WriteEnableByte(v);
        return;
    case TOM_OBF:
    case TOM_OBF + 1:
        OPNotifyOBFWrite();
        tomRam8[o] = v;
        return;
    case TOM_MEMCON1:
    case TOM_MEMCON1 + 1:
        tomRam8[o] = v;
        // The arbiter sees the whole word after either byte changes.
        bus_arbiter_update_memcon(RamWord(TOM_MEMCON1));
        return;
    case TOM_MEMCON2:
    case TOM_MEMCON2 + 1:
        tomRam8[o] = v;
        bus_arbiter_update_memcon2(RamWord(TOM_MEMCON2));
        return;
    default:
        break;
    }
    if (o >= TOM_CLUT && o < TOM_CLUT + 0x400) {
        // Both 256-entry halves stay equal.
        tomRam8[o & 0x5FF] = v;
        tomRam8[(o & 0x5FF) + 0x200] = v;
        return;
    }
    tomRam8[o] = v;
}

void TOMWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    tomLastRequester = who;
    // Folding comes first, so writes to the mirror reach the GPU and the blitter too.
    const uint32_t a = FoldWrite(Bus24(address));
    if (a == 0)
        return;
    if (GpuClaims(a)) {
        GPUWriteByte(a, data, who);
        return;
    }
    if (BlitterClaims(a)) {
        BlitterWriteByte(a, data, who);
        return;
    }
    WriteByteAt(a & 0x3FFF, data);
}

// Kept bits of the timing registers on word writes; 0 for any other offset.
static inline uint16_t TimingMask(uint32_t o)
{
    // HP, HVS and HEQ keep 10 bits, and the other timing registers in $30-$4E keep 11. $36 lies
    // inside that span, so it is tested first.
    if (o == TOM_HP || o == 0x36 || o == 0x54)  // HP, HVS, HEQ
        return 0x03FF;
    if (o >= 0x30 && o <= 0x4E)
        return 0x07FF;
    return 0;
}

void TOMWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    tomLastRequester = who;
    const uint32_t a = FoldWrite(Bus24(address));
    if (a == 0)
        return;
    if (GpuClaims(a)) {
        GPUWriteWord(a, data, who);
        return;
    }
    if (BlitterClaims(a)) {
        BlitterWriteWord(a, data, who);
        return;
    }
    const uint32_t o = a & 0x3FFF;
    // Odd offsets get no mask, and byte writes through WriteByteAt are never masked either.
    const uint16_t mask = (o & 1) ? 0 : TimingMask(o);
    if (o == TOM_PIT0 || o == TOM_PIT1) {
        (o == TOM_PIT0 ? tomTimerPrescaler : tomTimerDivider) = data;
        TOMPITRestart();
    } else if (o == TOM_INT1) {
        // The high byte acknowledges. Writing the low byte through WriteByteAt lets a newly
        // enabled source that is already pending raise level 2.
        Acknowledge(data >> 8);
        WriteByteAt(TOM_INT1, (uint8_t)(data >> 8));
        WriteByteAt(TOM_INT1 + 1, (uint8_t)data);
    } else if (mask) {
        // Timing registers are stored masked: $FFFF written to HBB reads back as $07FF.
        SetRamWord(o, data & mask);
    } else if (o == TOM_MEMCON1 || o == TOM_MEMCON2) {
        // One arbiter update with the full word, rather than one per byte.
        SetRamWord(o, data);
        if (o == TOM_MEMCON1)
            bus_arbiter_update_memcon(data);
        else
            bus_arbiter_update_memcon2(data);
    } else {
        WriteByteAt(o, (uint8_t)(data >> 8));
        // The low byte's offset wraps at $3FFF, like RamWord.
        WriteByteAt((o + 1) & 0x3FFF, (uint8_t)data);
    }
    // Geometry is recomputed after word writes from VMODE up to $4F; byte writes to these
    // registers do not trigger it.
    if (o >= TOM_VMODE && o < 0x50)
        TOMUpdateGeometry();
}

void TOMSetPendingVideoInt(void)
{
    tom_video_int_pending = 1;
    // Level 2 is raised only if this source is enabled. Otherwise the latch stays set until it is
    // acknowledged, or raises later when the source is enabled.
    RaiseIfEnabledPending();
}

void TOMSetPendingGPUInt(void)
{
    tom_gpu_int_pending = 1;
    RaiseIfEnabledPending();
}

void TOMSetPendingObjectInt(void)
{
    tom_object_int_pending = 1;
    RaiseIfEnabledPending();
}

void TOMSetPendingTimerInt(void)
{
    tom_timer_int_pending = 1;
    RaiseIfEnabledPending();
}

int TOMIRQEnabled(int source)
{
    if (source < 0 || source > 4)
        return 0;
    // Returns the masked bit, not 1: source 3 gives 8 when it is enabled.
    return EnableByte() & (1 << source);
}

// Unlike the Set functions, this also counts JERRY's live request.
int TOMIRQRequestActive(void) { return (PendingWithJerry() & EnableByte()) != 0; }

// ---------------------------------------------------------------------------
// Lifecycle

struct TimingDefault
{
    uint8_t offset;
    uint16_t ntsc, pal;
};

// Reset values for each timing register; TOMReset picks the column from cxs.ntsc.
static const TimingDefault kTimingDefaults[] = {
    {0x2E, 0x034C, 0x0352},  // HP
    {0x30, 0x06B1, 0x06AF},  // HBB
    {0x32, 0x007D, 0x009E},  // HBE
    {0x34, 0x06CD, 0x06D5},  // HS
    {0x36, 0x028B, 0x0259},  // HVS
    {0x38, 0x00CB, 0x00CB},  // HDB1
    {0x3A, 0x00CB, 0x00CB},  // HDB2
    {0x3C, 0x0681, 0x0681},  // HDE
    {0x3E, 0x020B, 0x026F},  // VP
    {0x40, 0x01F4, 0x0258},  // VBB
    {0x42, 0x0018, 0x0022},  // VBE
    {0x44, 0x0205, 0x026A},  // VS
    {0x46, 0x0026, 0x0026},  // VDB
    {0x48, 0x0206, 0x0206},  // VDE
    {0x4A, 0x01FF, 0x0265},  // VEB
    {0x4C, 0x0006, 0x0006},  // VEE
    {0x54, 0x0310, 0x0313},  // HEQ
};

void TOMInit(void)
{
    // Tables, object processor and blitter first, then TOMReset, which resets the object processor
    // and blitter again with the registers.
    TOMFillLookupTables();
    OPInit();
    BlitterInit();
    TOMReset();
}

void TOMReset(void)
{
    OPReset();
    BlitterReset();
    // Drops any scheduled PIT event so no callback follows the cleared timer registers.
    RemoveCallback(TOMPITCallback);
    // Clearing the whole file first leaves every register without a default at 0.
    memset(tomRam8, 0, sizeof(tomRam8));
    SetRamWord(TOM_MEMCON1, 0x1861);
    SetRamWord(TOM_MEMCON2, 0x35CC);
    // SetRamWord has no side effects, so the arbiter is told about the defaults directly.
    bus_arbiter_update_memcon(0x1861);
    bus_arbiter_update_memcon2(0x35CC);
    for (const TimingDefault &d : kTimingDefaults)
        SetRamWord(d.offset, cxs.ntsc ? d.ntsc : d.pal);
    SetRamWord(TOM_VMODE, 0x06C1);  // video on, 16-bit CRY, CSYNC, BGEN, PWIDTH 3
    tomWidth = tomHeight = 0;
    tomRowsWrittenCur = tomRowsWrittenPrev = tomRowsWrittenLast = 0;
    tom_video_int_pending = tom_gpu_int_pending = tom_object_int_pending = 0;
    tom_timer_int_pending = tom_jerry_int_pending = 0;
    tomTimerPrescaler = tomTimerDivider = 0;
    tomTimerCounter = 0;
}

void TOMDone(void)
{
    OPDone();
    BlitterDone();
    GPUDone();
}

uint16_t TOMGetVP(void) { return RamWord(TOM_VP); }
uint16_t TOMGetVI(void) { return RamWord(TOM_VI); }
uint16_t TOMGetHC(void) { return RamWord(TOM_HC); }
uint16_t TOMGetMEMCON1(void) { return RamWord(TOM_MEMCON1); }
uint16_t TOMGetMEMCON2(void) { return RamWord(TOM_MEMCON2); }
uint16_t TOMGetVMODE(void) { return RamWord(TOM_VMODE); }
uint8_t *TOMGetRamPointer(void) { return tomRam8; }

// ---------------------------------------------------------------------------
// State block: nothing is rescheduled or recomputed on load.

uint32_t TOMStateSave(uint8_t *buffer)
{
    // Little-endian layout: timers at bytes 0-11, latches at 12-21 from JERRY to video, width and
    // height at 22-29. tomRam8 is not part of this block.
    PutLE32(buffer + 0, tomTimerPrescaler);
    PutLE32(buffer + 4, tomTimerDivider);
    PutLE32(buffer + 8, (uint32_t)tomTimerCounter);
    PutLE16(buffer + 12, tom_jerry_int_pending);
    PutLE16(buffer + 14, tom_timer_int_pending);
    PutLE16(buffer + 16, tom_object_int_pending);
    PutLE16(buffer + 18, tom_gpu_int_pending);
    PutLE16(buffer + 20, tom_video_int_pending);
    PutLE32(buffer + 22, tomWidth);
    PutLE32(buffer + 26, tomHeight);
    return TOM_STATE_SIZE;
}

// A restored block is clamped to what the chip can hold: 16-bit timer
// registers, latches of 0 or 1, and a frame no larger than the core's buffer.
uint32_t TOMStateLoad(const uint8_t *buffer)
{
    tomTimerPrescaler = GetLE32(buffer + 0) & 0xFFFF;
    tomTimerDivider = GetLE32(buffer + 4) & 0xFFFF;
    // The counter is restored unclamped.
    tomTimerCounter = (int32_t)GetLE32(buffer + 8);
    tom_jerry_int_pending = GetLE16(buffer + 12) != 0;
    tom_timer_int_pending = GetLE16(buffer + 14) != 0;
    tom_object_int_pending = GetLE16(buffer + 16) != 0;
    tom_gpu_int_pending = GetLE16(buffer + 18) != 0;
    tom_video_int_pending = GetLE16(buffer + 20) != 0;
    uint32_t w = GetLE32(buffer + 22), h = GetLE32(buffer + 26);
    // A stored width of 2000 loads as 1024.
    tomWidth = w > 1024 ? 1024 : w;
    tomHeight = h > 512 ? 512 : h;
    return TOM_STATE_SIZE;
}
