// The GameDrive cartridge: image loading by mode, the bank table through the
// command register, the mailbox, host calls with their register and buffer
// rules, the save-state block and the routine table.
#include "cartridges/jaggd.h"
#include "cartridges/jaggd_fs.h"
#include "tests/support/content_helpers.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace {

using content_test::CapturedLog;
using content_test::LogCapture;
using content_test::MB;

// The cartridge's command, control and data registers. While no image is mapped, the command
// address belongs to JERRY instead.
constexpr uint32_t kCmd = 0xF16006, kCtrl = 0xF16002, kData = 0xF16004;

// An image whose every megabyte starts with its page number at +0x100.
std::vector<uint8_t> PagedImage(uint32_t length)
{
    // Filler 0x11 is what unmarked bytes read as, such as the word at +0x200 that reads 0x1111
    // before writes are enabled. The loop stops once the marker offset passes the end, so a
    // 0x5FFF01-byte image gets markers on pages 0 to 5 only.
    std::vector<uint8_t> image(length, 0x11);
    for (uint32_t page = 0; page * MB + 0x100 < length; page++)
        SetBE32(&image[page * MB + 0x100], 0x50A60000 | page);
    return image;
}

// Each test starts in auto mode, with the SD root in the per-test temp directory at access level
// 2. TearDown calls JGDDone, which the lifecycle test shows resets mode, access and root to 1, 0
// and empty.
class GameDrive : public TempDirFixture<machinetest::MachineTest>
{
protected:
    void SetUp() override
    {
        TempDirFixture::SetUp();
        JGDSetMode(1);
        JGDFSSetRoot(Path("jaggd-sd").c_str());
        JGDFSSetAccess(2);
    }

    void TearDown() override
    {
        JGDDone();
        TempDirFixture::TearDown();
    }

    void MapImage(uint32_t length = 8 * MB)
    {
        const std::vector<uint8_t> image = PagedImage(length);
        JGDLoadROM(image.data(), length);
        ASSERT_EQ(jgdActive, 1);
    }

    // The bus master matters: only writes made as WHO_M68K trigger host calls.
    static void Command(uint16_t v, uint32_t who = WHO_M68K) { JaguarWriteWord(kCmd, v, who); }
    static void Control(uint16_t v) { JaguarWriteWord(kCtrl, v, WHO_M68K); }
    // One mailbox transfer: the written byte goes to the card, and the word read back is the byte
    // the card had ready, or 0 once a reply is used up.
    static uint8_t Exchange(uint8_t v)
    {
        JaguarWriteWord(kData, v, WHO_M68K);
        return (uint8_t)JaguarReadWord(kData, WHO_M68K);
    }
    // The six bank slots. Slot n shows through $800000 + n MB, so slot 5 is the one read at
    // $D00000.
    static std::vector<uint8_t> Pages() { return std::vector<uint8_t>(jgdPage, jgdPage + 6); }

    // Runs host call `op` as the 68000 with the given registers; D0 after.
    static int32_t Call(uint32_t op, uint32_t d0, uint32_t d1 = 0, uint32_t a0 = 0, uint32_t a1 = 0)
    {
        // reg[0..7] are D0-D7 and reg[8] is A0, so A1 is reg[9].
        regs.reg[0] = d0;
        regs.reg[1] = d1;
        regs.reg[8] = a0;
        regs.reg[9] = a1;
        // 0xC000 in the top bits marks a host call, with the op number in the low bits. The call
        // runs inside the write, so D0 already holds the result when Command returns.
        Command((uint16_t)(0xC000 | op));
        return (int32_t)regs.reg[0];
    }
    static void PutString(uint32_t at, const std::string &s)
    {
        // Copies the terminating NUL too. Host calls refuse names of 256 characters or more.
        memcpy(jaguarMainRAM + at, s.c_str(), s.size() + 1);
    }
};

