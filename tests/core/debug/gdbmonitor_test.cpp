// The GDB monitor commands and their exact texts.
#include "tests/core/debug/debug_target_fixture.h"

#include "chips/dsp.h"
#include "chips/gpu.h"
#include "tests/support/jrisc.h"
#include "tests/support/text_lines.h"

#include <string>

namespace {

using debugtest::DebugTargetTest;

class MonitorTest : public DebugTargetTest
{
protected:
    // The buffer is filled with '#' eight bytes past `capacity`, so a terminator at out[n] and an
    // untouched out[capacity] show that GDBMonitorCmd wrote a string shorter than the buffer and
    // nothing beyond it.
    std::string Run(const char *command, int capacity = 16384)
    {
        out.assign((size_t)capacity + 8, '#');
        const int n = GDBMonitorCmd(nullptr, command, out.data(), capacity);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, capacity);
        EXPECT_EQ(out[(size_t)n], '\0') << "terminated";
        EXPECT_EQ(out[(size_t)capacity], '#') << "nothing past the buffer";
        // A negative n, already reported as a failure, gives an empty string rather than a bad
        // length.
        return std::string(out.data(), (size_t)(n > 0 ? n : 0));
    }
    std::string out;
};

// Every unknown-command reply ends with this help text, as the loop below appends it to those
// cases.
const char kHelp[] = "commands: disasm <gpu|dsp> <addr> [count], regs [gpu|dsp],\n"
                     "          halt <68k|gpu|dsp>, trace [N], watch [<addr> [r|w]]\n";

