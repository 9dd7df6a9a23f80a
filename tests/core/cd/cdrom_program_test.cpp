// A 68000 program on the whole machine reads CD sectors through BUTCH: it
// seeks, takes the FIFO interrupt at level 2 and copies FIFO_DATA into RAM.
#include "cd/cdintf.h"
#include "cd/cdrom_internal.h"
#include "tests/support/content_helpers.h"
#include "tests/support/disc_fixtures.h"
#include "tests/support/machine_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using machinetest::MachineTest;

class CdProgramTest : public MachineTest
{
protected:
    void SetUp() override
    {
        const char *base = getenv("TMPDIR");
        dir = std::string(base && *base ? base : "/tmp") + "/corvane-cd-XXXXXX";
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        using namespace disc_fixture;
        tracks = {MakeTrack(0, 1, 100, 0, 1), MakeTrack(0, 2, 40, 0, 2)};
        ASSERT_TRUE(CDIntfOpenImage(WriteCueMulti(dir, "disc", tracks).c_str()));
        MachineTest::SetUp();  // creates the machine, which finds the disc
        JaguarReset();
    }

    void TearDown() override
    {
        MachineTest::TearDown();
        CDROMDone();
        CDROMReset();
        TOMWriteWord(0xF000E0, 0, WHO_M68K);
        jerryInterruptMask = jerryPendingInterrupt = 0;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string dir;
    std::vector<disc_fixture::Track> tracks;
};

TEST_F(CdProgramTest, FifoInterruptsDeliverTheSectorBytesInOrder)
{
    const std::vector<uint8_t> program = content_test::M68kProgram("cd_fifo_read");
    if (program.empty())
        GTEST_SKIP() << "68000 test program cd_fifo_read was not built (needs m68k-linux-gnu-as and "
                        "m68k-linux-gnu-objcopy at configure time)";

    constexpr uint32_t kOrigin = 0x4000, kDest = 0x10000, kCount = 7040;
    memset(jaguarMainRAM, 0, JAG_RAM_SIZE);
    memcpy(jaguarMainRAM + kOrigin, program.data(), program.size());
    SetBE32(jaguarMainRAM + 0, 0x8000);
    SetBE32(jaguarMainRAM + 4, kOrigin);
    SetBE32(jaguarMainRAM + kDest + kCount, 0xA5A5A5A5);
    m68k_pulse_reset();
    bootConfig.cdContent = 1;
    jerryInterruptMask = 1;  // as the program's JINTCTRL write sets it

    const uint32_t done = kOrigin + 0x62;  // the branch to itself after the stop
    for (int field = 0; field < 10 && regs.pc != done; field++)
        JaguarExecuteNew();
    ASSERT_EQ(regs.pc, done) << "the program did not read all its words";

    // 02:35:25 is LBA 11500, the first sector of track 2; the FIFO starts at
    // its second word, each word in the console's byte order.
    std::vector<uint8_t> want(tracks[1].bytes.begin() + 2, tracks[1].bytes.begin() + 2 + kCount);
    disc_fixture::SwapWords(want.data(), want.size());
    EXPECT_EQ(memcmp(jaguarMainRAM + kDest, want.data(), kCount), 0);
    EXPECT_EQ(GetBE32(jaguarMainRAM + kDest + kCount), 0xA5A5A5A5u) << "nothing past the buffer";
    EXPECT_FALSE(cdPlaying) << "stopped";
}

}  // namespace
