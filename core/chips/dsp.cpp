// DSP as a chip: local RAM and register access, the flags and control
// registers, the silent-DSP watchdog, interrupt lines and the interrupt entry.
#include "chips/dsp.h"
#include "chips/risc_timing.h"

#include "chips/gpu.h"
#include "chips/tom.h"
#include "common/file_stream_transforms.h"
#include "machine/dac.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include <stdio.h>
#include <stdlib.h>

uint8_t dsp_ram_8[DSP_RAM_SIZE];

uint32_t dsp_reg_bank_0[32];
uint32_t dsp_reg_bank_1[32];
// Interrupt entry uses dsp_reg_bank_0 directly for r30 and r31, whichever bank these point at.
uint32_t *dsp_reg = dsp_reg_bank_0;
uint32_t *dsp_alternate_reg = dsp_reg_bank_1;

uint8_t dsp_flag_z = 0;
uint8_t dsp_flag_n = 0;
uint8_t dsp_flag_c = 0;

uint32_t dsp_opcode_first_parameter = 0;
uint32_t dsp_opcode_second_parameter = 0;

uint64_t dsp_acc = 0;
uint32_t dsp_remain = 0;
uint32_t dsp_div_control = 0;
uint32_t dsp_modulo = 0xFFFFFFFF;

uint32_t dsp_flags = 0x00040000;
uint32_t dsp_matrix_control = 0;
uint32_t dsp_pointer_to_matrix = 0;
uint32_t dsp_data_organization = 0xFFFFFFFF;
uint32_t dsp_pc = DSP_RAM_BASE;
uint32_t dsp_control = 0x2000;

uint8_t IMASKCleared = 0;
// Set to 2 by the DSP's own D_FLAGS write; while nonzero and IMASKCleared is set, DSPHandleIRQsNP
// takes no interrupt.
int32_t dspFlagsRetireDelay = 0;
uint32_t dspgo_poll_count = 0;
uint32_t *dsp_ldx_slot = nullptr;
uint8_t dspMainRAMSnapshotTaken = 0;

// A 68000 polling D_CTRL of a running DSP that makes no sound gives up after
// this many reads: the DSP is taken as stopped.
static const uint32_t kSilentPollLimit = 8192;

// Words a boot routine leaves behind in local RAM and that a stopped DSP
// must not show to the 68000 under the high-level boot.
static const uint32_t kStaleWordsStart = 0xF1B9D0, kStaleWordsEnd = 0xF1B9DF;

// A word write of 1 here takes the main-RAM snapshot.
static const uint32_t kSnapshotTrigger = 0xF1B276;

// Unsigned subtraction makes addresses below the base wrap high, so one compare checks both ends:
// 0xF1AFFF gives 0xFFFFFFFF.
static inline bool InRam(uint32_t a) { return a - DSP_RAM_BASE < DSP_RAM_SIZE; }
// Covers $F1A100-$F1A11F only; D_MACHI at $F1A120 is reached just by DSPReadLong's wider window.
static inline bool InRegs(uint32_t a) { return a - DSP_REG_BASE < 0x20; }

void DSPUpdateRegisterBanks(void) { RiscUpdateRegisterBanks(DSPRegisterFile()); }

// ---------------------------------------------------------------------------
// Registers

static uint32_t ReadControl(uint32_t who)
{
    // The watchdog counts only 68000 reads of a running DSP under the high-level boot while the
    // DAC has seen no nonzero I2S sample; the 8193rd such read in a row returns D_CTRL with GO
    // already cleared.
    if (who == WHO_M68K && (dsp_control & DSP_CTRL_GO) && !cxs.useBootRom && DACGetI2SNonZeroCount() == 0) {
        if (++dspgo_poll_count > kSilentPollLimit) {
            dsp_control &= ~DSP_CTRL_GO;
            dspgo_poll_count = 0;
        }
        return dsp_control;
    }
    dspgo_poll_count = 0;
    return dsp_control;
}

// The register long at offset (a multiple of 4, 0-$20) for this requester.
static uint32_t RegRead(uint32_t offset, uint32_t who)
{
    switch (offset) {
    case 0x00: return RiscReadFlags(DSPRegisterFile());
    case 0x04: return dsp_matrix_control;
    case 0x08: return dsp_pointer_to_matrix;
    case 0x0C: return dsp_data_organization;
    case 0x10: return dsp_pc;
    case 0x14: return ReadControl(who);
    case 0x18: return dsp_modulo;
    case 0x1C: return dsp_remain;
    // D_MACHI: accumulator bits 32-39, sign-extended, so a top byte of 0x80 reads 0xFFFFFF80.
    default: return (uint32_t)(int32_t)(int8_t)(uint8_t)(dsp_acc >> 32);  // D_MACHI
    }
}

