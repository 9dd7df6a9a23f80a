// The 68000 interpreter's state and driver interface. One processor per
// process: everything is global and used on the emulation thread only.
#pragma once

#include <stdint.h>

// An opcode handler takes the opcode word and returns the cycles it used.
typedef int32_t (*cpuop_func)(uint32_t opcode);

struct M68KRegs {
    uint32_t reg[16];         // D0-D7 then A0-A7; A7 is the active stack pointer
    uint32_t userSp;          // user SP while in supervisor mode
    uint32_t superSp;         // supervisor SP while in user mode
    uint16_t srImage;         // SR as last packed by MakeSR
    uint8_t supervisorBit;
    uint8_t haltedByStop;
    int32_t irqMask;
    int32_t irqLevel;
    uint32_t cFlag, zFlag, nFlag, vFlag, xFlag;  // each 0 or 1
    uint32_t pc;
    uint32_t specialFlags;    // bit 0 debug halt, bit 12 prefetch entries pending
    int32_t sliceRemaining;
    int32_t irqCyclesOwed;
};

extern M68KRegs regs;

#define M68K_SPCFLAG_DEBUG_HALT 0x0001u
#define M68K_SPCFLAG_PREFETCH 0x1000u

// One recorded instruction word near pc (see the prefetch emulation).
struct M68KPrefetchEntry {
    uint32_t address;
    uint16_t staleWord;
    uint16_t liveWord;
    uint8_t state;       // 0 free, 1 recorded, 2 kept, 3 swapped in
    uint8_t writeClass;
    uint8_t rewritten;
};

#define M68K_PREFETCH_ENTRIES 24
extern M68KPrefetchEntry pfEntry[M68K_PREFETCH_ENTRIES];
extern int32_t pfCount;

extern cpuop_func cpuFunctionTable[65536];
extern int32_t initialCycles;
extern int32_t IRQLevelToHandle;
extern int32_t checkForIRQToHandle;
extern int32_t m68kInterruptsServiced;
extern int32_t emulation_initialized;
extern int32_t OpcodeFamily;
extern int32_t CurrentInstrCycles;
extern int32_t BusCyclePenalty;
extern uint32_t last_fault_for_exception_3;
extern uint32_t last_addr_for_exception_3;
extern uint16_t last_op_for_exception_3;

// Instructions executed, fast-forwarded ones included.
extern uint64_t m68kInstructionCount;

// Polling fast-forward. The machine sets m68kPollSkipAllowed before each
// slice when nothing but the 68000's own accesses can happen in it, and
// bumps m68kPollEffects on every write and every read whose value may change
// within the slice. A loop closed by a backward transfer whose iteration left
// every register and flag as it was, with no effect, repeats until the end
// of the slice; its iterations are skipped with the same instruction and
// cycle counts (and PC history) as interpreting them.
extern uint8_t m68kPollSkipAllowed;
extern uint32_t m68kPollEffects;
extern uint32_t m68kPollSkipFires, m68kPollSkipIters;
extern uint64_t m68kPollSkipInstructions;

// Driver interface.
void m68k_pulse_reset(void);
int32_t m68k_execute(int32_t budget);
void m68k_set_irq(int32_t level);
void m68k_set_irq2(int32_t level);
uint32_t m68k_get_reg(void *context, int32_t index);
void m68k_set_reg(int32_t index, uint32_t value);
int32_t m68k_cycles_run(void);
int32_t m68k_cycles_remaining(void);
void m68k_modify_timeslice(int32_t cycles);
void m68k_end_timeslice(void);
int m68k_is_stopped(void);
int m68k_is_valid_instruction(uint32_t opcode);
int32_t m68k_diag_interrupt_count(void);
void M68KDebugHalt(void);
void M68KDebugResume(void);
void m68k_done(void);
uint32_t M68KStateSave(uint8_t *buffer);
uint32_t M68KStateLoad(const uint8_t *buffer);

// Status register and exceptions.
void MakeSR(void);
void MakeFromSR(void);
void Exception(int32_t vector);
void m68ki_exception_interrupt(int32_t level);
int32_t IllegalOpcode(uint32_t opcode);
int32_t getDivu68kCycles(uint32_t dividend, uint16_t divisor);
int32_t getDivs68kCycles(int32_t dividend, int16_t divisor);

// Prefetch emulation.
void M68KPrefetchSnoop(uint32_t address, uint32_t size);
int32_t M68KPrefetchDispatch(void);
void M68KPrefetchFlush(void);
int pf_class_two(void);

// Addresses of the last 1024 instructions; pcQPtr (always below 1024) is the
// slot the next one goes to. The instruction hook records each instruction
// before it runs.
#define M68K_PC_HISTORY 1024
extern uint32_t pcQueue[M68K_PC_HISTORY];
extern uint32_t pcQPtr;

static inline void M68KRecordPC(uint32_t pc)
{
    pcQueue[pcQPtr] = pc;
    pcQPtr = (pcQPtr + 1) & (M68K_PC_HISTORY - 1);
}

// Services the 68000 takes from the machine (the machine's bus, or a test bus).
// Main RAM (2 MiB at bus address 0, big-endian), which the prefetch
// emulation reads and patches directly.
extern uint8_t *jaguarMainRAM;
uint32_t m68k_read_memory_8(uint32_t address);
uint32_t m68k_read_memory_16(uint32_t address);
uint32_t m68k_read_memory_32(uint32_t address);
void m68k_write_memory_8(uint32_t address, uint32_t value);
void m68k_write_memory_16(uint32_t address, uint32_t value);
void m68k_write_memory_32(uint32_t address, uint32_t value);
uint32_t irq_ack_handler(int32_t level);
int TOMIRQRequestActive(void);
void M68KInstructionHook(void);
// While the 68000 sleeps after STOP and m68kStoppedHookOn is set, the hook
// runs at the start of each slice in place of the instruction hook, which
// only an interrupt would bring back (the debugger's pending halts).
extern uint8_t m68kStoppedHookOn;
void M68KStoppedHook(void);
