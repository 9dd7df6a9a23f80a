// The Memory Track file-system BIOS: a 68000 program calling $2404 the way
// CD games do (tests/support/programs/nvm_calls.s), then the functions called
// directly for the cases a program would make long: name packing, seeks,
// searches, full cards, crafted flash images and the state block.
#include "tests/support/content_helpers.h"
#include "tests/support/machine_fixture.h"
#include "cartridges/memtrack.h"
#include "cartridges/nvmbios.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

using namespace machinetest;

namespace {

// Exercises the Memory Track file-system BIOS in two ways: a 68000 program that enters through
// $2404 with its arguments on the stack, and direct calls to the NVM functions for name packing,
// seeks, searches, a full card, and crafted flash and state bytes. Each fixture test starts from
// an erased card (all $FF), a reset BIOS and a freshly installed entry point, so the first
// NVMInitialize formats the card. The card has 256 blocks of 512 bytes. Blocks 0-7 hold the
// header, whose byte b is the link of block b, and the 18-byte directory entries from offset 512;
// files use blocks 8-255. Results are read back from the flash through Table and Dir, and from
// main RAM through RamLong and RamText.
constexpr uint32_t kProgram = 0x10000;
// Where nvm_calls stores each call's return value, one 32-bit word per call, in call order.
constexpr uint32_t kNvmResults = 0x1000;
// Scratch area in main RAM for the records the direct calls write, such as Inquire's two longs.
constexpr uint32_t kBuffer = 0x40000;
// 248 data blocks of 512 bytes = 126976: the $20000-byte card less the 4096-byte system area of
// blocks 0-7.
constexpr int32_t kTotal = 248 * 512;

class NVMTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        memset(mtMem, 0xFF, MT_FLASH_SIZE);  // a fresh card
        jaguarMemTrackInserted = true;
        // Clears the open handles and the initialized flag so no BIOS state crosses tests;
        // NVMBiosInstall then puts the marker at $2400 and the entry point at $2404 in main RAM.
        NVMBiosReset();
        NVMBiosInstall();
    }

    // The link byte of a block: 1 ends a chain, 0 marks the block free, and other values name the
    // next block.
    static uint8_t Table(uint32_t block) { return mtMem[block]; }
    // Byte 0 of an entry is the file's first block and byte 1 its block count; save1's 1000 bytes
    // give 2.
    static const uint8_t *Dir(uint32_t entry) { return mtMem + 512 + 18 * entry; }
    static std::string RamText(uint32_t a, size_t n) { return std::string((const char *)jaguarMainRAM + a, n); }
    // Inquire writes the total to kBuffer and the free bytes to kBuffer + 4; only the free count
    // is returned.
    static int32_t Free()
    {
        EXPECT_EQ(NVMInquire(kBuffer, kBuffer + 4), 0);
        return (int32_t)RamLong(kBuffer + 4);
    }
};