// Auto mode maps only images larger than the 0x5FFF00-byte window and at most 16 MB. Forced mode
// maps even 4 MB, and off never maps. Each mapping logs one line; each refusal logs nothing.
TEST_F(GameDrive, ModeAndLengthDecideTheMapping)
{
    struct Case
    {
        const char *name;
        uint32_t mode, length;
        bool mapped;
        const char *log;
    } cases[] = {
        {"auto, 4 MB", 1, 4 * MB, false, nullptr},
        {"auto, exactly the window", 1, 0x5FFF00, false, nullptr},
        {"auto, one byte over the window", 1, 0x5FFF01, true, "(auto, image 6291201 bytes)"},
        {"auto, 8 MB", 1, 8 * MB, true, "(auto, image 8388608 bytes)"},
        {"forced, 4 MB", 2, 4 * MB, true, "(forced, image 4194304 bytes)"},
        {"off, 8 MB", 0, 8 * MB, false, nullptr},
        {"auto, 16 MB", 1, 16 * MB, true, "(auto, image 16777216 bytes)"},
        {"auto, over 16 MB", 1, 16 * MB + 2, false, nullptr},
    };
    for (const Case &c : cases) {
        // A fresh capture per case keeps one case's log out of the next.
        LogCapture capture;
        JGDSetMode(c.mode);
        const std::vector<uint8_t> image = PagedImage(c.length);
        JGDLoadROM(image.data(), c.length);
        EXPECT_EQ(jgdActive, c.mapped ? 1 : 0) << c.name;
        EXPECT_EQ(jgdROM != nullptr, c.mapped) << c.name;
        if (c.log)
            EXPECT_TRUE(content_test::Logged(RETRO_LOG_INFO, std::string("[JGD] GameDrive emulation active ") + c.log + "\n"))
                << c.name << content_test::DumpLog();
        else
            EXPECT_TRUE(CapturedLog().empty()) << c.name;
        if (c.mapped) {
            EXPECT_EQ(memcmp(jgdROM, image.data(), c.length), 0) << c.name;
            // A shorter image is padded with zeros up to JGD_IMAGE_SIZE.
            const std::vector<uint8_t> rest(jgdROM + c.length, jgdROM + JGD_IMAGE_SIZE);
            EXPECT_EQ(rest, std::vector<uint8_t>(rest.size(), 0)) << c.name << ": the rest is zero";
        }
    }
    EXPECT_EQ(JGDModeFromOption("enabled"), 2u);
    EXPECT_EQ(JGDModeFromOption("disabled"), 0u);
    EXPECT_EQ(JGDModeFromOption("auto"), 1u);
    EXPECT_EQ(JGDModeFromOption(nullptr), 1u);
}

TEST_F(GameDrive, CommandRegisterSwitchesBanks)
{
    MapImage();
    // Top nibble 8 sets one slot: bits 4-7 pick slot 5 and bits 0-3 pick page 3.
    Command(0x8053);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 3}));
    EXPECT_EQ(JaguarReadLong(0xD00100, WHO_M68K), 0x50A60003u) << "slot 5 ($D00000) shows page 3";
    Command(0x8063);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 3})) << "slot 6 does not exist";

    // Nibble 9 only stores 0x321 in the latch, which the state block later shows at offset 16.
    Command(0x9321);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 3})) << "the latch alone changes nothing";
    // Nibble A loads all six slots, lowest nibble first, three from the latch and three from this
    // word. Latch 0x321 gives slots 0-2 pages 1, 2, 3, and 0x654 gives slots 3-5 pages 4, 5, 6.
    Command(0xA654);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(JaguarReadLong(0x800100, WHO_M68K), 0x50A60001u);
    EXPECT_EQ(JaguarReadLong(0xD00100, WHO_M68K), 0x50A60006u);

    // Writes into the image only while enabled; other top nibbles do nothing.
    Command(0x8000);
    JaguarWriteWord(0x800200, 0xBEEF, WHO_M68K);
    EXPECT_EQ(GetBE16(jgdROM + 0x200), 0x1111);
    // Nibble B bit 0 switches image writes on; 0xB000 switches them off again.
    Command(0xB001);
    JaguarWriteWord(0x800200, 0xBEEF, WHO_M68K);
    EXPECT_EQ(GetBE16(jgdROM + 0x200), 0xBEEF);
    Command(0xB000);
    Command(0x7123);
    Command(0xF123);
    // Together these bytes would spell 0x8051, but slot 5 stays on page 6.
    JaguarWriteByte(kCmd, 0x80, WHO_M68K);
    JaguarWriteByte(kCmd + 1, 0x51, WHO_M68K);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 2, 3, 4, 5, 6})) << "byte writes are no commands";
    // The command register reads back 0 whatever was written.
    EXPECT_EQ(JaguarReadWord(kCmd, WHO_M68K), 0);
    EXPECT_EQ(jgdWriteEnabled, 0);
}

