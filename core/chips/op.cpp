// Object Processor list walk: object types, write-back of the updated
// objects, GPU objects, branches and the stop object's interrupt.
#include "chips/op.h"

#include "machine/bus_arbiter.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"

uint32_t op_pointer = 0;
uint8_t op_skip_bitmaps = 0;
uint8_t op_obf_written = 0;
// Indexed by (existing << 8) | offset; see OPInit.
uint8_t op_blend_y[65536];
uint8_t op_blend_cr[65536];
// Pixels in one 64-bit phrase for each width code: 64 for code 0, halving at each step down to 2
// for code 5; codes 6 and 7 give 0.
const uint32_t phraseWidthToPixels[8] = {64, 32, 16, 8, 4, 2, 0, 0};

static inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// Sign-extends a nibble: 7 stays 7, 8 becomes -8, 0xF becomes -1.
static inline int Signed4(int v) { return v & 8 ? v - 16 : v; }

// An RMW pixel adds signed offsets to the cyan and red nibbles and to the
// intensity byte of the pixel already there, each saturating.
void OPInit(void)
{
    // The blend tables are constant: built once per process, since a
    // front-end switching games initialises the machine again each time.
    static bool built = false;
    if (built)
        return;
    built = true;
    for (int i = 0; i < 65536; i++) {
        // High byte is the current intensity, low byte a signed offset: 0xF020 gives 240 + 32,
        // clamped to 255, and 0x10F0 gives 16 - 16 = 0.
        op_blend_y[i] = (uint8_t)Clamp((i >> 8) + (int8_t)(i & 0xFF), 0, 255);
        // For 0xE32F, cyan is 14 + 2 = 16, clamped to 15, and red is 3 + (-1) = 2, so the entry is
        // 0xF2.
        int c = Clamp(((i >> 12) & 0xF) + Signed4((i >> 4) & 0xF), 0, 15);
        int r = Clamp(((i >> 8) & 0xF) + Signed4(i & 0xF), 0, 15);
        op_blend_cr[i] = (uint8_t)(c << 4 | r);
    }
}

void OPReset(void) {}
void OPDone(void) {}
void OPNotifyOBFWrite(void) { op_obf_written = 1; }

uint64_t OPReadPhrase(uint32_t address, uint32_t who)
{
    uint32_t a = address & ~7u;
    // Main RAM directly unless each long is charged to the bus.
    uint32_t h, l;
    // When the arbiter is on and the caller is the OP, both longs go through JaguarReadLong so
    // each one is charged. The bus read is also used when either long is not plain RAM.
    if (!(busArbiter.enabled && who == WHO_OP) && JaguarReadLongRam(a, &h) && JaguarReadLongRam(a + 4, &l))
        return (uint64_t)h << 32 | l;
    uint64_t hi = JaguarReadLong(a, who);
    return hi << 32 | JaguarReadLong(a + 4, who);
}

// OLP: the word at $F00022 is the high half.
uint32_t OPListPointer(void)
{
    const uint8_t *r = TOMGetRamPointer();
    // The bytes 12 34 56 78 at TOM_OLP give the pointer 0x56781234.
    return (uint32_t)r[TOM_OLP + 2] << 24 | (uint32_t)r[TOM_OLP + 3] << 16 | (uint32_t)r[TOM_OLP] << 8 | r[TOM_OLP + 1];
}

static inline void WritePhrase(uint32_t address, uint64_t p)
{
    uint32_t a = address & ~7u;
    JaguarWriteLong(a, (uint32_t)(p >> 32), WHO_OP);
    JaguarWriteLong(a + 4, (uint32_t)p, WHO_OP);
}

// GPU and stop objects leave their first phrase in OB0-OB3.
static void CopyToObjectRegisters(uint64_t p0)
{
    // Each 16-bit field is stored big-endian: OB0 takes bits 0-15 of p0, so a low word of 0xABCD
    // becomes AB CD.
    uint8_t *ob = tomRam8 + TOM_OB0;
    for (int i = 0; i < 4; i++) {
        uint16_t w = (uint16_t)(p0 >> (16 * i));
        ob[2 * i] = (uint8_t)(w >> 8);
        ob[2 * i + 1] = (uint8_t)w;
    }
}

static inline void ChargeDrawnObject(void)
{
    if (busArbiter.enabled)
        bus_arbiter_op_charge(2u * busArbiter.dramCycles);
}

// HEIGHT (bits 14-23) and DATA (bits 43-63) of a bitmap's first phrase.
static inline uint64_t WithHeightAndData(uint64_t p0, uint32_t height, uint64_t data)
{
    // Both fields are cleared and then masked on insert, so a height or data value that overflows
    // cannot spill into neighbouring bits.
    p0 &= ~((uint64_t)0x3FF << 14) & ~((uint64_t)0x1FFFFF << 43);
    return p0 | (uint64_t)(height & 0x3FF) << 14 | (data & 0x1FFFFF) << 43;
}

static inline uint32_t Height(uint64_t p0) { return (uint32_t)(p0 >> 14) & 0x3FF; }
static inline uint64_t Data(uint64_t p0) { return p0 >> 43; }
static inline uint32_t DWidth(uint64_t p1) { return (uint32_t)(p1 >> 18) & 0x3FF; }