TEST_F(NVMTest, ProgramCallsThroughTheEntryPoint)
{
    const std::vector<uint8_t> program = content_test::M68kProgram("nvm_calls");
    if (program.empty())
        GTEST_SKIP() << "68000 test program nvm_calls was not built (needs m68k-linux-gnu-as and "
                        "m68k-linux-gnu-objcopy at configure time)";
    // Clearing RAM also wipes the entry point, so it is installed again before the program is
    // copied in.
    memset(jaguarMainRAM, 0, 0x50000);
    NVMBiosInstall();
    memcpy(jaguarMainRAM + kProgram, program.data(), program.size());
    // The reset vectors: supervisor stack at $1F0000 and the program as the start address;
    // m68k_pulse_reset loads both.
    SetBE32(jaguarMainRAM + 0, 0x1F0000);
    SetBE32(jaguarMainRAM + 4, kProgram);
    m68k_pulse_reset();
    // Runs in 200-cycle slices, 400000 cycles at most, until the program stores its done marker at
    // $10FC.
    for (int i = 0; i < 2000 && RamLong(0x10FC) != 0x600D0001u; i++)
        m68k_execute(200);
    ASSERT_EQ(RamLong(0x10FC), 0x600D0001u) << "the program stopped at " << std::hex << regs.pc;

    const int32_t want[] = {
        -1,   // code 11 before Initialize
        0,    // Initialize
        -4,   // code 11 after it
        0,    // Inquire
        0,    // Create save1, 1000 bytes: handle 0
        0,    // SearchFirst
        0,    // Close 5
        -7,   // Read 5
        -4,   // SearchFirst with flags 2
        1,    // Create one, 1 byte: handle 1
        512,  // Write 600 bytes into its one block
        0,    // Seek to 0
        512,  // Read 600 bytes back
        0, 0, // Close 0 and 1
        0,    // Open SAVE1 finds save1
        1,    // Create save1 again: handle 1, slot 0 still open
        0,    // Inquire
    };
    for (size_t i = 0; i < sizeof want / sizeof want[0]; i++)
        EXPECT_EQ((int32_t)RamLong(kNvmResults + 4 * (uint32_t)i), want[i]) << "call " << i;
    EXPECT_EQ(regs.reg[15], 0x1F0000u) << "every call returned with its stack balanced";

    // Inquire results the program saved: the card total, the free space on the fresh card, and the
    // free space after the last create.
    EXPECT_EQ(RamLong(0x1100), (uint32_t)kTotal);
    EXPECT_EQ(RamLong(0x1104), (uint32_t)kTotal) << "fresh card formatted: all free";
    EXPECT_EQ(RamLong(0x1108), (uint32_t)(kTotal - 3 * 512)) << "re-creating freed the old blocks";

    // The search record of save1: 1024 bytes, padded names.
    EXPECT_EQ(RamLong(0x1200), 1024u);
    // Name fields are padded with spaces and end in a zero byte: 15 characters plus the zero for
    // the application, 9 plus the zero for the file.
    EXPECT_EQ(RamText(0x1204, 16), std::string("CORVANE TEST   ") + '\0');
    EXPECT_EQ(RamText(0x1214, 10), std::string("SAVE1    ") + '\0');
    EXPECT_EQ(RamLong(0x1240), 0u) << "the refused search wrote nothing";

    // save1 in blocks 8 and 9, one in block 10.
    EXPECT_EQ(Table(8), 9);
    EXPECT_EQ(Table(9), 1);
    EXPECT_EQ(Table(10), 1);
    // Header byte 3 counts the blocks in use: two for save1 and one for one.
    EXPECT_EQ(mtMem[3], 3);
    EXPECT_EQ(Dir(0)[0], 8);
    EXPECT_EQ(Dir(0)[1], 2);
    EXPECT_EQ(Dir(1)[0], 10);
    // The 512 bytes written and read back, 1, 4, 7, ...
    for (uint32_t i = 0; i < 512; i++) {
        // Only 512 of the 600 bytes asked for were written, since one's chain is a single block;
        // the RAM side shows the same 512 bytes read back.
        ASSERT_EQ(mtMem[10 * 512 + i], (uint8_t)(1 + 3 * i)) << i;
        ASSERT_EQ(jaguarMainRAM[0x30000 + i], (uint8_t)(1 + 3 * i)) << i;
    }
    EXPECT_EQ(jaguarMainRAM[0x30000 + 512], 0) << "nothing read past the file";
    // The header checksum covers bytes 2-511.
    uint32_t sum = 0;
    for (uint32_t i = 2; i < 512; i++)
        sum += mtMem[i];
    // The sum is cut to 16 bits and stored big-endian in bytes 0-1.
    EXPECT_EQ(GetBE16(mtMem), (uint16_t)sum);
}

