// GPU as a chip: local RAM and register access, the flags and control
// registers, interrupt lines and the interrupt entry.
#include "chips/gpu.h"

#include "blitter/blitter.h"
#include "chips/dsp.h"
#include "chips/risc_timing.h"
#include "chips/tom.h"
#include "machine/crash_detect.h"
#include "machine/event.h"
#include "machine/jaguar.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

uint8_t gpu_ram_8[GPU_RAM_SIZE];

// Two banks of 32 registers. gpu_reg and gpu_alternate_reg point at one bank each and are swapped
// by GPUUpdateRegisterBanks, never copied.
uint32_t gpu_reg_bank_0[32];
uint32_t gpu_reg_bank_1[32];
uint32_t *gpu_reg = gpu_reg_bank_0;
uint32_t *gpu_alternate_reg = gpu_reg_bank_1;

uint8_t gpu_flag_z = 0;
uint8_t gpu_flag_n = 0;
uint8_t gpu_flag_c = 0;

uint32_t gpu_opcode_first_parameter = 0;
uint32_t gpu_opcode_second_parameter = 0;
uint32_t gpu_instruction = 0;

uint32_t gpu_acc = 0;
uint32_t gpu_remain = 0;
uint32_t gpu_div_control = 0;

uint32_t gpu_flags = 0;
uint32_t gpu_matrix_control = 0;
uint32_t gpu_pointer_to_matrix = 0;
uint32_t gpu_data_organization = 0xFFFFFFFF;
uint32_t gpu_pc = GPU_RAM_BASE;
uint32_t gpu_control = 0x2800;
uint32_t gpu_hidata = 0;

int32_t gpuFlagsRetireDelay = 0;
uint8_t gpuFlagsIRQPending = 0;

uint8_t gpu_in_delay_slot = 0;
uint32_t gpu_ds_branch_target = 0;
uint8_t gpu_ds_irq_dispatched = 0;

uint32_t *gpu_ldx_slot = nullptr;

// One RISC cycle in microseconds.
static const double kRiscCycleUsNTSC = 0.03760684198;
static const double kRiscCycleUsPAL = 0.03760260812;

// Unsigned subtraction makes addresses below the base wrap to huge values, so one compare checks
// both ends: $F02FFF - $F03000 = $FFFFFFFF fails.
static inline bool InRam(uint32_t a) { return a - GPU_RAM_BASE < GPU_RAM_SIZE; }
static inline bool InRegs(uint32_t a) { return a - GPU_REG_BASE < 0x20; }

// Reads big-endian; offset must be at most GPU_RAM_SIZE - 4.
static inline uint32_t RamLong(uint32_t offset)
{
    const uint8_t *m = gpu_ram_8 + offset;
    return ((uint32_t)m[0] << 24) | ((uint32_t)m[1] << 16) | ((uint32_t)m[2] << 8) | m[3];
}

// Writes into local RAM end a proven idle loop's proof (risc_timing.h).
static inline void SetRamLong(uint32_t offset, uint32_t v)
{
    gpu_idle_effects++;
    uint8_t *m = gpu_ram_8 + offset;
    m[0] = (uint8_t)(v >> 24);
    m[1] = (uint8_t)(v >> 16);
    m[2] = (uint8_t)(v >> 8);
    m[3] = (uint8_t)v;
}

void GPUUpdateRegisterBanks(void) { RiscUpdateRegisterBanks(GPURegisterFile()); }

// ---------------------------------------------------------------------------
// Registers

// The register long at offset (a multiple of 4, 0-$1C).
static uint32_t RegRead(uint32_t offset)
{
    // Offsets $1C-$1F read the remainder, while writes to the same offsets go to gpu_div_control.
    switch (offset) {
    case 0x00: return RiscReadFlags(GPURegisterFile());
    case 0x04: return gpu_matrix_control;
    case 0x08: return gpu_pointer_to_matrix;
    case 0x0C: return gpu_data_organization;
    case 0x10: return gpu_pc;
    case 0x14: return gpu_control;
    case 0x18: return gpu_hidata;
    default: return gpu_remain;
    }
}

