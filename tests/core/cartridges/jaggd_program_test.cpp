// A 68000 program in an 8 MB GameDrive image uses the card the way a game
// does: routine table through the mailbox, bank switches and file calls
// through the table's entries (tests/support/programs/jaggd_files.s). Then a
// save state taken with its file open is loaded into a reset cartridge.
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "tests/support/content_helpers.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

using content_test::MB;

namespace {

constexpr uint32_t kCode = 0x802000;
constexpr uint32_t kResults = 0x1000;
constexpr uint32_t kCount = 6000;

class GameDriveProgram : public TempDirFixture<machinetest::MachineTest>
{
protected:
    void TearDown() override
    {
        JGDDone();
        TempDirFixture::TearDown();
    }

    static uint32_t Result(uint32_t offset) { return machinetest::RamLong(kResults + offset); }

    // Runs the 68000 until the done long holds `marker`.
    static bool RunUntil(uint32_t marker)
    {
        for (int i = 0; i < 20000 && Result(0) != marker; i++)
            m68k_execute(200);
        return Result(0) == marker;
    }
};

TEST_F(GameDriveProgram, FilesThroughTheRoutineTable)
{
    const std::vector<uint8_t> program = content_test::M68kProgram("jaggd_files");
    if (program.empty())
        GTEST_SKIP() << "68000 test program jaggd_files was not built (needs m68k-linux-gnu-as and "
                        "m68k-linux-gnu-objcopy at configure time)";

    // The image: entry long, the program, a marker at +0x100 of every page.
    std::vector<uint8_t> image(8 * MB, 0);
    SetBE32(&image[0x404], kCode);
    memcpy(&image[kCode - 0x800000], program.data(), program.size());
    for (uint32_t page = 0; page < 8; page++)
        SetBE32(&image[page * MB + 0x100], 0x50A60000 | page);
    JGDSetMode(1);
    JGDLoadROM(image.data(), (uint32_t)image.size());
    ASSERT_EQ(jgdActive, 1);
    JGDFSSetRoot(Path("jaggd-sd").c_str());
    JGDFSSetAccess(2);

    memset(jaguarMainRAM, 0, 0x50000);
    SetBE32(jaguarMainRAM + 0, 0x1F0000);
    SetBE32(jaguarMainRAM + 4, kCode);
    m68k_pulse_reset();
    content_test::LogCapture capture;
    ASSERT_TRUE(RunUntil(0x600D0001)) << "the program stopped at " << std::hex << regs.pc;

    EXPECT_EQ(Result(0x0C), 0x0100001Au) << "table header";
    EXPECT_EQ(Result(0x08) & 0xFFFF, 0x0100u) << "version entry";
    EXPECT_EQ(Result(0x10), 0x50A60007u) << "slot 5 showed page 7";
    EXPECT_EQ(Result(0x14), 0x50A60002u) << "slot 1 showed page 2";
    EXPECT_EQ(std::vector<uint8_t>(jgdPage, jgdPage + 6), (std::vector<uint8_t>{0, 2, 3, 4, 5, 7}));
    EXPECT_EQ(Result(0x18), 1u) << "card present";
    EXPECT_EQ(Result(0x1C), 0u) << "file handle";
    EXPECT_EQ(Result(0x20), 0u) << "write";
    EXPECT_EQ(Result(0x24), 0u) << "seek";
    EXPECT_EQ(Result(0x28), 0u) << "read";
    EXPECT_EQ(Result(0x30), kCount) << "size";
    EXPECT_EQ(Result(0x34), 0u) << "directory handle";
    EXPECT_EQ(Result(0x38), 0u) << "first directory entry";
    EXPECT_EQ(Result(0x3C), 0xFFFFFFFFu) << "end of the directory";
    EXPECT_EQ(Result(0x40), 0u) << "debug print";

    // The bytes the program wrote: 3, then 7 more each time, modulo 256.
    std::string expected(kCount, 0);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kCount; i++) {
        expected[i] = (char)((3 + 7 * i) & 0xFF);
        sum += (3 + 7 * i) & 0xFF;
    }
    EXPECT_EQ(ReadFile(Path("jaggd-sd/Hello.txt")), expected);
    EXPECT_EQ(Result(0x2C), sum) << "checksum of the bytes read back into RAM";

    const uint8_t *rec = jaguarMainRAM + 0x40000;
    EXPECT_EQ(GetBE32(rec), kCount);
    EXPECT_EQ(rec[8], 0x20);
    EXPECT_STREQ((const char *)rec + 9, "HELLO.TXT");
    EXPECT_STREQ((const char *)rec + 22, "Hello.txt");
    EXPECT_TRUE(content_test::Logged(RETRO_LOG_INFO, "[JGD] debug: hello from the cart?\n")) << content_test::DumpLog();

    // A save state with the file still open; then the machine resets (which
    // closes every SD file) and the state comes back.
    std::vector<uint8_t> cart(JGD_STATE_SIZE), card(JGDFSStateSize());
    JGDStateSave(cart.data());
    JGDFSStateSave(card.data());
    const std::vector<uint8_t> ram(jaguarMainRAM, jaguarMainRAM + JAG_RAM_SIZE);
    M68KRegs saved = regs;
    JGDReset();
    ASSERT_EQ(JGDFSTell(0), -1);
    EXPECT_EQ(JGDStateLoad(cart.data()), (uint32_t)JGD_STATE_SIZE);
    EXPECT_EQ(JGDFSStateLoad(card.data()), (uint32_t)JGDFS_STATE_SIZE);
    memcpy(jaguarMainRAM, ram.data(), ram.size());
    regs = saved;
    EXPECT_EQ(std::vector<uint8_t>(jgdPage, jgdPage + 6), (std::vector<uint8_t>{0, 2, 3, 4, 5, 7}));

    SetBE32(jaguarMainRAM + kResults + 4, 1);  // the program asks for the position
    ASSERT_TRUE(RunUntil(0x600D0002));
    EXPECT_EQ(Result(0x44), kCount) << "the reopened file is where the program left it";
}

}  // namespace