TEST_F(NVMTest, EntryPointNeedsMarkerAndMemoryTrack)
{
    // A stack frame as a JSR leaves it: return address $4000 at SP, with function code 11 just
    // above.
    SetBE32(jaguarMainRAM + 0x1000, 0x4000);
    SetBE16(jaguarMainRAM + 0x1004, 11);
    regs.reg[15] = 0x1000;
    struct Case
    {
        const char *name;
        bool inserted, marker;
        uint32_t pc;
        int served;
    };
    const Case cases[] = {
        {"served", true, true, 0x2404, 1},
        {"other pc", true, true, 0x2406, 0},
        {"no Memory Track", false, true, 0x2404, 0},
        {"marker overwritten", true, false, 0x2404, 0},
    };
    for (const Case &c : cases) {
        NVMBiosInstall();
        if (!c.marker)
            jaguarMainRAM[0x2400] = 'X';
        jaguarMemTrackInserted = c.inserted;
        // D0 starts at 7 so an unserved call can be told apart; a served call returns -1 here
        // because code 11 comes before Initialize.
        regs.reg[0] = 7;
        EXPECT_EQ(NVMBiosHook(c.pc), c.served) << c.name;
        EXPECT_EQ(regs.reg[0], c.served ? 0xFFFFFFFFu : 7u) << c.name;
    }
    // A game that replaced the RTS still returns to its caller.
    NVMBiosInstall();
    jaguarMemTrackInserted = true;
    // With another opcode at $2404, the hook pops the return address itself: PC becomes $4000 and
    // SP moves from $1000 to $1004.
    SetBE16(jaguarMainRAM + 0x2404, 0x4E71);
    regs.pc = 0x2404;
    ASSERT_EQ(NVMBiosHook(0x2404), 1);
    EXPECT_EQ(regs.pc, 0x4000u);
    EXPECT_EQ(regs.reg[15], 0x1004u);
}

TEST_F(NVMTest, NamesPackThreeCharactersToAWord)
{
    struct Case
    {
        const char *text;
        uint16_t word;
    };
    // (c0 * 40 + c1) * 40 + c2 with A-Z 0-25, 0-9 26-35, ':' 36, '\'' 37,
    // '.' 38 and everything else 39.
    const Case cases[] = {
        {"ABC", 42}, {"abc", 42}, {"A", 1599}, {"", 63999}, {"9:'", 57477}, {"z. ", 41559}, {"a#b", 1561},
    };
    // Missing characters count as 39, so "A" packs as (0 * 40 + 39) * 40 + 39 = 1599, and an empty
    // name as 39 * 1600 + 39 * 40 + 39 = 63999.
    for (const Case &c : cases) {
        uint16_t w[2];
        NVMPackName(c.text, w, 2);
        EXPECT_EQ(w[0], c.word) << c.text;
        EXPECT_EQ(w[1], 63999) << c.text << ": padding words are all spaces";
    }
    uint16_t longName[3];
    // Three words hold nine characters; JKL are dropped, and the third word packs GHI as indexes
    // 6, 7 and 8.
    NVMPackName("ABCDEFGHIJKL", longName, 3);  // cut after nine characters
    EXPECT_EQ(longName[2], (6 * 40 + 7) * 40 + 8);
}

TEST_F(NVMTest, CallsBeforeInitializeTouchNothing)
{
    const std::vector<uint8_t> before(mtMem, mtMem + MT_FLASH_SIZE);
    // Every call returns -1 before NVMInitialize, the delete included, and the flash comparison
    // below shows that none of them wrote.
    EXPECT_EQ(NVMCreate("A", 10), -1);
    EXPECT_EQ(NVMOpen("A"), -1);
    EXPECT_EQ(NVMClose(0), -1);
    EXPECT_EQ(NVMDelete(nullptr, "A"), -1);
    EXPECT_EQ(NVMReadFile(0, kBuffer, 4), -1);
    EXPECT_EQ(NVMWriteFile(0, kBuffer, 4), -1);
    EXPECT_EQ(NVMSearchFirst(kBuffer, 0), -1);
    EXPECT_EQ(NVMSearchNext(kBuffer), -1);
    EXPECT_EQ(NVMSeek(0, 0, 0), -1);
    EXPECT_EQ(NVMInquire(kBuffer, kBuffer + 4), -1);
    EXPECT_EQ(std::vector<uint8_t>(mtMem, mtMem + MT_FLASH_SIZE), before);
}