static void WriteFlags(uint32_t v, uint32_t who)
{
    // A true result makes the next DSPHandleIRQsNP call look for a pending line.
    if (RiscStoreFlags(DSPRegisterFile(), v))
        IMASKCleared = 1;

    if (who == WHO_DSP) {
        dspFlagsRetireDelay = 2;  // the DSP's own store selects the banks after the next instruction
    } else {
        DSPUpdateRegisterBanks();
        dspFlagsRetireDelay = 0;
    }

    // The DSP's sixth line: bit 17 clears its latch.
    if (dsp_flags & 0x20000)
        dsp_control &= ~DSP_CTRL_LATCH5;
}

static void WriteControl(uint32_t v, uint32_t who)
{
    dspgo_poll_count = 0;
    uint32_t old = dsp_control;

    if ((v & DSP_CTRL_CPUINT) && JERRYIRQEnabled(2)) {
        JERRYSetPendingIRQ(2);
        dsp_releaseTimeSlice_flag = 1;
        if (TOMIRQEnabled(4))
            m68k_set_irq(2);
    }
    if ((v & DSP_CTRL_FORCEINT0) && (old & DSP_CTRL_GO)) {
        m68k_end_timeslice();
        IMASKCleared = 1;
        dsp_releaseTimeSlice_flag = 1;
        dsp_control |= 0x40;
    }

    // Latches, bits 12-15 and the line-5 latch keep their values; the two
    // action bits are never stored.
    dsp_control = (dsp_control & 0x1F7C0) | (v & 0xFFFE0839);

    // A GO write while already running only yields the time slice; the legacy pipeline is reset on
    // a 0 to 1 change.
    if (dsp_control & DSP_CTRL_GO) {
        if (who == WHO_M68K)
            m68k_end_timeslice();
        else if (who == WHO_DSP)
            dsp_releaseTimeSlice_flag = 1;
        if (!(old & DSP_CTRL_GO))
            DSPResetLegacyPipeline();
    }
}

static void RegWrite(uint32_t offset, uint32_t v, uint32_t who)
{
    switch (offset) {
    case 0x00: WriteFlags(v, who); break;
    case 0x04: dsp_matrix_control = v; break;
    // Keeps bits 2-11 inside local RAM: 0x12345 becomes 0xF1B344.
    case 0x08: dsp_pointer_to_matrix = (v & 0xFFC) | DSP_RAM_BASE; break;
    case 0x0C: dsp_data_organization = v; break;
    case 0x10: dsp_pc = v; break;
    case 0x14: WriteControl(v, who); break;
    case 0x18: dsp_modulo = v; break;
    // Offset $1C: writes go to the divide control while reads of it return the remainder.
    default: dsp_div_control = v; break;
    }
}

// ---------------------------------------------------------------------------
// Main-RAM snapshot for audio debugging: when the mixer flag at $F1B276 is
// first set and CX_CDDA_SNAPDIR names a folder, main RAM goes to a file.

static void SnapshotMainRAM(void)
{
    // The flag is set before the file is opened, so a failed open is not tried again.
    if (dspMainRAMSnapshotTaken)
        return;
    const char *dir = getenv("CX_CDDA_SNAPDIR");
    // Without the variable the flag stays clear and a later trigger checks again.
    if (!dir || !*dir)
        return;
    dspMainRAMSnapshotTaken = 1;
    char path[4096];
    snprintf(path, sizeof path, "%s/mixon_mainram.bin", dir);
    RFILE *f = rfopen(path, "wb");
    if (!f)
        return;
    rfwrite(jaguarMainRAM, 1, JAG_RAM_SIZE, f);
    rfclose(f);
}

// ---------------------------------------------------------------------------
// Access functions

uint8_t DSPReadByte(uint32_t address, uint32_t who)
{
    if (InRam(address))
        return dsp_ram_8[address - DSP_RAM_BASE];
    // Big-endian lanes: address & 3 of 0 gives bits 24-31, 3 gives bits 0-7.
    if (InRegs(address))
        return (uint8_t)(RegRead(address & 0x1C, who) >> (8 * (3 - (address & 3))));
    return JaguarReadByte(address, who);
}

uint16_t DSPReadWord(uint32_t address, uint32_t who)
{
    address &= ~1u;
    if (InRam(address)) {
        uint8_t *m = dsp_ram_8 + (address - DSP_RAM_BASE);
        uint16_t w = (uint16_t)((m[0] << 8) | m[1]);
        // Only a 68000 read of a nonzero word in the range, with the DSP stopped and no boot ROM,
        // zeroes the word in RAM as well as the result.
        if (w && who == WHO_M68K && address >= kStaleWordsStart && address <= kStaleWordsEnd &&
            !(dsp_control & DSP_CTRL_GO) && !cxs.useBootRom) {
            m[0] = m[1] = 0;
            return 0;
        }
        return w;
    }
    if (InRegs(address)) {
        uint32_t v = RegRead(address & 0x1C, who);
        // Address bit 1 set picks the low half of the register long.
        return (uint16_t)((address & 2) ? v : v >> 16);
    }
    return JaguarReadWord(address, who);
}

