// The machine's address space: the flat memory image (main RAM, cartridge
// window, boot ROM), the 68000's bus accessors with bus charging and RISC
// catch-up, and the accessors of the other bus masters.
#pragma once

#include <stdint.h>

#include "blitter/blitter.h"
#include "common/byteorder.h"
#include "m68k/m68kinterface.h"

#define JAG_MEMSPACE_SIZE 0xF20000
#define JAG_RAM_SIZE 0x200000
#define JAG_CART_WINDOW_SIZE 0x5FFF00
#define JAG_BOOTROM_OFFSET 0xE00000
#define JAG_BOOTROM_SIZE 0x40000

// Requester ids of the bus masters, passed on to TOM, JERRY and BUTCH.
enum
{
    WHO_UNKNOWN = 0,
    WHO_JAGUAR = 1,
    WHO_DSP = 2,
    WHO_GPU = 3,
    WHO_TOM = 4,
    WHO_JERRY = 5,
    WHO_M68K = 6,
    WHO_BLITTER = 7,
    WHO_OP = 8,
    WHO_DEBUGGER = 9,
};
extern const char *const whoName[10];

// The flat image indexed by bus address. Bytes of it that no bus address
// shows (for example right after main RAM) are spare: accesses that run past
// the end of main RAM land there instead of leaving the buffer.
extern uint8_t jagMemSpace[JAG_MEMSPACE_SIZE];
extern uint8_t *jaguarMainRAM;  // jagMemSpace + 0, 2 MB
extern uint8_t *jaguarMainROM;  // jagMemSpace + $800000, the cartridge window

// Set by content loading and the option reader.
extern bool jaguarMemTrackInserted;
extern uint32_t jaguarMainROMCRC32;
extern uint32_t m68kClockScalePct;  // 68000 clock in percent of the real one

#define JAG_MEMTRACK_ROM_CRC32 0xFDF37F47u

// Nesting counters of the 68000 accessors.
extern uint32_t m68kInLongRead;   // inside a long read split into two words
extern uint32_t m68kInLongWrite;  // inside a long write split into two words
extern uint32_t m68kBusNoCharge;  // accesses charge no bus time, reads catch nothing up

// The held high word of a 68000 long written to GPU or DSP RAM as two words.
extern uint32_t m68kRiscLatchAddr;  // 0xFFFFFFFF = nothing held
extern uint16_t m68kRiscLatchData;

// Diagnostic counter: 68000 writes handed to the prefetch snoop.
extern uint32_t m68kPrefetchSnoopCalls;

extern uint32_t *screenBuffer;
extern uint32_t screenPitch;

// 68000 side: the accessors, irq_ack_handler and M68KInstructionHook are
// declared with the 68000 core's other machine services.
uint32_t m68k_read_disassembler_8(uint32_t address);
uint32_t m68k_read_disassembler_16(uint32_t address);
uint32_t m68k_read_disassembler_32(uint32_t address);

// Other bus masters.
uint8_t JaguarReadByte(uint32_t address, uint32_t who);
uint16_t JaguarReadWord(uint32_t address, uint32_t who);
uint32_t JaguarReadLong(uint32_t address, uint32_t who);
void JaguarWriteByte(uint32_t address, uint8_t data, uint32_t who);
void JaguarWriteWord(uint32_t address, uint16_t data, uint32_t who);
void JaguarWriteLong(uint32_t address, uint32_t data, uint32_t who);

// The main-RAM part of JaguarReadLong and JaguarWriteLong, for a bus master
// with a direct path there: true when the long was read or written, false
// when the address is elsewhere or the blit memo has to see the access (the
// accessors above then do it).
inline bool JaguarReadLongRam(uint32_t address, uint32_t *value)
{
    const uint32_t p = address & 0xFFFFFF;
    if ((p & 0x800000) != 0 || blitMemoRecording || blitMemoMode)
        return false;
    // Up to three bytes past the end of RAM land in the spare bytes after it.
    *value = GetBE32(jagMemSpace + (p & (JAG_RAM_SIZE - 1)));
    return true;
}

inline bool JaguarWriteLongRam(uint32_t address, uint32_t data)
{
    const uint32_t p = address & 0xFFFFFF;
    if (p >= JAG_RAM_SIZE || blitMemoMode)
        return false;
    SetBE32(jagMemSpace + p, data);
    return true;
}
uint32_t JaguarGetHandler(uint32_t vector);
bool JaguarInterruptHandlerIsValid(uint32_t vector);

uint8_t *GetRamPtr(void);
void JaguarSetScreenBuffer(uint32_t *buffer);
void JaguarSetScreenPitch(uint32_t pitch);
void M68KResetRiscWordLatch(void);

uint8_t jaguar_unknown_readbyte(uint32_t address, uint32_t who);
uint16_t jaguar_unknown_readword(uint32_t address, uint32_t who);
void jaguar_unknown_writebyte(uint32_t address, uint8_t data, uint32_t who);
void jaguar_unknown_writeword(uint32_t address, uint16_t data, uint32_t who);

// ---------------------------------------------------------------------------
// Machine lifecycle and the field loop

// Timing of a television standard.
struct JaguarVideoStandard
{
    double halflineUs;               // one half-line
    uint32_t fieldHalflines;         // half-lines of a default field
    double fieldRateHz;              // 1e6 / (fieldHalflines * halflineUs)
    double m68kCycleUs;              // one 68000 cycle
    double riscCycleUs;              // one GPU/DSP (system) cycle
    uint32_t riscCyclesPerHalfline;  // bus charges per half-line
};

extern const JaguarVideoStandard jaguarStandardNTSC;
extern const JaguarVideoStandard jaguarStandardPAL;
// The standard of the NTSC flag of the settings.
const JaguarVideoStandard *JaguarGetVideoStandard(void);

// Clock scales in percent of the real clock. Only 25 to 400 is meaningful;
// option reading clamps with JaguarClampClockScalePct.
#define JAG_CLOCK_SCALE_MIN 25u
#define JAG_CLOCK_SCALE_MAX 400u
extern uint32_t riscClockScalePct;  // GPU and DSP
uint32_t JaguarClampClockScalePct(uint32_t pct);

extern uint8_t lowerField;        // field toggle, mirrored by VC bit 11
extern uint8_t frameDone;         // the half-line that wrapped VC to line 0 ran
extern double sliceDoneUs;        // while the GPU and DSP finish a slice: its length
extern uint32_t m68kSliceBudget;  // 68000 cycles of the running slice
// Memory Track decodes cartridge reads (inserted, or its ROM is loaded).
bool JaguarMemTrackDecodes(void);
extern uint8_t m68kSliceActive;   // inside m68k_execute of a slice
extern uint32_t m68kSliceStall;   // 68000 cycles of the slice taken as bus stall
extern uint32_t m68kScaleAccum;   // scaled-cycle remainder carried between slices
extern uint32_t jaguar_prng_state;

void JaguarInit(void);
void JaguarReset(void);
void JaguarDone(void);
void JaguarExecuteNew(void);
void JaguarApplyHLEBIOSState(void);

// Scheduler callback id 1: one half-line.
void HalflineCallback(void);
void M68KExecuteWithStalls(uint32_t cycles);
void M68KClockScaleReset(void);

double JaguarSliceElapsedUs(void);
double JaguarGetHalflinePeriodUs(void);
uint32_t JaguarGetDefaultFieldHalflines(void);
double JaguarGetFieldRateHz(void);

// xorshift (13/17/5); continues the power-on fill of main RAM.
uint32_t JaguarRand(void);
void JaguarSeedPRNG(uint32_t seed);