TEST_F(GameDrive, RegistersExistOnlyWhileAnImageIsMapped)
{
    JGDSetMode(1);
    const std::vector<uint8_t> image = PagedImage(4 * MB);
    JGDLoadROM(image.data(), 4 * MB);
    ASSERT_EQ(jgdActive, 0);
    const std::vector<uint8_t> before = Pages();
    JaguarWriteWord(kCmd, 0x8053, WHO_M68K);
    EXPECT_EQ(Pages(), before) << "without an image the command register is JERRY's, not the cartridge's";
    EXPECT_NE(JaguarReadWord(kCmd, WHO_M68K), 0x8053);
}

TEST_F(GameDrive, MailboxAnswersTheInformationRequest)
{
    MapImage();
    // 0x11 announces a header; status bit 0x08 shows the card waits for it.
    Control(0x11);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x08) << "data pending";
    // Four little-endian header bytes: request 0x000C with no parameters. The state block later
    // shows 0x000C at offset 18.
    for (uint8_t b : {0x0C, 0x00, 0x00, 0x00})
        EXPECT_EQ(Exchange(b), 0);
    // 0x10 ends the header but keeps the card selected; the reply then comes out one byte per
    // transfer.
    Control(0x10);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x00);
    JaguarWriteWord(kData, 0xFF, WHO_M68K);
    // Status 0x20 lives in the low byte, $F16003, as the two byte reads show.
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x20) << "a byte waits in the latch";
    EXPECT_EQ(JaguarReadByte(kCtrl + 1, WHO_M68K), 0x20);
    EXPECT_EQ(JaguarReadByte(kCtrl, WHO_M68K), 0x00);
    // The information reply is the four bytes 03 00 01 02; reading the data word takes the first.
    EXPECT_EQ(JaguarReadWord(kData, WHO_M68K), 0x03);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x00) << "reading empties the latch";
    EXPECT_EQ(Exchange(0xFF), 0x00);
    JaguarWriteByte(kData + 1, 0xFF, WHO_M68K);
    EXPECT_EQ(JaguarReadByte(kData + 1, WHO_M68K), 0x01);
    EXPECT_EQ(Exchange(0xFF), 0x02);
    EXPECT_EQ(Exchange(0xFF), 0x00) << "after the reply";

    // The debugger reads the latch without taking the byte.
    JaguarWriteWord(kData, 0xFF, WHO_M68K);
    // WHO_DEBUGGER reads see the same byte and status but leave the byte in the latch, so the
    // 68000 still gets it afterwards.
    const uint16_t waiting = JaguarReadWord(kData, WHO_DEBUGGER);
    EXPECT_EQ(JaguarReadByte(kData + 1, WHO_DEBUGGER), (uint8_t)waiting);
    EXPECT_EQ(JaguarReadByte(kData, WHO_DEBUGGER), 0);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_DEBUGGER), 0x20);
    EXPECT_EQ(JaguarReadByte(kCtrl + 1, WHO_DEBUGGER), 0x20);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x20) << "still waiting";
    EXPECT_EQ(JaguarReadWord(kData, WHO_M68K), waiting);

    // A byte read at $F16004 empties the latch but reads 0.
    JaguarWriteWord(kData, 0xFF, WHO_M68K);
    // Only the low byte carries data, so this high-byte read returns 0 yet still takes the byte.
    EXPECT_EQ(JaguarReadByte(kData, WHO_M68K), 0);
    EXPECT_EQ(JaguarReadWord(kCtrl, WHO_M68K), 0x00);
}

