// A small cartridge built in memory: a 68000 loop that counts video fields
// by polling TOM's vertical counter VC, and leaves the count in main RAM.
// Used by the machine tests and the field-loop benchmark.
#pragma once

#include "common/byteorder.h"
#include "content/file.h"
#include "machine/jaguar.h"
#include "machine/settings.h"

#include <string.h>

namespace synthcart {

constexpr uint32_t kCounter = 0x2000;        // RAM word: fields counted, modulo 256
constexpr uint32_t kCode = 0x802000;         // entry point
constexpr uint32_t kFieldStarts = 0x803000;  // byte per VC value: 1 at line 0 of either field
constexpr uint32_t kIncrement = 0x804000;    // byte table: n -> n + 1

// At $802000:
//         MOVEA.L #kFieldStarts,A1
//         MOVEA.L #kIncrement,A3
//         MOVEQ   #0,D3
// start:  MOVE.W  $F00006,D0        ; VC
//         MOVE.B  0(A1,D0.W),D2     ; a field's first half-line?
//         BEQ.S   start
//         MOVE.B  0(A3,D3.W),D3     ; count it
//         MOVE.W  D3,kCounter.W
// leave:  MOVE.W  $F00006,D0        ; wait for the next half-line
//         MOVE.B  0(A1,D0.W),D2
//         BNE.S   leave
//         BRA.S   start
constexpr uint16_t kProgram[] = {
    0x227C, 0x0080, 0x3000, 0x267C, 0x0080, 0x4000, 0x7600,
    0x3039, 0x00F0, 0x0006, 0x1431, 0x0000, 0x67F4, 0x1633, 0x3000, 0x31C3, 0x2000,
    0x3039, 0x00F0, 0x0006, 0x1431, 0x0000, 0x66F4, 0x60DE,
};

// A second program that counts video interrupts instead: it installs its
// level-2 handler in vector 64 ($100), enables TOM's video interrupt, lowers
// the interrupt mask and idles; the handler counts and acknowledges.
constexpr uint32_t kIrqCount = 0x2000;  // RAM word: interrupts taken
constexpr uint32_t kIrqAcks = 0x2002;   // RAM word: interrupts acknowledged
constexpr uint32_t kIrqHandler = 0x802100;

// At $802000:
//         MOVE.L  #kIrqHandler,$100.W
//         MOVE.W  #$0001,$F000E0     ; INT1: enable the video interrupt
//         MOVE.W  #$2000,SR
// idle:   BRA.S   idle
// At kIrqHandler:
//         ADDQ.W  #1,kIrqCount.W
//         MOVE.W  #$0101,$F000E0     ; acknowledge, keep it enabled
//         ADDQ.W  #1,kIrqAcks.W
//         RTE
constexpr uint16_t kIrqProgram[] = {
    0x21FC, 0x0080, 0x2100, 0x0100, 0x33FC, 0x0001, 0x00F0, 0x00E0, 0x46FC, 0x2000, 0x60FE,
};
constexpr uint16_t kIrqHandlerCode[] = {
    0x5278, 0x2000, 0x33FC, 0x0101, 0x00F0, 0x00E0, 0x5278, 0x2002, 0x4E73,
};

inline bool InProgram(uint32_t pc) { return pc >= kCode && pc < kCode + sizeof kProgram; }

// Puts the cartridge into the window and sets the content globals as the
// loader would for it: inserted, started without the boot ROM at the entry
// long of $800404.
inline void Insert(void)
{
    memset(jaguarMainROM, 0, JAG_CART_WINDOW_SIZE);
    SetBE32(jaguarMainROM + 0x400, 0x04040404);
    SetBE32(jaguarMainROM + 0x404, kCode);
    for (size_t i = 0; i < sizeof kProgram / sizeof kProgram[0]; i++)
        SetBE16(jaguarMainROM + (kCode - 0x800000) + 2 * i, kProgram[i]);
    jaguarMainROM[kFieldStarts - 0x800000 + 0x000] = 1;
    jaguarMainROM[kFieldStarts - 0x800000 + 0x800] = 1;
    for (uint32_t n = 0; n < 256; n++)
        jaguarMainROM[kIncrement - 0x800000 + n] = (uint8_t)(n + 1);

    jaguarCartInserted = 1;
    jaguarRunAddress = GetBE32(jaguarMainROM + 0x404);
    jaguarLoadedRAMStart = jaguarLoadedRAMEnd = 0;
    cxs.useBootRom = 0;
    bootConfig.cdContent = 0;
}

// The video-interrupt counter in place of the field counter.
inline void InsertVideoIrqCounter(void)
{
    Insert();
    for (size_t i = 0; i < sizeof kIrqProgram / sizeof kIrqProgram[0]; i++)
        SetBE16(jaguarMainROM + (kCode - 0x800000) + 2 * i, kIrqProgram[i]);
    for (size_t i = 0; i < sizeof kIrqHandlerCode / sizeof kIrqHandlerCode[0]; i++)
        SetBE16(jaguarMainROM + (kIrqHandler - 0x800000) + 2 * i, kIrqHandlerCode[i]);
}

}  // namespace synthcart