static void WriteFlags(uint32_t v, uint32_t who)
{
    // RiscStoreFlags reports whether this store cleared IMASK.
    bool imaskCleared = RiscStoreFlags(GPURegisterFile(), v);

    if (who == WHO_GPU) {
        // The GPU's own store selects the banks after the next instruction.
        gpuFlagsRetireDelay = 2;
        if (imaskCleared)
            gpuFlagsIRQPending = 1;
        return;
    }
    // Any other writer takes effect at once: a pending GPU flags write is dropped, and its IMASK
    // clear still triggers an interrupt check.
    bool checkPending = gpuFlagsIRQPending != 0;
    gpuFlagsRetireDelay = 0;
    gpuFlagsIRQPending = 0;
    GPUUpdateRegisterBanks();
    if (imaskCleared || checkPending)
        GPUHandleIRQs();
}

static void WriteControl(uint32_t v, uint32_t who)
{
    if ((v & GPU_CTRL_CPUINT) && TOMIRQEnabled(1)) {
        if (who == WHO_GPU && !m68k_is_stopped()) {
            // Reach the 68000 at about the time the GPU's store happens.
            int32_t cycles = gpuExecSliceBudget - gpuExecSliceRemaining + gpuExecSliceBudget;
            SetCallbackTime(GPUCPUINTCallback, cycles * (cxs.ntsc ? kRiscCycleUsNTSC : kRiscCycleUsPAL),
                            EVENT_MAIN);
        } else {
            // Without the delayed callback, the GPU interrupt is made pending in TOM and the 68000
            // is raised to level 2 at once.
            TOMSetPendingGPUInt();
            m68k_set_irq(2);
        }
        gpu_releaseTimeSlice_flag = 1;
    }

    uint32_t old = gpu_control;
    // Keeps the line latches ($7C0) and bits 12-15 from the old value and takes GO, SINGLE_STEP,
    // bits 4, 5, 11 and the upper half from v. CPUINT and FORCEINT0 are never stored, and no write
    // can change a latch. Old $0040 written with $0001 gives $0041.
    gpu_control = (old & 0xF7C0) | (v & 0xFFFF0839);
    bool go = gpu_control & GPU_CTRL_GO;
    // Only a stopped-to-running edge is reported.
    if (!(old & GPU_CTRL_GO) && go)
        CrashDetectNoteGPUGo(gpu_pc);

    if (v & GPU_CTRL_FORCEINT0) {
        gpu_control &= ~0x40u;
        if (go && !(gpu_control & GPU_CTRL_SINGLE_STEP)) {
            gpu_control |= 0x40;
            GPUHandleIRQs();
        }
        m68k_end_timeslice();
        DSPReleaseTimeslice();
        if (go)
            m68k_end_timeslice();
    } else if (go) {
        m68k_end_timeslice();
    }
}

static void RegWrite(uint32_t offset, uint32_t v, uint32_t who)
{
    switch (offset) {
    case 0x00: WriteFlags(v, who); break;
    case 0x04: gpu_matrix_control = v; break;
    // Forces a long-aligned address inside local RAM: $1234 gives $F03234.
    case 0x08: gpu_pointer_to_matrix = (v & 0xFFC) | GPU_RAM_BASE; break;
    case 0x0C: gpu_data_organization = v; break;
    case 0x10:
        gpu_pc = v;
        CrashDetectNoteGPUGo(v);
        break;
    case 0x14: WriteControl(v, who); break;
    case 0x18: gpu_hidata = v; break;
    default: gpu_div_control = v; break;
    }
}

// ---------------------------------------------------------------------------
// Access functions

uint8_t GPUReadByte(uint32_t address, uint32_t who)
{
    // Register bytes come from their long, big-endian: address & 3 == 0 picks bits 24-31.
    if (InRam(address))
        return gpu_ram_8[address - GPU_RAM_BASE];
    if (InRegs(address))
        return (uint8_t)(RegRead(address & 0x1C) >> (8 * (3 - (address & 3))));
    return JaguarReadByte(address, who);
}

