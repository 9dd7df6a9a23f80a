// The 68000's polling fast-forward: a loop that reads only values that
// cannot change inside its slice (main RAM, the cartridge, the GPU's
// registers) and comes back to the same registers is skipped to the end of
// the slice with the same instruction count, cycles and PC history as
// interpreting it; loops that write, read a time-dependent register or step
// a counter are left alone.
#include "tests/support/machine_fixture.h"

#include "chips/gpu.h"
#include "common/byteorder.h"
#include "m68k/m68kinterface.h"

#include <string.h>

#include <vector>

namespace {

using machinetest::MachineTest;

constexpr uint32_t kOrigin = 0x4000;

struct PollCase
{
    const char *name;
    std::vector<uint16_t> body;  // at kOrigin, followed by BRA.S back to kOrigin
    bool skips;
};

struct After
{
    M68KRegs regs;
    uint64_t instructions;
    std::vector<uint32_t> history;
    uint32_t historyPtr;
    std::vector<int32_t> ran;
    std::vector<uint8_t> ram;
};

class M68KPollTest : public MachineTest
{
protected:
    After Run(const PollCase &c, bool allowed)
    {
        memset(jaguarMainRAM, 0, 0x10000);
        SetBE32(jaguarMainRAM + 0, 0x8000);
        SetBE32(jaguarMainRAM + 4, kOrigin);
        SetBE32(jaguarMainRAM + 0x1000, 0xCAFEF00D);
        uint32_t a = kOrigin;
        for (uint16_t w : c.body) {
            SetBE16(jaguarMainRAM + a, w);
            a += 2;
        }
        SetBE16(jaguarMainRAM + a, (uint16_t)(0x6000 | ((kOrigin - (a + 2)) & 0xFF)));  // BRA.S back
        m68k_pulse_reset();
        for (int i = 0; i < 15; i++)  // a reset leaves D0-D7 and A0-A6 alone
            regs.reg[i] = 0;
        gpu_control |= GPU_CTRL_GO;  // the GPU "runs": G_CTRL reads odd
        memset(pcQueue, 0, sizeof pcQueue);
        pcQPtr = 0;
        const uint64_t before = m68kInstructionCount;
        After r;
        for (int32_t budget : {1000, 333, 5000, 77, 2000}) {
            m68kPollSkipAllowed = allowed;
            r.ran.push_back(m68k_execute(budget));
        }
        m68kPollSkipAllowed = 0;
        r.regs = regs;
        r.instructions = m68kInstructionCount - before;
        r.history.assign(pcQueue, pcQueue + M68K_PC_HISTORY);
        r.historyPtr = pcQPtr;
        r.ram.assign(jaguarMainRAM, jaguarMainRAM + 0x10000);
        return r;
    }
};

TEST_F(M68KPollTest, PollingLoopsSkipToTheEndOfTheSliceAsInterpreted)
{
    const PollCase cases[] = {
        {"G_CTRL polled by MOVE.L, LSR.W, BCS", {0x2039, 0x00F0, 0x2114, 0xE248, 0x6500 | 0xF6}, true},
        {"a long of main RAM", {0x2039, 0x0000, 0x1000}, true},
        {"the cartridge", {0x2039, 0x0080, 0x0000}, true},
        {"TOM's horizontal count", {0x3039, 0x00F0, 0x0004}, false},
        {"D_CTRL, whose reads feed the silent-DSP watchdog", {0x2039, 0x00F1, 0xA114}, false},
        {"a write into main RAM", {0x23C0, 0x0000, 0x2000}, false},
        {"a counter", {0x5281}, false},
    };
    for (const PollCase &c : cases) {
        SCOPED_TRACE(c.name);
        const After off = Run(c, false);
        const uint32_t fires = m68kPollSkipFires;
        const After on = Run(c, true);
        EXPECT_EQ(memcmp(&on.regs, &off.regs, sizeof on.regs), 0);
        EXPECT_EQ(on.instructions, off.instructions);
        EXPECT_EQ(on.history, off.history);
        EXPECT_EQ(on.historyPtr, off.historyPtr);
        EXPECT_EQ(on.ran, off.ran);
        EXPECT_EQ(on.ram, off.ram);
        EXPECT_GT(off.instructions, 100u) << "the loop should run";
        if (c.skips)
            EXPECT_GT(m68kPollSkipFires, fires);
        else
            EXPECT_EQ(m68kPollSkipFires, fires);
    }
}

}  // namespace
