// Shared set-up for the GPU and DSP tests: both processors reset, the
// neighbours they talk to (settings, TOM's and JERRY's interrupt enables, the
// DAC count, the 68000's interrupt and slice state, the event lists, the
// watchdog recorder) put back to a known state, and a uniform view of each
// processor for tests that run on both.
#pragma once

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "chips/tom.h"
#include "common/byteorder.h"
#include "machine/crash_detect.h"
#include "machine/dac.h"
#include "machine/event.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"
#include "machine/settings.h"

#include "tests/support/ref_xorshift.h"

#include <gtest/gtest.h>

#include <string.h>

namespace risctest {

// TOM's interrupt enables (INT1 bits 0-4: video, GPU, OP, timer, JERRY).
inline void SetTomEnables(uint16_t bits) { TOMWriteWord(0xF000E0, bits, WHO_M68K); }

inline void ResetNeighbours()
{
    cxs = CoreSettings{};
    cxs.ntsc = 1;
    TOMReset();
    SetTomEnables(0);
    jerryInterruptMask = 0;
    jerryPendingInterrupt = 0;
    i2sNonZeroCount = 0;
    memset(&regs, 0, sizeof regs);
    regs.sliceRemaining = 1000;
    IRQLevelToHandle = 0;
    checkForIRQToHandle = 0;
    InitializeEventList();
    crashDetectGPUGoCalls = 0;
    crashDetectLastGPUGo = 0;
}

class RiscTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetNeighbours();
        GPUInit();
        DSPInit();
    }

    void TearDown() override
    {
        GPUDone();
        memset(&regs, 0, sizeof regs);
    }
};

// One processor seen through the same names, for tests that run on both.
struct Gpu
{
    static constexpr bool kDsp = false;
    static constexpr const char *kName = "GPU";
    static void Exec(uint32_t op) { executeOpcode(op); }
    static uint32_t *&Reg() { return gpu_reg; }
    static uint32_t *&Alt() { return gpu_alternate_reg; }
    static uint32_t *Bank0() { return gpu_reg_bank_0; }
    static uint32_t *Bank1() { return gpu_reg_bank_1; }
    static uint8_t &Z() { return gpu_flag_z; }
    static uint8_t &N() { return gpu_flag_n; }
    static uint8_t &C() { return gpu_flag_c; }
    static uint32_t &First() { return gpu_opcode_first_parameter; }
    static uint32_t &Second() { return gpu_opcode_second_parameter; }
    static uint32_t &DivControl() { return gpu_div_control; }
    static uint32_t &Remain() { return gpu_remain; }
    static uint32_t &Flags() { return gpu_flags; }
    static void UpdateBanks() { GPUUpdateRegisterBanks(); }
    static uint64_t Acc() { return gpu_acc; }
    static void SetAcc(uint64_t v) { gpu_acc = (uint32_t)v; }
};

struct Dsp
{
    static constexpr bool kDsp = true;
    static constexpr const char *kName = "DSP";
    static void Exec(uint32_t op) { dsp_executeOpcode(op); }
    static uint32_t *&Reg() { return dsp_reg; }
    static uint32_t *&Alt() { return dsp_alternate_reg; }
    static uint32_t *Bank0() { return dsp_reg_bank_0; }
    static uint32_t *Bank1() { return dsp_reg_bank_1; }
    static uint8_t &Z() { return dsp_flag_z; }
    static uint8_t &N() { return dsp_flag_n; }
    static uint8_t &C() { return dsp_flag_c; }
    static uint32_t &First() { return dsp_opcode_first_parameter; }
    static uint32_t &Second() { return dsp_opcode_second_parameter; }
    static uint32_t &DivControl() { return dsp_div_control; }
    static uint32_t &Remain() { return dsp_remain; }
    static uint32_t &Flags() { return dsp_flags; }
    static void UpdateBanks() { DSPUpdateRegisterBanks(); }
    static uint64_t Acc() { return dsp_acc; }
    static void SetAcc(uint64_t v) { dsp_acc = v; }
};

}  // namespace risctest