uint32_t DSPReadLong(uint32_t address, uint32_t who)
{
    if (InRam(address)) {
        const uint8_t *m = dsp_ram_8 + ((address & ~3u) - DSP_RAM_BASE);
        return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
    }
    // The $24 window adds D_MACHI at offset $20, which RegRead's default case answers.
    if (address - DSP_REG_BASE < 0x24)
        return RegRead(address & 0x3C, who);
    return JaguarReadLong(address, who);
}

void DSPWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    if (InRam(address)) {
        dsp_idle_effects++;  // ends a proven idle loop's proof (risc_timing.h)
        dsp_ram_8[address - DSP_RAM_BASE] = data;
        return;
    }
    if (InRegs(address)) {
        // Bytes of $1C-$1F go straight into the divide control, since reading that offset would
        // give the remainder.
        if ((address & 0x1F) >= 0x1C) {
            dsp_div_control = RiscReplaceLane(dsp_div_control, address, data);
            return;
        }
        // Read-modify-write of the whole long: ReadControl's watchdog counting and the side
        // effects of WriteFlags or WriteControl run for a single byte.
        uint32_t v = RegRead(address & 0x1C, who);
        RegWrite(address & 0x1C, RiscReplaceLane(v, address, data), who);
        return;
    }
    JaguarWriteByte(address, data, who);
}

void DSPWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    address &= ~1u;
    if (InRam(address)) {
        dsp_idle_effects++;
        uint8_t *m = dsp_ram_8 + (address - DSP_RAM_BASE);
        m[0] = (uint8_t)(data >> 8);
        m[1] = (uint8_t)data;
        // Only word writes trigger it; byte or long writes to the same address do not.
        if (address == kSnapshotTrigger && data == 1)
            SnapshotMainRAM();
        return;
    }
    if (InRegs(address)) {
        uint32_t offset = address & 0x1F;
        if (offset >= 0x1C)
            RiscStoreDivControlWord(DSPRegisterFile(), offset, data);
        else
            RegWrite(offset & 0x1C, RiscMergeWord(RegRead(offset & 0x1C, who), address, data), who);
        return;
    }
    JaguarWriteWord(address, data, who);
}

void DSPWriteLong(uint32_t address, uint32_t value, uint32_t who)
{
    // Aligned down to 4; $F1A120 falls outside InRegs and goes to JaguarWriteLong.
    address &= ~3u;
    if (InRam(address)) {
        dsp_idle_effects++;
        uint8_t *m = dsp_ram_8 + (address - DSP_RAM_BASE);
        m[0] = (uint8_t)(value >> 24);
        m[1] = (uint8_t)(value >> 16);
        m[2] = (uint8_t)(value >> 8);
        m[3] = (uint8_t)value;
        return;
    }
    if (InRegs(address)) {
        RegWrite(address & 0x1C, value, who);
        return;
    }
    JaguarWriteLong(address, value, who);
}

// ---------------------------------------------------------------------------
// Interrupts

void DSPSetIRQLine(int line, int state)
{
    if (line < 0)
        return;
    uint32_t mask = line <= 4 ? 0x40u << line : DSP_CTRL_LATCH5;
    if (state) {
        dsp_control |= mask;
        IMASKCleared = 1;
    } else {
        dsp_control &= ~mask;
    }
}

void DSPHandleIRQsNP(void)
{
    if (dsp_flags & RISC_FLAG_IMASK)
        return;
    // While the DSP's own flags write is still retiring, a just-cleared IMASK takes no interrupt
    // yet.
    if (dspFlagsRetireDelay != 0 && IMASKCleared)
        return;
    // Latches sit at control bits 6-10 and 16, enables at flag bits 4-8 and 16; both are packed
    // into bits 0-5 so a single AND yields the pending lines.
    uint32_t latched = ((dsp_control >> 6) & 0x1F) | (((dsp_control >> 16) & 1) << 5);
    uint32_t enabled = ((dsp_flags >> 4) & 0x1F) | (((dsp_flags >> 16) & 1) << 5);
    uint32_t pending = latched & enabled;
    if (!pending)
        return;
    RiscIdleInterrupted(dsp_idle_state);
    uint32_t line = 31 - __builtin_clz(pending);
    dspFlagsRetireDelay = 0;

    dsp_flags |= RISC_FLAG_IMASK;
    RiscSelectBanks(DSPRegisterFile(), false);
    if (cxs.riscPipelineTiming)
        DSPPipeTimingReset();

    // Pushes pc - 2 on bank 0's r31 stack, one long lower, before the jump.
    dsp_reg_bank_0[31] -= 4;
    DSPWriteLong(dsp_reg_bank_0[31] & ~3u, dsp_pc - 2, WHO_DSP);

    dsp_pc = DSP_RAM_BASE + 16 * line;
    dsp_reg_bank_0[30] = dsp_pc;
}

// Returns the GO bit itself, so a running DSP gives 1.
int DSPIsRunning(void) { return dsp_control & DSP_CTRL_GO; }