TEST_F(GameDrive, MailboxHandsOutTheRoutineTable)
{
    MapImage();
    // Through byte writes to the control register, with two parameter bytes
    // announced and sent.
    JaguarWriteByte(kCtrl + 1, 0x10, WHO_M68K);  // selected
    JaguarWriteByte(kCtrl, 0x11, WHO_M68K);      // header follows
    // Header 80 00 02 00 is request 0x0080 with two parameter bytes, followed by the parameters AA
    // BB.
    for (uint8_t b : {0x80, 0x00, 0x02, 0x00, 0xAA, 0xBB})
        Exchange(b);
    Control(0x10);
    std::vector<uint8_t> reply;
    for (int i = 0; i < 341; i++)
        reply.push_back(Exchange(0xFF));
    ASSERT_EQ(reply.size(), 341u);
    // The reply starts with the big-endian length 0x0152, which is 338, the size of jgdBlob. The
    // blob follows, 340 bytes in all.
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(reply[1], 0x52);
    EXPECT_EQ(memcmp(reply.data() + 2, jgdBlob, JGD_BLOB_SIZE), 0);
    EXPECT_EQ(reply[340], 0) << "340 bytes, then nothing";

    // An unknown request answers nothing; value 0 starts over.
    Control(0);
    Control(0x11);
    // Request 0x1234 is unknown, so the very first reply byte is 0.
    for (uint8_t b : {0x34, 0x12, 0x00, 0x00})
        Exchange(b);
    Control(0x10);
    EXPECT_EQ(Exchange(0xFF), 0);
}

TEST_F(GameDrive, OnlyThe68000TriggersHostCalls)
{
    MapImage();
    PutString(0x1000, "made.bin");
    // Writes from the GPU, blitter and DSP run nothing: D0 keeps its flags and no file appears.
    for (uint32_t who : {WHO_GPU, WHO_BLITTER, WHO_DSP}) {
        regs.reg[0] = JGDFS_WRITE | JGDFS_CREATE_NEW;
        regs.reg[8] = 0x1000;
        Command(0xC00A, who);
        EXPECT_EQ(regs.reg[0], (uint32_t)(JGDFS_WRITE | JGDFS_CREATE_NEW)) << who;
        EXPECT_FALSE(Exists(Path("jaggd-sd/made.bin"))) << who;
    }
    // Op 10 opens the name at A0 with the flags in D0 and returns the handle: 0 for the first open
    // file.
    EXPECT_EQ(Call(10, JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x1000), 0);
    EXPECT_TRUE(Exists(Path("jaggd-sd/made.bin")));
}