TEST_F(NVMTest, InitializeKeepsAValidCard)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    ASSERT_EQ(NVMCreate("KEEP", 700), 0);
    NVMBiosReset();
    // Initializing again with a name that differs only in case keeps the card, because the header
    // checksum still matches.
    ASSERT_EQ(NVMInitialize("game"), 0);
    // KEEP's 700 bytes take two 512-byte blocks, so 1024 bytes are gone from the free count.
    EXPECT_EQ(Free(), kTotal - 1024) << "a matching checksum leaves the files";
    EXPECT_EQ(NVMOpen("keep"), 0) << "case-insensitive names and application";
    mtMem[600] ^= 1;  // inside the directory, covered by... nothing: bytes 2-511 only
    mtMem[100] ^= 1;  // inside the checksum's range
    NVMBiosReset();
    // The flipped byte 100 breaks the checksum, so this Initialize formats again and all 248
    // blocks are free.
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    EXPECT_EQ(Free(), kTotal) << "a bad checksum reformats";
    EXPECT_EQ(NVMOpen("KEEP"), -3);
}

TEST_F(NVMTest, SeekStaysInsideTheFileBlocks)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    // 1000 bytes occupy two blocks, so positions 0-1023 are allowed: seeks are checked against the
    // blocks, not the byte size.
    ASSERT_EQ(NVMCreate("TWO", 1000), 0);
    struct Case
    {
        int32_t offset;
        uint32_t whence;
        int32_t result;
    };
    const Case cases[] = {
        {1023, 0, 1023}, {1024, 0, -5}, {-1, 0, -5}, {5, 2, -4}, {-23, 1, 1000},
        {24, 1, -5},     {0, 0, 0},     {512, 1, 512}, {0x7FFFFFFF, 1, -5},
    };
    // The cases run in order on handle 0, and a failed seek keeps the old position. After 1023,
    // -23 relative gives 1000; then +24 would reach 1024 and fails, leaving 1000. Whence 2 is
    // refused with -4, and a relative $7FFFFFFF from 512 fails with -5.
    for (const Case &c : cases)
        EXPECT_EQ(NVMSeek(0, c.offset, c.whence), c.result) << c.offset << " whence " << c.whence;
    // Handle 1 is not open and handle 7 is beyond the three handles; both give -7.
    EXPECT_EQ(NVMSeek(1, 0, 0), -7);
    EXPECT_EQ(NVMSeek(7, 0, 0), -7);
}

TEST_F(NVMTest, SearchesWalkTheDirectory)
{
    ASSERT_EQ(NVMInitialize("OTHER"), 0);
    ASSERT_EQ(NVMCreate("THEIRS", 10), 0);
    NVMBiosReset();
    // THEIRS belongs to another application. Initializing as MINE keeps the card, so the search
    // below sees both applications' files.
    ASSERT_EQ(NVMInitialize("MINE"), 0);
    ASSERT_EQ(NVMCreate("A", 1), 0);
    ASSERT_EQ(NVMCreate("B", 513), 1);

    std::vector<std::string> all;
    // With flags 0 every file is listed in directory order. The size at kBuffer is counted in
    // whole blocks (10 bytes gives 512, 513 gives 1024), and the file name starts at kBuffer + 20.
    for (int32_t r = NVMSearchFirst(kBuffer, 0); r == 0; r = NVMSearchNext(kBuffer))
        all.push_back(RamText(kBuffer + 20, 9) + "/" + std::to_string(RamLong(kBuffer)));
    EXPECT_EQ(all, (std::vector<std::string>{"THEIRS   /512", "A        /512", "B        /1024"}));
    EXPECT_EQ(NVMSearchNext(kBuffer), -3) << "stays at the end";

    std::vector<std::string> mine;
    // The $FFFF0001 flags limit the search to the current application's files.
    for (int32_t r = NVMSearchFirst(kBuffer, 0xFFFF0001u); r == 0; r = NVMSearchNext(kBuffer))
        mine.push_back(RamText(kBuffer + 20, 1));
    EXPECT_EQ(mine, (std::vector<std::string>{"A", "B"}));
}