uint16_t GPUReadWord(uint32_t address, uint32_t who)
{
    if (InRam(address)) {
        uint32_t o = address - GPU_RAM_BASE;
        // The last byte's partner lies beyond the local RAM: ask the bus.
        uint8_t low = o + 1 < GPU_RAM_SIZE ? gpu_ram_8[o + 1] : JaguarReadByte(address + 1, who);
        return (uint16_t)((gpu_ram_8[o] << 8) | low);
    }
    if (InRegs(address)) {
        if (!(address & 1)) {
            uint32_t v = RegRead(address & 0x1C);
            // An even address reads a whole half; address & 2 selects the low 16 bits.
            return (uint16_t)((address & 2) ? v : v >> 16);
        }
        uint8_t high = GPUReadByte(address, who);
        // At $F0211F the low byte lies past the registers and comes from the bus.
        uint8_t low = address + 1 < GPU_REG_BASE + 0x20 ? GPUReadByte(address + 1, who)
                                                         : JaguarReadByte(address + 1, who);
        return (uint16_t)((high << 8) | low);
    }
    return JaguarReadWord(address, who);
}

uint32_t GPUReadLong(uint32_t address, uint32_t who)
{
    if (address - GPU_BANK_WINDOW < 0x100) {
        // $F02000-$F0207F read bank 0 and $F02080-$F020FF read bank 1, each at (address >> 2) &
        // 31, so $F02084 gives bank 1 register 1.
        const uint32_t *bank = address - GPU_BANK_WINDOW < 0x80 ? gpu_reg_bank_0 : gpu_reg_bank_1;
        return bank[(address >> 2) & 31];
    }
    if (address - GPU_RAM_BASE <= GPU_RAM_SIZE - 4)
        return RamLong(address - GPU_RAM_BASE);
    if (address - GPU_REG_BASE <= 0x1C)
        return (address & 3) ? 0 : RegRead(address & 0x1C);
    // Blitter registers, a long as TOM's two words would read, without the
    // trip through the machine's decoder (which adds nothing while the blit
    // memo is off).
    const uint32_t p = address & 0xFFFFFF;
    if (p - BLITTER_WINDOW <= BLITTER_WINDOW_LAST_LONG && who != WHO_OP && !blitMemoMode && !blitMemoRecording) {
        tomLastRequester = who;
        return BlitterReadLong(p, who);
    }
    return JaguarReadLong(address, who);
}

void GPUWriteByte(uint32_t address, uint8_t data, uint32_t who)
{
    if (InRam(address)) {
        gpu_idle_effects++;
        gpu_ram_8[address - GPU_RAM_BASE] = data;
        return;
    }
    if (InRegs(address)) {
        // Bytes at $1C-$1F replace one lane of gpu_div_control directly.
        if ((address & 0x1F) >= 0x1C) {
            gpu_div_control = RiscReplaceLane(gpu_div_control, address, data);
            return;
        }
        // Read-modify-write through RegWrite, so a byte store to the flags or control register
        // triggers the same effects as a long store.
        uint32_t v = GPUReadLong(address & ~3u, who);
        RegWrite(address & 0x1C, RiscReplaceLane(v, address, data), who);
        return;
    }
    JaguarWriteByte(address, data, who);
}

void GPUWriteWord(uint32_t address, uint16_t data, uint32_t who)
{
    if (InRam(address)) {
        gpu_idle_effects++;
        uint32_t o = address - GPU_RAM_BASE;
        if (o <= GPU_RAM_SIZE - 2) {  // a word at $F03FFF is dropped
            gpu_ram_8[o] = (uint8_t)(data >> 8);
            gpu_ram_8[o + 1] = (uint8_t)data;
        }
        return;
    }
    if (InRegs(address)) {
        // Odd-addressed word stores to the registers are dropped.
        if (address & 1)
            return;
        uint32_t offset = address & 0x1F;
        if (offset >= 0x1C)
            RiscStoreDivControlWord(GPURegisterFile(), offset, data);
        else
            RegWrite(offset & 0x1C, RiscMergeWord(GPUReadLong(address & ~3u, who), address, data), who);
        return;
    }
    JaguarWriteWord(address, data, who);
}