TEST_F(GameDrive, HostCallsWorkThroughRegistersAndMemory)
{
    MapImage();
    EXPECT_EQ(Call(9, 0), 1) << "card present";
    PutString(0x1000, "0:/Dir/File.BIN");
    // Only lower-case "dir" exists, yet "0:/Dir/File.BIN" finds it and creates File.BIN with the
    // case given, as ReadFile below confirms.
    std::filesystem::create_directories(Path("jaggd-sd/dir"));
    const int h = Call(10, JGDFS_READ | JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x1000);
    ASSERT_EQ(h, 0);
    for (uint32_t i = 0; i < 5000; i++)
        jaguarMainRAM[0x10000 + i] = (uint8_t)(i * 13 + 1);
    // Write and read take the handle in D0, the count in D1 and the buffer in A0. They return 0,
    // not a byte count.
    EXPECT_EQ(Call(14, h, 5000, 0x10000), 0) << "write";
    EXPECT_EQ(Call(15, h), 5000) << "tell";
    EXPECT_EQ(Call(16, h), 5000) << "size";
    // The high word of D0 picks the origin, 2 being the end: 5000 - 4000 leaves the position at
    // 1000.
    EXPECT_EQ(Call(12, (2u << 16) | h, (uint32_t)-4000), 0) << "seek from the end";
    EXPECT_EQ(Call(15, h), 1000);
    EXPECT_EQ(Call(13, (1u << 16) | h, 10, 0x20000), -1) << "read needs the high word 0";
    // From position 1000 only 4000 of the 8000 bytes exist. Those are copied and the call still
    // reports 0.
    EXPECT_EQ(Call(13, h, 8000, 0x20000), 0) << "read stops at the end, still 0";
    EXPECT_EQ(memcmp(jaguarMainRAM + 0x20000, jaguarMainRAM + 0x10000 + 1000, 4000), 0);
    EXPECT_EQ(ReadFile(Path("jaggd-sd/dir/File.BIN")),
              std::string((const char *)jaguarMainRAM + 0x10000, 5000));

    // Stat into a record at A1: short with D0 bit 0 clear, long with it set.
    memset(jaguarMainRAM + 0x30000, 0xEE, 300);
    // Op 20 takes the name at A0 and the record at A1. The short record holds the size big-endian
    // at 0 and the upper-case 8.3 name at 9. Byte 22 is left untouched.
    EXPECT_EQ(Call(20, 0, 0, 0x1000, 0x30000), 0);
    EXPECT_EQ(GetBE32(jaguarMainRAM + 0x30000), 5000u);
    EXPECT_STREQ((const char *)jaguarMainRAM + 0x30009, "FILE.BIN");
    EXPECT_EQ(jaguarMainRAM[0x30000 + 22], 0xEE) << "22 bytes only";
    // With D0 bit 0 set, the record grows to 278 bytes and adds the name as stored at offset 22.
    EXPECT_EQ(Call(20, 1, 0, 0x1000, 0x30000), 0);
    EXPECT_STREQ((const char *)jaguarMainRAM + 0x30016, "File.BIN");
    EXPECT_EQ(jaguarMainRAM[0x30000 + 278], 0xEE);
    PutString(0x1100, "nothere");
    EXPECT_EQ(Call(20, 0, 0, 0x1100, 0x30000), -1);

    PutString(0x1100, "DIR");
    // A directory handle is 0 while file handle 0 is still open, so the two kinds are numbered
    // apart.
    const int d = Call(21, 0, 0, 0x1100);
    ASSERT_EQ(d, 0);
    // Op 22 writes the next entry to the record at A0, not at A1 as op 20 does. The high word of
    // D0 selects the long record.
    EXPECT_EQ(Call(22, d, 0, 0x30000), 0);
    EXPECT_STREQ((const char *)jaguarMainRAM + 0x30009, "FILE.BIN");
    memset(jaguarMainRAM + 0x30000, 0xEE, 300);
    // Past the last entry the call returns -1 and zeroes the whole long record.
    EXPECT_EQ(Call(22, (1u << 16) | d, 0, 0x30000), -1);
    EXPECT_EQ(std::vector<uint8_t>(jaguarMainRAM + 0x30000, jaguarMainRAM + 0x30000 + 278),
              std::vector<uint8_t>(278, 0))
        << "a zeroed long record at the end";
    // Closing twice fails the second time, for directories as for files.
    EXPECT_EQ(Call(23, d), 0);
    EXPECT_EQ(Call(23, d), -1);
    EXPECT_EQ(Call(11, h), 0);
    EXPECT_EQ(Call(11, h), -1);

    // Op numbers without a routine answer -1.
    for (uint32_t op : {0u, 8u, 17u, 18u, 19u, 24u, 25u, 27u, 255u})
        EXPECT_EQ(Call(op, 0), -1) << op;
}

TEST_F(GameDrive, BuffersAndStringsMustStayBelow16MB)
{
    MapImage();
    std::filesystem::create_directories(Path("jaggd-sd"));
    WriteFile(Path("jaggd-sd/f.bin"), std::string(64, 'x'));
    PutString(0x1000, "f.bin");
    const int h = Call(10, JGDFS_READ | JGDFS_WRITE, 0, 0x1000);
    ASSERT_EQ(h, 0);

    // 0xFFFFF0 + 0x20 ends past $1000000, so the whole call is refused and the position stays at
    // 0.
    EXPECT_EQ(Call(13, h, 0x20, 0xFFFFF0), -1) << "a read past $FFFFFF";
    EXPECT_EQ(Call(15, h), 0) << "nothing transferred";
    EXPECT_EQ(Call(13, h, 1, 0x1000000), -1);
    EXPECT_EQ(Call(13, h, 0xFFFFFFFF, 0x1000), -1);
    EXPECT_EQ(Call(14, h, 0x20, 0xFFFFF0), -1) << "a write past $FFFFFF";
    EXPECT_EQ(Call(20, 0, 0, 0x1000, 0xFFFFF0), -1) << "a record past $FFFFFF";
    // 0xFFFFF0 + 0x10 ends exactly at $1000000, which is allowed.
    EXPECT_EQ(Call(13, h, 0x10, 0xFFFFF0), 0) << "a buffer ending at $1000000 is fine";
    EXPECT_EQ(Call(15, h), 0x10);

    // Strings: 255 characters and the NUL fit; 256 characters do not, nor
    // does a string running past $FFFFFF.
    const std::string name(255, 'n');
    PutString(0x2000, name);
    // Returns handle 1, because handle 0 is still open on f.bin.
    EXPECT_EQ(Call(10, JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x2000), 1);
    memset(jaguarMainRAM + 0x3000, 'm', 256);
    jaguarMainRAM[0x3000 + 256] = 0;
    EXPECT_EQ(Call(10, JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x3000), -1);
    EXPECT_EQ(Call(21, 0, 0, 0x3000), -1);
    EXPECT_EQ(Call(10, JGDFS_READ, 0, 0xFFFFFF), -1);
    EXPECT_EQ(Call(10, JGDFS_READ, 0, 0x1000000), -1);
}

