// A 68000 program on the machine's bus drives the blitter through its
// registers: it starts a 320x240 16-bit copy, polls B_CMD and reads the
// pointers back.
#include "tests/support/machine_fixture.h"

#include <stdio.h>

#include <string>
#include <vector>
#include "tests/support/test_paths.h"

namespace {

using machinetest::MachineTest;

// The path is the configured program directory, the name and ".bin".
std::string ProgramPath(const char *name) { return std::string(testpaths::kM68kPrograms) + "/" + name + ".bin"; }

// The whole file is read in 4 KB chunks. A missing file gives an empty vector, which the test
// takes as a reason to skip, and a read error ends the loop as end of file does.
std::vector<uint8_t> ReadProgram(const char *name)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(ProgramPath(name).c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    fclose(f);
    return bytes;
}

class BlitterProgram : public MachineTest
{
};

TEST_F(BlitterProgram, CopyStartedThroughTheRegistersLandsInRam)
{
    const std::vector<uint8_t> program = ReadProgram("blit_copy");
    if (program.empty())
        GTEST_SKIP() << "68000 test program " << ProgramPath("blit_copy")
                     << " was not built (needs m68k-linux-gnu-as and m68k-linux-gnu-objcopy at configure time)";

    // kBytes = 320 * 240 * 2 = 153600 bytes of 16-bit pixels. Source and destination are $40000
    // (262144) bytes apart, so the two regions do not overlap.
    constexpr uint32_t kOrigin = 0x4000, kSrc = 0x100000, kDst = 0x140000, kBytes = 320 * 240 * 2;
    memset(jaguarMainRAM, 0, JAG_RAM_SIZE);
    memcpy(jaguarMainRAM + kOrigin, program.data(), program.size());
    // The last instruction is a two-byte branch to itself, so its address is the end of the
    // program minus 2. The run stops when the PC reaches it.
    const uint32_t done = kOrigin + (uint32_t)program.size() - 2;  // the final branch to itself
    // Reset vectors: the long at 0 is the initial stack pointer and the long at 4 is the initial
    // PC, and m68k_pulse_reset loads both.
    SetBE32(jaguarMainRAM + 0, 0x8000);
    SetBE32(jaguarMainRAM + 4, kOrigin);
    uint32_t x = 0x13579BDF;
    for (uint32_t i = 0; i < kBytes; i += 4) {
        x = RefXorshift(x);
        SetBE32(jaguarMainRAM + kSrc + i, x);
    }
    // A guard long just past the end of the destination shows whether the copy wrote too far.
    SetBE32(jaguarMainRAM + kDst + kBytes, 0xA5A5A5A5);
    m68k_pulse_reset();

    // The program gets at most 1000 execute calls of 50 each and stops early once it is parked on
    // its final branch.
    for (int i = 0; i < 1000 && regs.pc != done; i++)
        m68k_execute(50);
    ASSERT_EQ(regs.pc, done) << "the program did not reach its end";

    EXPECT_EQ(memcmp(jaguarMainRAM + kSrc, jaguarMainRAM + kDst, kBytes), 0);
    EXPECT_EQ(GetBE32(jaguarMainRAM + kDst + kBytes), 0xA5A5A5A5u) << "nothing past the copy";
    // Register 0 holds the B_CMD status the program polled. Registers 1 and 2 hold the pointers it
    // read back, with y = 240 in the high word and x = 0 after 240 rows.
    EXPECT_EQ(regs.reg[0], 0x00000805u) << "the status it polled";
    EXPECT_EQ(regs.reg[1], 240u << 16) << "A1 at (0, 240)";
    EXPECT_EQ(regs.reg[2], 240u << 16) << "A2 at (0, 240)";
}

}  // namespace