TEST_F(NVMTest, FullCardHandlesAndDirectory)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    // 249 blocks is more than the card's 248, so the create fails with -2 before taking any block.
    EXPECT_EQ(NVMCreate("BIG", 249 * 512), -2);
    EXPECT_EQ(Free(), kTotal) << "a refused create takes no blocks";
    ASSERT_EQ(NVMCreate("H0", 0), 0);
    ASSERT_EQ(NVMCreate("H1", 0), 1);
    ASSERT_EQ(NVMCreate("H2", 0), 2);
    // There are three handles. With 0-2 open, both a fourth create and an open give -6, the open
    // even though H0 exists.
    EXPECT_EQ(NVMCreate("H3", 0), -6);
    EXPECT_EQ(NVMOpen("H0"), -6);
    EXPECT_EQ(NVMClose(1), 0);
    // Closing a handle number beyond the three still returns 0.
    EXPECT_EQ(NVMClose(5), 0);
    EXPECT_EQ(NVMOpen("NONE"), -3);

    // 199 directory entries: H0-H2 and 196 more; the 200th file is refused.
    for (int i = 0; i < 196; i++) {
        // Each new file gets handle 1 once it is closed. The directory spans offsets 512 to 4096,
        // and 3584 / 18 = 199 whole entries, so H0-H2 plus these 196 fill it.
        ASSERT_EQ(NVMCreate(("F" + std::to_string(i)).c_str(), 0), 1) << i;
        ASSERT_EQ(NVMClose(1), 0);
    }
    // A full directory gives -2, the same code as a full card.
    EXPECT_EQ(NVMCreate("LAST", 0), -2);
    EXPECT_EQ(NVMDelete(nullptr, "F7"), 0);
    // Deleting F7 frees one entry for LAST.
    EXPECT_EQ(NVMCreate("LAST", 0), 1);
    EXPECT_EQ(NVMDelete("nobody", "LAST"), 0) << "nothing matched: still 0";
    EXPECT_EQ(NVMClose(1), 0);
    // LAST is found by name again and gets the freed handle 1.
    EXPECT_EQ(NVMOpen("LAST"), 1);
}

// A size-0 file has first block 2, inside the directory; links below the
// data area end a chain, so no file I/O reaches the first 4096 bytes.
TEST_F(NVMTest, CraftedChainsNeverReachTheSystemArea)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    ASSERT_EQ(NVMCreate("EMPTY", 0), 0);
    EXPECT_EQ(Dir(0)[0], 2);
    ASSERT_EQ(NVMCreate("LINKED", 1024), 1);
    ASSERT_EQ(NVMCreate("LOOP", 512), 2);
    ASSERT_EQ(Dir(1)[0], 8);
    ASSERT_EQ(Dir(2)[0], 10);
    mtMem[8] = 3;   // a link into the header
    mtMem[10] = 10; // a block that links to itself
    for (uint32_t i = 0; i < 0x2000; i++)
        jaguarMainRAM[kBuffer + i] = 0xA5;
    const std::vector<uint8_t> system(mtMem, mtMem + 4096);

    EXPECT_EQ(NVMWriteFile(0, kBuffer, 100), 0) << "size-0 file";
    EXPECT_EQ(NVMReadFile(0, kBuffer, 100), 0);
    // The link 3 lies below block 8, so LINKED's chain ends after block 8: 512 of 1024 bytes are
    // written, and a seek to 512 is beyond the chain.
    EXPECT_EQ(NVMWriteFile(1, kBuffer, 1024), 512) << "the chain ends at the bad link";
    EXPECT_EQ(NVMSeek(1, 512, 0), -5);
    // Block 10 links to itself, so the read follows it until kTotal bytes have been counted, then
    // stops.
    EXPECT_EQ(NVMReadFile(2, kBuffer, 0x7FFFFFFF), kTotal) << "a loop ends at the card's size";
    EXPECT_EQ(std::vector<uint8_t>(mtMem, mtMem + 4096), system);

    EXPECT_EQ(NVMDelete(nullptr, "LOOP"), 0);
    // Delete zeroes each link it follows, the self-link included.
    EXPECT_EQ(mtMem[10], 0);
    EXPECT_EQ(NVMDelete(nullptr, "LINKED"), 0);
    EXPECT_EQ(mtMem[8], 0);
    EXPECT_EQ(mtMem[3], 1) << "block 9 stays counted: the bad link cut it off";
    EXPECT_EQ(NVMDelete(nullptr, "EMPTY"), 0);
}