TEST_F(GameDrive, DebugPrintShowsOnlyPrintableText)
{
    MapImage();
    LogCapture capture;
    // BEL, 0x80 and the trailing newline each show as '?', and the log line gets its own newline.
    PutString(0x1000, "score \x07\x80 ok\n");
    EXPECT_EQ(Call(26, 0, 0, 0x1000), 0);
    ASSERT_EQ(CapturedLog().size(), 1u);
    EXPECT_EQ(CapturedLog()[0].text, "[JGD] debug: score ?? ok?\n");
    EXPECT_EQ(CapturedLog()[0].level, RETRO_LOG_INFO);

    // 300 non-NUL bytes: the call still returns 0, unlike open's -1, but nothing is logged.
    memset(jaguarMainRAM + 0x2000, 'a', 300);
    EXPECT_EQ(Call(26, 0, 0, 0x2000), 0);
    EXPECT_EQ(CapturedLog().size(), 1u) << "an unterminated text logs nothing";
}

TEST_F(GameDrive, StateBlockRoundTripAndClamps)
{
    std::vector<uint8_t> block(JGD_STATE_SIZE, 0xAB);
    // Without an image, the save overwrites the whole 0xAB-filled block with zeros.
    EXPECT_EQ(JGDStateSave(block.data()), (uint32_t)JGD_STATE_SIZE);
    EXPECT_EQ(block, std::vector<uint8_t>(JGD_STATE_SIZE, 0)) << "all zero without an image";

    MapImage();
    // Latch 0x321, slots 1-6, writes on, then the information request with one reply byte taken,
    // so every field checked below is set.
    Command(0x9321);
    Command(0xA654);
    Command(0xB001);
    Control(0x11);
    for (uint8_t b : {0x0C, 0x00, 0x00, 0x00})
        Exchange(b);
    Control(0x10);
    Exchange(0xFF);
    JGDStateSave(block.data());
    // Offsets as read here: 0 active, 1 write enable, 2-7 slots, 8 mailbox state, 12 header count,
    // 16 latch, 18 request, 22 parameter count, 24 reply length, 26 reply position, 28 on reply
    // bytes. The 16-bit fields are little-endian.
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 1);
    EXPECT_EQ(std::vector<uint8_t>(&block[2], &block[8]), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(block[8], 5) << "sending the reply";
    EXPECT_EQ(GetLE16(&block[16]), 0x321);
    EXPECT_EQ(GetLE16(&block[18]), 0x000C);
    EXPECT_EQ(GetLE16(&block[24]), 4);
    EXPECT_EQ(GetLE16(&block[26]), 1);
    EXPECT_EQ(block[28], 0x03);

    JGDReset();
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    JGDStateLoad(block.data());
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(jgdWriteEnabled, 1);
    // Position 1 of the reply 03 00 01 02 gives 0x00, then 0x01.
    EXPECT_EQ(Exchange(0xFF), 0x00) << "the reply goes on where it was";
    EXPECT_EQ(Exchange(0xFF), 0x01);

    // Out-of-range values from a crafted block are clamped.
    std::vector<uint8_t> bad = block;
    // On load, write enable 0xFE reads as off, pages 0xFF as 15, state 9 as 0 and header count 7
    // as 3. The counts clamp to 64 and 512.
    bad[1] = 0xFE;
    memset(&bad[2], 0xFF, 6);
    bad[8] = 9;
    bad[12] = 7;
    PutLE16(&bad[22], 100);
    PutLE16(&bad[24], 600);
    PutLE16(&bad[26], 700);
    JGDStateLoad(bad.data());
    EXPECT_EQ(jgdWriteEnabled, 0);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>(6, 15)));
    std::vector<uint8_t> again(JGD_STATE_SIZE);
    JGDStateSave(again.data());
    EXPECT_EQ(again[8], 0) << "state above 5";
    EXPECT_EQ(again[12], 3) << "header count";
    EXPECT_EQ(GetLE16(&again[22]), 64) << "parameter count";
    EXPECT_EQ(GetLE16(&again[24]), 512) << "reply length";
    EXPECT_EQ(GetLE16(&again[26]), 512) << "reply position";

    // A block without the active flag returns to the reset values and closes
    // the SD files; jgdActive is never taken from the block.
    PutString(0x1000, "x.bin");
    ASSERT_EQ(Call(10, JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x1000), 0);
    bad[0] = 0;
    JGDStateLoad(bad.data());
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(jgdActive, 1);
    EXPECT_EQ(JGDFSTell(0), -1);
}

