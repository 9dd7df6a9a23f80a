// A DSP program for audio runs: the main loop spins, and the I2S interrupt
// (line 1) writes the next entry of a sine table to LTXD and steps through
// the table, so the DAC hears one table entry per I2S word.
#pragma once

#include "chips/dsp.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"
#include "tests/support/jrisc.h"

#include <math.h>

namespace dspsine {

constexpr uint32_t kTable = 0xF1B800;
constexpr uint32_t kMain = 0xF1B100;
constexpr uint32_t kHandler = 0xF1B200;

// Loads the program with a `period`-word sine of `amplitude` and starts
// the DSP.
inline void Load(uint32_t period, int32_t amplitude)
{
    const uint32_t kFlags = 0xF1A100, kLtxd = 0xF1A14A, kStackTop = 0xF1BF00;
    jrisc::Program vector(0xF1B010);
    vector.movei(kHandler, 30).jump(jrisc::T, 30).nop();
    vector.writeTo(dsp_ram_8 + 0x10);

    jrisc::Program m(kMain);
    m.movei(kTable, 20).movei(kTable, 23).movei(kTable + 4 * period, 22).movei(kLtxd, 21);
    m.movei(kFlags, 24).movei(kStackTop, 29).move(29, 31);
    m.movei(0x20, 25).store(25, 24);  // enable the I2S interrupt
    const uint32_t loop = m.here();
    m.movei(loop, 28);
    const uint32_t spin = m.here();
    m.jrTo(jrisc::T, spin).nop();
    m.writeTo(dsp_ram_8 + (kMain - DSP_RAM_BASE));

    jrisc::Program h(kHandler);
    h.load(20, 1).storew(1, 21).addq(4, 20).cmp(22, 20);
    h.jrTo(jrisc::NE, h.here() + 6).nop().move(23, 20);
    h.movei(0x420, 25).move(29, 31).store(25, 24);  // IMASK off, line 1 latch cleared
    h.jump(jrisc::T, 28).nop();
    h.writeTo(dsp_ram_8 + (kHandler - DSP_RAM_BASE));

    for (uint32_t i = 0; i < period; i++)
        SetBE32(dsp_ram_8 + (kTable - DSP_RAM_BASE) + 4 * i,
                (uint32_t)(int32_t)lround(amplitude * sin(2 * M_PI * i / period)));

    DSPWriteLong(0xF1A110, kMain, WHO_M68K);
    DSPWriteLong(0xF1A114, DSP_CTRL_GO, WHO_M68K);
}

}  // namespace dspsine