// 65535 = 40 * 1600 + 38 * 40 + 15: the first index lies outside the set.
TEST_F(NVMTest, CraftedNamesStayInsideTheSet)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    ASSERT_EQ(NVMCreate("X", 1), 0);
    // Offset 12 of entry 0 is the first word of the file name, which the search copies to kBuffer
    // + 20.
    SetBE16(mtMem + 512 + 12, 0xFFFF);  // above the largest packed word
    ASSERT_EQ(NVMSearchFirst(kBuffer, 0), 0);
    // 65535 splits into indexes 40, 38 and 15. Index 40 decodes to the same space as 39, 38 to '.'
    // and 15 to 'P'; the remaining words are padding.
    EXPECT_EQ(RamText(kBuffer + 20, 10), std::string(" .P      ") + '\0');
}

TEST_F(NVMTest, StateBlockRoundTripsAndClamps)
{
    ASSERT_EQ(NVMInitialize("GAME"), 0);
    ASSERT_EQ(NVMCreate("A", 1000), 0);
    ASSERT_EQ(NVMSeek(0, 700, 0), 700);
    // Leaves handle 0 at 700 and a search under way with flags 1, so every state field holds a
    // non-zero value.
    ASSERT_EQ(NVMSearchFirst(kBuffer, 1), 0);
    uint8_t block[NVM_STATE_SIZE];
    // 33 bytes. As the checks show, byte 0 is the initialized flag; each handle takes six bytes
    // from byte 11 (LE16 first block, LE32 position), followed by the search location and flags as
    // LE16.
    ASSERT_EQ(NVMBiosStateSave(block), 33u);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(GetLE16(block + 11), 8);
    EXPECT_EQ(GetLE32(block + 13), 700u);
    EXPECT_EQ(GetLE16(block + 29), 1) << "search location";
    EXPECT_EQ(GetLE16(block + 31), 1) << "search flags";

    NVMBiosReset();
    ASSERT_EQ(NVMBiosStateLoad(block), 33u);
    EXPECT_EQ(nvm_initialized, 1);
    // The read is bounded by the file's two blocks, not its 1000 bytes: 1024 - 700 = 324.
    EXPECT_EQ(NVMReadFile(0, kBuffer, 1000), 324) << "the restored handle goes on from 700";

    // Every field below is out of range; the load clamps each one instead of rejecting the block.
    block[0] = 9;
    PutLE16(block + 17, 0x1234);       // handle 1: no such block
    PutLE32(block + 19, 5);
    PutLE16(block + 23, 8);            // handle 2: negative position
    PutLE32(block + 25, 0x80000000u);
    PutLE16(block + 29, 5000);
    PutLE16(block + 31, 7);
    PutLE32(block + 13, 0x7FFFFFFF);
    NVMBiosStateLoad(block);
    EXPECT_EQ(nvm_initialized, 1);
    EXPECT_EQ(nvm_handles[1].firstBlock, 0);
    EXPECT_EQ(nvm_handles[1].position, 0);
    EXPECT_EQ(nvm_handles[2].position, 0);
    // Positions clamp into 0..kTotal: the negative one to 0 and $7FFFFFFF to 126976. A first block
    // that does not exist resets that handle to block 0, position 0.
    EXPECT_EQ(nvm_handles[0].position, kTotal);
    // An out-of-range search location becomes 199, the end of the directory, and unknown flags
    // become 0.
    EXPECT_EQ(nvm_search_location, 199);
    EXPECT_EQ(nvm_search_flags, 0);
    // From location 199 SearchNext ends at once, and handle 0 at kTotal reads nothing.
    EXPECT_EQ(NVMSearchNext(kBuffer), -3);
    EXPECT_EQ(NVMReadFile(0, kBuffer, 10), 0);
}

}  // namespace