TEST_F(GameDrive, LifecycleKeepsOrDropsTheImage)
{
    MapImage();
    PutString(0x1000, "x.bin");
    ASSERT_EQ(Call(10, JGDFS_WRITE | JGDFS_CREATE_NEW, 0, 0x1000), 0);
    Command(0x8053);
    Command(0xB001);
    // Reset keeps the image and the active flag. It returns the slots to 0-5, turns writes off and
    // closes SD files.
    JGDReset();
    EXPECT_EQ(jgdActive, 1);
    EXPECT_NE(jgdROM, nullptr);
    EXPECT_EQ(Pages(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(jgdWriteEnabled, 0);
    EXPECT_EQ(JGDFSTell(0), -1) << "SD files closed by a reset";

    JGDSetMode(2);
    // Unload drops the image but keeps the mode. JGDDone then restores mode 1 and clears SD access
    // and root.
    JGDUnload();
    EXPECT_EQ(jgdActive, 0);
    EXPECT_EQ(jgdROM, nullptr);
    EXPECT_EQ(JGDGetMode(), 2u);
    JGDDone();
    EXPECT_EQ(JGDGetMode(), 1u);
    EXPECT_EQ(JGDFSGetAccess(), 0u);
    EXPECT_STREQ(JGDFSGetRoot(), "");
}

// The committed table against the assembled source.
TEST(GameDriveBlob, MatchesItsSourceAndLayout)
{
    // The 338 bytes are version 0x0100, entry count 26, and 26 four-byte entries from offset 4;
    // the rest is routine code.
    EXPECT_EQ(sizeof jgdBlob, 338u);
    EXPECT_EQ(GetBE16(jgdBlob), 0x0100);
    EXPECT_EQ(GetBE16(jgdBlob + 2), 26);
    // Every entry is one branch, or two instructions ending in RTS.
    for (int k = 0; k < 26; k++) {
        const uint8_t *e = jgdBlob + 4 + 4 * k;
        // 0x6000 is a 68000 BRA whose 16-bit displacement is in the next word. 0x60 with a
        // non-zero low byte is the short form, with its displacement in that byte.
        const bool branch = GetBE16(e) == 0x6000 || (e[0] == 0x60 && e[1] != 0);
        // Otherwise the entry is a routine: one instruction then RTS (0x4E75), or RTS padded with
        // NOP (0x4E71).
        const bool routine = GetBE16(e + 2) == 0x4E75 || (GetBE16(e) == 0x4E75 && GetBE16(e + 2) == 0x4E71);
        EXPECT_TRUE(branch || routine) << "entry " << k;
    }

    const std::vector<uint8_t> assembled = content_test::M68kProgram("jaggd_blob");
    if (assembled.empty())
        GTEST_SKIP() << "core/cartridges/jaggd_blob.s was not assembled (needs m68k-linux-gnu-as and m68k-linux-gnu-objcopy at "
                        "configure time)";
    EXPECT_EQ(assembled, std::vector<uint8_t>(jgdBlob, jgdBlob + sizeof jgdBlob))
        << "core/cartridges/jaggd_blob.cpp is out of date: run scripts/jaggd_blob.sh";
}

}  // namespace