static void StepScaledObject(uint32_t a, uint64_t p0, uint64_t p1, uint64_t p2)
{
    uint32_t vscale = (uint32_t)(p2 >> 8) & 0xFF;
    // A scale of 0 steps like 32, which is one line per pass.
    if (vscale == 0)
        vscale = 32;
    uint32_t rem = (uint32_t)(p2 >> 16) & 0xFF;
    // Each pass adds vscale to the remainder, counts one line off the height (stopping at 0) and
    // advances the data by DWIDTH. With vscale 16 and rem 8 there are two passes (8 to 24 to 40),
    // and 8 is written back. A remainder of 32 or more skips the loop and only loses 32.
    if (rem < 32) {
        uint32_t height = Height(p0);
        uint64_t data = Data(p0);
        do {
            rem += vscale;
            height = height ? height - 1 : 0;
            data += DWidth(p1);
        } while (rem < 32);
        WritePhrase(a, WithHeightAndData(p0, height, data));
    }
    rem -= 32;
    p2 = (p2 & ~((uint64_t)0xFF << 16)) | (uint64_t)(rem & 0xFF) << 16;
    WritePhrase(a + 16, p2);
}

// Runs the GPU until its object handler writes OBF; false when it never does.
static bool RunGPUObject(uint64_t p0)
{
    // The handler reads OB0-OB3, so they are filled before interrupt 3 is raised. The flag is
    // cleared first so that only an OBF write made during this object counts.
    CopyToObjectRegisters(p0);
    op_obf_written = 0;
    GPUSetIRQLine(3, 1);
    // The wait is bounded at 16 cycles per try and ends early if the GPU stops or masks the OP
    // interrupt.
    for (int i = 0; i < OP_GPU_OBJECT_TRIES && !op_obf_written; i++) {
        if (!GPUIsRunning() || !GPUOPInterruptEnabled())
            break;
        GPUExec(16);
    }
    return op_obf_written != 0;
}

static bool BranchTaken(uint64_t p0, uint32_t hl)
{
    const uint32_t ypos = (uint32_t)(p0 >> 3) & 0x7FF;
    switch ((p0 >> 14) & 7) {
    case 0:
        return ypos == hl || ypos == 0x7FF;
    case 1:
        return ypos > hl;
    case 2:
        return ypos < hl;
    case 3:
        // OBF is big-endian, so byte +1 holds its low bits.
        return tomRam8[TOM_OBF + 1] & 1;
    case 4:
        return (TOMGetHC() & 0x400) != 0;
    default:
        return false;
    }
}

void OPProcessList(int halfline, bool render)
{
    // Masked to the 11 bits of YPOS so the two can be compared.
    const uint32_t hl = (uint32_t)halfline & 0x7FF;
    if (OPDbgSnapArmed())
        OPDbgSnapTake(hl);
    op_pointer = OPListPointer();

    // The walk is bounded so that a looping list still ends, and a null pointer ends it as well.
    for (uint32_t n = 0; n < OP_MAX_PHRASES && op_pointer != 0; n++) {
        const uint32_t a = op_pointer;
        const uint64_t p0 = OPReadPhrase(a, WHO_OP);
        op_pointer = a + 8;
        const uint32_t ypos = (uint32_t)(p0 >> 3) & 0x7FF;
        switch (p0 & 7) {
        case 0:
            if (ypos <= hl && Height(p0) != 0 && !op_skip_bitmaps) {
                const uint32_t base = a & ~7u;
                const uint64_t p1 = OPReadPhrase(base | 8, WHO_OP);
                (void)OPReadPhrase(base | 0x10, WHO_OP);
                op_pointer += 16;
                ChargeDrawnObject();
                OPProcessFixedBitmap(p0, p1, render);
                // Stores the next line back into the object for the following halfline. The height
                // is known to be nonzero here, so subtracting 1 cannot wrap.
                WritePhrase(a, WithHeightAndData(p0, Height(p0) - 1, Data(p0) + DWidth(p1)));
            }
            op_pointer = OPObjectLink(p0);
            break;
        case 1:
            if (Height(p0) != 0 && !op_skip_bitmaps && ypos <= hl) {
                const uint64_t p1 = OPReadPhrase(a + 8, WHO_OP);
                const uint64_t p2 = OPReadPhrase(a + 16, WHO_OP);
                op_pointer += 16;
                ChargeDrawnObject();
                OPProcessScaledBitmap(p0, p1, p2, render);
                StepScaledObject(a, p0, p1, p2);
            }
            op_pointer = OPObjectLink(p0);
            break;
        case 2:
            // If the GPU never acknowledges the object, the walk ends for this halfline.
            if (!RunGPUObject(p0))
                return;
            op_pointer = a + 8;
            break;
        case 3:
            if (BranchTaken(p0, hl))
                op_pointer = (uint32_t)(p0 >> 21) & 0x3FFFF8;
            break;
        case 4:
            CopyToObjectRegisters(p0);
            // Bit 3 asks for an interrupt, which is raised at 68000 level 2 only if TOM enables
            // object interrupts. The walk ends either way.
            if ((p0 & 8) && TOMIRQEnabled(TOM_IRQ_OBJECT)) {
                TOMSetPendingObjectInt();
                m68k_set_irq(2);
            }
            return;
        default:
            break;
        }
    }
}

void OPProcessListNoBitmaps(int halfline)
{
    // Bitmaps are skipped only for the length of this call, and nothing is rendered.
    op_skip_bitmaps = 1;
    OPProcessList(halfline, false);
    op_skip_bitmaps = 0;
}