void GPUWriteLong(uint32_t address, uint32_t value, uint32_t who)
{
    if (address - GPU_RAM_BASE <= GPU_RAM_SIZE - 4) {
        SetRamLong(address - GPU_RAM_BASE, value);
        return;
    }
    if (address - GPU_REG_BASE <= 0x1C) {
        // Unaligned long stores to the registers are dropped.
        if (!(address & 3))
            RegWrite(address & 0x1C, value, who);
        return;
    }
    // Blitter registers straight to the blitter, as TOM would pass them.
    const uint32_t p = address & 0xFFFFFF;
    if (p - BLITTER_WINDOW <= BLITTER_WINDOW_LAST_LONG && who != WHO_OP && !blitMemoMode) {
        tomLastRequester = who;
        BlitterWriteLong(p, value, who);
        return;
    }
    JaguarWriteLong(address, value, who);
}

// ---------------------------------------------------------------------------
// Interrupts

static inline bool CanTakeLines(void)
{
    return (gpu_control & GPU_CTRL_GO) && !(gpu_control & GPU_CTRL_SINGLE_STEP);
}

void GPUSetIRQLine(int line, int state)
{
    if (line < 0 || line > 4)
        return;
    uint32_t mask = 0x40u << line;
    // The latch is always cleared first and set again only when CanTakeLines allows it.
    gpu_control &= ~mask;
    if (state && CanTakeLines()) {
        gpu_control |= mask;
        GPUHandleIRQs();
    }
}

void GPUHandleIRQs(void)
{
    if (!CanTakeLines() || (gpu_flags & RISC_FLAG_IMASK))
        return;
    if (gpuFlagsRetireDelay != 0 && gpuFlagsIRQPending)
        return;  // checked again when that flags write takes effect
    uint32_t pending = ((gpu_control >> 6) & 0x1F) & ((gpu_flags >> 4) & 0x1F);
    if (!pending)
        return;
    RiscIdleInterrupted(gpu_idle_state);
    // The highest pending line wins.
    uint32_t line = 31 - __builtin_clz(pending);
    gpuFlagsRetireDelay = 0;
    gpuFlagsIRQPending = 0;

    gpu_flags |= RISC_FLAG_IMASK;
    // Interrupt code runs on bank 0, the bank whose r31 and r30 are used below.
    RiscSelectBanks(GPURegisterFile(), false);
    if (cxs.riscPipelineTiming)
        GPUPipeTimingReset();

    uint32_t ret = gpu_pc - 2;
    // In a delay slot the branch target becomes the return point, and gpu_ds_irq_dispatched stops
    // LeaveSlot from replacing the vector PC with that target.
    if (gpu_in_delay_slot) {
        ret = gpu_ds_branch_target - 2;
        gpu_ds_irq_dispatched = 1;
    }
    // Pushes the return address onto the bank 0 r31 stack, long-aligned, through the normal store
    // path.
    gpu_reg_bank_0[31] -= 4;
    GPUWriteLong(gpu_reg_bank_0[31] & ~3u, ret, WHO_GPU);

    // Vectors are 16 bytes apart from the start of local RAM, and r30 receives the vector address.
    gpu_pc = GPU_RAM_BASE + 16 * line;
    gpu_reg_bank_0[30] = gpu_pc;
}

void GPUCPUINTCallback(void) { TOMSetPendingGPUInt(); }

int GPUCanCaptureIRQ(void) { return CanTakeLines() ? 1 : 0; }
int GPUIsRunning(void) { return gpu_control & GPU_CTRL_GO; }
// Bit 7 of G_FLAGS.
int GPUOPInterruptEnabled(void) { return (gpu_flags >> 7) & 1; }
