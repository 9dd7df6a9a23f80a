// The GDB operations of the three targets: registers, memory and the
// breakpoint and watchpoint types.
#include "tests/core/debug/debug_target_fixture.h"

#include "chips/dsp.h"
#include "chips/gpu.h"

#include <string>

namespace {

using debugtest::DebugTargetTest;

// Formats a value as exactly eight lowercase, zero-padded hex digits, so 0x2704 becomes
// "00002704". Each register or 32-bit value in the expected packet text is built this way.
std::string Hex8(uint32_t v)
{
    // Eight digits plus the terminating NUL that snprintf always writes.
    char text[9];
    snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The 68K packet holds registers 0 to 15 in order, then register 17 and then register 16. That is
// 18 values of 8 digits each, 144 characters in all.
TEST_F(DebugTargetTest, M68KRegistersReadInPacketOrder)
{
    std::string expected;
    for (int i = 0; i < 16; i++) {
        m68k_set_reg(i, 0xA0B0C000u + (uint32_t)i);
        expected += Hex8(0xA0B0C000u + (uint32_t)i);
    }
    m68k_set_reg(17, 0x2704);
    m68k_set_reg(16, 0x00802ABC);
    expected += Hex8(0x2704) + Hex8(0x802ABC);  // SR, then PC

    char out[200];
    // Filling with '#' shows whether anything was written past the 144 characters, or written at
    // all when the read is refused.
    memset(out, '#', sizeof out);
    ASSERT_EQ(GDBReadRegs68K(nullptr, out, 144), 144);
    EXPECT_EQ(std::string(out, 144), expected);
    EXPECT_EQ(out[144], '#') << "nothing past the registers";

    memset(out, '#', sizeof out);
    // A capacity of 143 is one character short of 18 × 8, so the read fails with -1.
    EXPECT_EQ(GDBReadRegs68K(nullptr, out, 143), -1);
    EXPECT_EQ(out[0], '#') << "a short buffer is refused before anything is written";
}

TEST_F(DebugTargetTest, M68KRegisterWriteStopsAtABadDigitKeepingWhatItWrote)
{
    for (int i = 0; i < 8; i++)
        m68k_set_reg(i, 0);
    std::string text;
    for (uint32_t i = 0; i < 18; i++)
        text += Hex8(0x100u + i);
    // Index 43 is the fourth digit of the sixth 8-digit group, which is register 5. The write
    // stops there: registers 0 to 4 are already set and register 5 keeps its 0.
    text[5 * 8 + 3] = 'g';  // in D5
    // Hex8(0x100) is "00000100", so an uppercase 'A' in front turns register 0 into 0xA0000100.
    // This shows uppercase digits are accepted.
    text[0] = 'A';          // digits in either case
    EXPECT_EQ(GDBWriteRegs68K(nullptr, text.data(), (int)text.size()), -1);
    EXPECT_EQ(m68k_get_reg(nullptr, 0), 0xA0000100u);
    EXPECT_EQ(m68k_get_reg(nullptr, 4), 0x104u);
    EXPECT_EQ(m68k_get_reg(nullptr, 5), 0u);

    text[5 * 8 + 3] = '0';
    // The digit is repaired, but 143 characters are one short of 18 groups, so the write is
    // refused and register 5 is still 0.
    EXPECT_EQ(GDBWriteRegs68K(nullptr, text.data(), 143), -1) << "short";
    EXPECT_EQ(m68k_get_reg(nullptr, 5), 0u);
    // Group 16 carries the value for register 17, matching the read order. "00000110" becomes
    // "00002710" once digits 4 and 5 are set.
    text[16 * 8 + 4] = '2', text[16 * 8 + 5] = '7';  // SR $2710
    ASSERT_EQ(GDBWriteRegs68K(nullptr, text.data(), (int)text.size()), 0);
    // Group 15 goes to register 15, and group 17 (0x111) goes to register 16, the PC.
    EXPECT_EQ(m68k_get_reg(nullptr, 15), 0x10Fu);
    EXPECT_EQ(m68k_get_reg(nullptr, 17), 0x2710u);
    EXPECT_EQ(m68k_get_reg(nullptr, 16), 0x111u);
}

TEST_F(DebugTargetTest, RiscRegistersReadAndWriteTheBankInUse)
{
    // Bundles each processor's functions and bank pointers, so one loop body checks both the GPU
    // and the DSP.
    struct Proc
    {
        const char *name;
        int (*read)(void *, char *, int);
        int (*write)(void *, const char *, int);
        uint32_t *bank1;
        uint32_t **current;
        uint32_t (*pc)(void);
        uint32_t (*flags)(void);
        void (*setFlags)(uint32_t);
    };
    const Proc procs[] = {
        {"GPU", GDBReadRegsGPU, GDBWriteRegsGPU, gpu_reg_bank_1, &gpu_reg, GPUGetPC, GPUGetFlags, GPUSetFlags},
        {"DSP", GDBReadRegsDSP, GDBWriteRegsDSP, dsp_reg_bank_1, &dsp_reg, DSPGetPC, DSPGetFlags, DSPSetFlags},
    };
    for (const Proc &p : procs) {
        SCOPED_TRACE(p.name);
        // The current-bank pointer is saved here and restored at the end of the loop. Pointing it
        // at bank 1 makes the read and write go through bank 1.
        uint32_t *saved = *p.current;
        *p.current = p.bank1;  // bank 1 in use
        std::string expected;
        for (uint32_t i = 0; i < 32; i++) {
            // The high half varies with i & 7, so each register is distinct. For example, i = 9
            // gives 0x11110000 + 9 = 0x11110009.
            p.bank1[i] = 0x11110000u * (i & 7) + i;
            expected += Hex8(p.bank1[i]);
        }
        p.setFlags(0x4000);
        // After the 32 bank registers the packet holds the PC, read back through p.pc since the
        // test does not set it, and then the flags. That gives 34 × 8 = 272 characters.
        expected += Hex8(p.pc()) + Hex8(0x4000);
        char out[300];
        ASSERT_EQ(p.read(nullptr, out, 272), 272);
        EXPECT_EQ(std::string(out, 272), expected);
        // 271 characters is one short, so the read is refused.
        EXPECT_EQ(p.read(nullptr, out, 271), -1);

        std::string text;
        for (uint32_t i = 0; i < 34; i++)
            text += Hex8(i == 32 ? 0xF03100u : i == 33 ? 0x4004u : 0xC0DE0000u + i);
        ASSERT_EQ(p.write(nullptr, text.data(), (int)text.size()), 0);
        EXPECT_EQ(p.bank1[31], 0xC0DE001Fu);
        EXPECT_EQ(p.pc(), 0xF03100u);
        EXPECT_EQ(p.flags(), 0x4004u);
        // A bad digit at the start of group 33 (the flags) makes the write fail. Groups before it,
        // including register 0, are written first.
        text[33 * 8] = 'x';
        // The '9' turns register 0's group "c0de0000" into "90de0000", so register 0 reads
        // 0x90DE0000 even though the write returns -1.
        text[0] = '9';
        EXPECT_EQ(p.write(nullptr, text.data(), (int)text.size()), -1);
        EXPECT_EQ(p.bank1[0], 0x90DE0000u) << "written before the bad digit";
        // A write of 271 characters, one short of 34 groups, is refused.
        EXPECT_EQ(p.write(nullptr, text.data(), 271), -1);
        *p.current = saved;
    }
}

TEST_F(DebugTargetTest, MemoryReadsBusBytesAndChecksItsRange)
{
    jaguarMainRAM[0x100] = 0x12, jaguarMainRAM[0x101] = 0xAB;
    char out[16];
    // Two bus bytes become four lowercase hex characters.
    ASSERT_EQ(GDBReadMem68K(nullptr, 0x100, 2, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "12ab");

    struct Case { uint32_t address; int count, capacity, result; };
    // The last byte of the 24-bit space, 0xFFFFFF, can be read. Two bytes from there, any address
    // from 0x1000000 up, a count of zero or less, and 4 bytes needing 8 characters with only 7 of
    // room are all refused.
    const Case cases[] = {
        {0xFFFFFF, 1, 16, 2}, {0xFFFFFF, 2, 16, -1}, {0x1000000, 1, 16, -1},
        {0x100, 0, 16, -1},   {0x100, -1, 16, -1},   {0x100, 4, 7, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address << " " << c.count);
        memset(out, '#', sizeof out);
        EXPECT_EQ(GDBReadMem68K(nullptr, c.address, c.count, out, c.capacity), c.result);
        // A refused read must leave the buffer untouched.
        if (c.result < 0) {
            EXPECT_EQ(out[0], '#');
        }
    }
}

// Writes into unmapped space or ROM are refused whole; RAM and the register
// spaces take them.
TEST_F(DebugTargetTest, MemoryWriteRefusesRomAndUnmappedSpaceBeforeWriting)
{
    // A marker byte in ROM, checked after the loop to show that no refused case wrote into it.
    jaguarMainROM[0] = 0x11;
    struct Case { const char *name; uint32_t address; const char *hex; int result; };
    const Case cases[] = {
        {"main RAM", 0x000200, "a1b2", 0},
        {"GPU RAM", 0xF03000, "c3d4", 0},
        {"CLUT", 0xF00400, "e5f6", 0},
        {"cartridge ROM", 0x800000, "5566", -1},
        {"boot ROM", 0xE00000, "5566", -1},
        {"unmapped", 0x200000, "5566", -1},
        {"RAM running into unmapped", 0x1FFFFF, "5566", -1},
        {"past the 24-bit space", 0xFFFFFF, "5566", -1},
        {"odd hex length", 0x000300, "556", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes two bytes, so the hex text must be four digits; "556" is refused for
        // its odd length.
        const int count = 2;
        // The first byte is read beforehand through the debugger's bus access, so a refused write
        // can be shown to leave it as it was.
        const uint8_t before0 = JaguarReadByte(c.address, WHO_DEBUGGER);
        EXPECT_EQ(GDBWriteMem68K(nullptr, c.address, count, c.hex, (int)strlen(c.hex)), c.result);
        if (c.result == 0) {
            char back[4];
            // An accepted write is confirmed by reading the same two bytes back as hex.
            ASSERT_EQ(GDBReadMem68K(nullptr, c.address, count, back, 4), 4);
            EXPECT_EQ(std::string(back, 4), c.hex);
        } else {
            EXPECT_EQ(JaguarReadByte(c.address, WHO_DEBUGGER), before0) << "nothing written";
        }
    }
    EXPECT_EQ(jaguarMainROM[0], 0x11);

    jaguarMainRAM[0x400] = jaguarMainRAM[0x401] = jaguarMainRAM[0x402] = 0;
    // The 'z' in the third byte makes the write fail. Bytes 0x400 and 0x401 are already stored,
    // while 0x402 keeps its 0.
    EXPECT_EQ(GDBWriteMem68K(nullptr, 0x400, 3, "0102z3", 6), -1);
    EXPECT_EQ(jaguarMainRAM[0x400], 0x01) << "the bytes before the bad digit stay written";
    EXPECT_EQ(jaguarMainRAM[0x401], 0x02);
    EXPECT_EQ(jaguarMainRAM[0x402], 0x00);
}

// One row of the table: the expected result of insertBreak on one target for one type and kind,
// and the breakpoint and watchpoint state right after it.
struct BreakTypeCase
{
    // Index into the ops array: 0 for GDBJaguarOps, 1 for GPU, 2 for DSP.
    int target;
    int type;
    uint32_t kind;
    int result;
    int breakpoints;   // slots then in use on the target
    // Expected gdbWatchKindMask; nonzero also means bpmActive is expected to be set.
    uint32_t watchMask;
    // Expected gdbWatchLen, checked only when watchMask is nonzero.
    uint32_t watchLen;
};

TEST_F(DebugTargetTest, BreakpointOperationTypes)
{
    // On target 0, types 0 and 1 take a breakpoint slot, while types 2, 3 and 4 set the watchpoint
    // with masks 1, 2 and 3 and no slot. Type 4 with kind 0 yields a length of 1; types 5 and -1
    // are refused. The GPU and DSP take only types 0 and 1.
    const BreakTypeCase cases[] = {
        {0, 0, 2, 0, 1, 0, 0},  {0, 1, 4, 0, 1, 0, 0},  {0, 2, 4, 0, 0, 1, 4},  {0, 3, 2, 0, 0, 2, 2},
        {0, 4, 0, 0, 0, 3, 1},  {0, 5, 2, -1, 0, 0, 0}, {0, -1, 2, -1, 0, 0, 0}, {1, 0, 2, 0, 1, 0, 0},
        {1, 1, 2, 0, 1, 0, 0},  {1, 2, 2, -1, 0, 0, 0}, {1, 4, 2, -1, 0, 0, 0}, {2, 0, 2, 0, 1, 0, 0},
        {2, 1, 2, 0, 1, 0, 0},  {2, 3, 2, -1, 0, 0, 0}, {2, 5, 2, -1, 0, 0, 0},
    };
    const GDBTargetOps *ops[3] = {GDBJaguarOps(), GDBGpuOps(), GDBDspOps()};
    for (const BreakTypeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " type " << c.type);
        // Closing between rows starts each one with no slots and no watchpoint.
        GDBTargetClose();
        EXPECT_EQ(ops[c.target]->insertBreak(nullptr, c.type, 0x4000, c.kind), c.result);
        EXPECT_EQ(gdbBp[c.target].count, (uint32_t)c.breakpoints);
        EXPECT_EQ(gdbWatchKindMask, c.watchMask);
        EXPECT_EQ(bpmActive, c.watchMask != 0);
        if (c.watchMask) {
            EXPECT_EQ(gdbWatchLen, c.watchLen);
            EXPECT_EQ(bpmAddress1, 0x4000u);
        }
        // Removal mirrors insertion: it succeeds for accepted types and returns -1 for refused
        // ones, and afterwards no slot and no watchpoint remain.
        EXPECT_EQ(ops[c.target]->removeBreak(nullptr, c.type, 0x4000, c.kind), c.result == 0 ? 0 : -1);
        EXPECT_EQ(gdbBp[c.target].count, 0u);
        EXPECT_FALSE(bpmActive);
    }
}

TEST_F(DebugTargetTest, WatchpointTypesShareTheOneWatchpoint)
{
    const GDBTargetOps *ops = GDBJaguarOps();
    // Types 2 and 3 at the same address and length combine into mask 3 on the single watchpoint.
    ASSERT_EQ(ops->insertBreak(nullptr, 2, 0x1000, 2), 0);
    ASSERT_EQ(ops->insertBreak(nullptr, 3, 0x1000, 2), 0);
    EXPECT_EQ(gdbWatchKindMask, 3u);
    // A watch at a different address is refused with -2 while the watchpoint is in use.
    EXPECT_EQ(ops->insertBreak(nullptr, 4, 0x2000, 2), -2);
    // Removing at an address the watchpoint does not cover succeeds and leaves the mask as it was.
    EXPECT_EQ(ops->removeBreak(nullptr, 3, 0x2000, 2), 0) << "another address: nothing to do";
    EXPECT_EQ(gdbWatchKindMask, 3u);
    // Removing type 2 leaves only type 3's kind, GDB_WATCH_READ, and the watchpoint stays active.
    EXPECT_EQ(ops->removeBreak(nullptr, 2, 0x1000, 2), 0);
    EXPECT_EQ(gdbWatchKindMask, (uint32_t)GDB_WATCH_READ);
    EXPECT_TRUE(bpmActive);
    // Type 4 clears the remaining kind, which turns the watchpoint off.
    EXPECT_EQ(ops->removeBreak(nullptr, 4, 0x1000, 2), 0);
    EXPECT_FALSE(bpmActive);

    // Types 0 and 1 draw on the same GDB_BREAK_SLOTS slots: once type 0 fills them all, a type 1
    // insert is refused with -2.
    for (uint32_t i = 0; i < GDB_BREAK_SLOTS; i++)
        ASSERT_EQ(ops->insertBreak(nullptr, 0, 0x800000 + 2 * i, 2), 0);
    EXPECT_EQ(ops->insertBreak(nullptr, 1, 0x900000, 2), -2);
}

}  // namespace