TEST_F(MonitorTest, FixedTexts)
{
    struct Case { const char *command, *text; };
    const Case cases[] = {
        {"disasm", "usage: monitor disasm <gpu|dsp> <addr> [count]\n"},
        {"disasm gpu", "usage: monitor disasm <gpu|dsp> <addr> [count]\n"},
        {"disasm cpu f03000", "unknown target 'cpu' (want gpu or dsp)\n"},
        {"disasm gpu f03000 0", ""},
        {"halt", "usage: monitor halt <68k|gpu|dsp>\n"},
        {"halt GPU", "unknown target 'GPU'\n"},
        {"halt z80", "unknown target 'z80'\n"},
        {"bogus 12", "unknown monitor command 'bogus 12'\n"},
        {"", "unknown monitor command ''\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        std::string expected = c.text;
        // rfind at position 0 is a prefix test: only texts that start with "unknown monitor
        // command" get the help appended.
        if (expected.rfind("unknown monitor command", 0) == 0)
            expected += kHelp;
        EXPECT_EQ(Run(c.command), expected);
    }
    // No usage error or unknown target arms a processor.
    EXPECT_EQ(gdbArmed68K + gdbArmedGPU + gdbArmedDSP, 0) << "no halt was asked";
}

TEST_F(MonitorTest, DisasmListsFromTheAddressOnward)
{
    jrisc::Program p(GPU_RAM_BASE);
    p.movei(0x00F03000, 1).moveq(5, 2).nop();
    p.writeTo(gpu_ram_8);
    // movei takes six bytes, its opcode word plus a 32-bit immediate, so moveq follows at $F03006.
    EXPECT_EQ(Run("disasm gpu f03000 2"), "$F03000: 9801  movei          #$00F03000, r1\n"
                                           "$F03006: 8CA2  moveq          #5, r2\n");
    EXPECT_EQ(testtext::SplitLines(Run("disasm gpu f03000")).size(), 4u) << "four lines when no count is given";
    // The DSP is asked for 100 lines and gets 64, the cap.
    EXPECT_EQ(testtext::SplitLines(Run("disasm dsp f1b000 100")).size(), 64u) << "at most 64";
    // With a 100-byte buffer, the 64 lines are cut to at most 99 characters plus the terminator,
    // still beginning with the first line.
    const std::string cut = Run("disasm gpu f03000 64", 100);
    EXPECT_LE(cut.size(), 99u);
    EXPECT_EQ(cut.rfind("$F03000: 9801", 0), 0u);
}

TEST_F(MonitorTest, RegsOfThe68000AndOfTheRiscProcessors)
{
    m68k_set_reg(16, 0x802ABC);
    m68k_set_reg(17, 0x2704);
    EXPECT_EQ(Run("regs"), "68K PC=$802ABC SR=$2704\n");
    EXPECT_EQ(Run("regs 68k"), "68K PC=$802ABC SR=$2704\n");

    // Register i holds $1000*i+i, so r1 reads $00001001 and r31 $0001F01F, four to a line over
    // eight lines after the header.
    for (uint32_t i = 0; i < 32; i++)
        GPUSetReg(i, 0x1000u * i + i);
    GPUSetPC(0xF03120);
    GPUSetFlags(0x4001);
    const std::vector<std::string> lines = testtext::SplitLines(Run("regs gpu"));
    ASSERT_EQ(lines.size(), 9u);
    char header[96];
    // CTRL is read back from the GPU because the test does not set it.
    snprintf(header, sizeof header, "GPU PC=$F03120 FLAGS=$00004001 CTRL=$%08X", GPUGetControl());
    EXPECT_EQ(lines[0], header);
    EXPECT_EQ(lines[1], "r0 =$00000000  r1 =$00001001  r2 =$00002002  r3 =$00003003");
    EXPECT_EQ(lines[8], "r28=$0001C01C  r29=$0001D01D  r30=$0001E01E  r31=$0001F01F");
    EXPECT_EQ(Run("regsgpu").substr(0, 4), "GPU ") << "a command that begins with regs is regs";
    EXPECT_EQ(Run("regs dsp").substr(0, 7), "DSP PC=");
}

TEST_F(MonitorTest, HaltArmsTheNamedTarget)
{
    struct Case { const char *command, *word; int32_t *armed; };
    const Case cases[] = {
        {"halt 68k", "68k", &gdbArmed68K}, {"halt gpu", "gpu", &gdbArmedGPU}, {"halt dsp", "dsp", &gdbArmedDSP}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Closing the targets before each case resets the armed counters, so the one this command
        // arms reads exactly 1.
        GDBTargetClose();
        EXPECT_EQ(Run(c.command), std::string(c.word) + " will halt on its next instruction\n");
        EXPECT_EQ(*c.armed, 1);
        EXPECT_TRUE(gdbTablesReady);
    }
}

TEST_F(MonitorTest, TraceListsThe68000sLastPcsOldestFirst)
{
    // 1100 PCs go into a 1024-entry ring, so the oldest kept is number 76 counting from 0,
    // $800000+2*76 = $800098, and the newest is $800000+2*1099 = $800896.
    for (uint32_t i = 0; i < 1100; i++)
        M68KRecordPC(0x800000 + 2 * i);
    const std::vector<std::string> all = testtext::SplitLines(Run("trace 5000"));
    // A request of 5000 yields the header plus all 1024 PCs; with no count, the header plus 64.
    ASSERT_EQ(all.size(), 1025u);
    EXPECT_EQ(all[0], "last 1024 of 1024 68K PCs, oldest first (newest is the last line)");
    EXPECT_EQ(all[1], "$800098") << "the 77th recorded, the oldest still in the ring";
    EXPECT_EQ(all[1024], "$800896");

    EXPECT_EQ(Run("trace 2"), "last 2 of 1024 68K PCs, oldest first (newest is the last line)\n$800894\n$800896\n");
    EXPECT_EQ(testtext::SplitLines(Run("trace")).size(), 65u);
    EXPECT_EQ(testtext::SplitLines(Run("trace 0")).size(), 2u);
}

TEST_F(MonitorTest, WatchArmsMergesAndClears)
{
    // A read watch and then a write watch on the same address merge into the mask 3, with a length
    // of one byte.
    EXPECT_EQ(Run("watch 1000 r"), "watchpoint armed at $001000\n");
    EXPECT_EQ(gdbWatchKindMask, (uint32_t)GDB_WATCH_READ);
    EXPECT_EQ(Run("watch 1000 w"), "watchpoint armed at $001000\n");
    EXPECT_EQ(gdbWatchKindMask, 3u);
    EXPECT_EQ(gdbWatchLen, 1u);
    EXPECT_EQ(bpmAddress1, 0x1000u);
    EXPECT_TRUE(bpmActive);
    // A different address is refused while the slot is armed, and the first address stays.
    EXPECT_EQ(Run("watch 2000"), "watch slot already in use by a different address\n");
    EXPECT_EQ(gdbWatchAddr, 0x1000u);
    EXPECT_EQ(Run("watch"), "watchpoint cleared\n");
    EXPECT_FALSE(bpmActive);
    EXPECT_EQ(gdbWatchKindMask, 0u);
    EXPECT_EQ(Run("watch 2000 rw"), "watchpoint armed at $002000\n");
    EXPECT_EQ(gdbWatchKindMask, 3u) << "any other kind word watches both";
}

TEST_F(MonitorTest, ShortBuffersAreNeverOverrun)
{
    // Capacities go down to a single byte; Run's checks fail on any write past the buffer.
    for (const char *command : {"regs gpu", "trace 1024", "disasm dsp f1b000 64", "bogus", "watch 1000"}) {
        for (int capacity : {1, 2, 5, 17, 40}) {
            SCOPED_TRACE(testing::Message() << command << " capacity " << capacity);
            Run(command, capacity);
        }
    }
    // A null output buffer and a null command both return 0.
    EXPECT_EQ(GDBMonitorCmd(nullptr, "regs", nullptr, 10), 0);
    EXPECT_EQ(GDBMonitorCmd(nullptr, nullptr, out.data(), 10), 0);
}

}  // namespace
