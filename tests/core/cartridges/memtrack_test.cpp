// The Memory Track flash through the 68000's bus: the unlock sequence and
// its modes, identification, programming, the second-address read-back, the
// save RAM of CD content and the state block.
#include "tests/support/libretro_fixture.h"
#include "tests/support/machine_fixture.h"
#include "cartridges/memtrack.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

using namespace machinetest;

namespace {

// Drives the Memory Track flash only through the 68000 memory handlers, then checks what the flash
// code exposes: mtState for the unlock sequence, mtCommand for the mode, mtOverride1 for the
// second-address read-back, and mtMem for the array. Each fixture test starts from a patterned
// array and a counting dirty callback, so a write that programs shows up both in mtMem and in
// dirtyCalls. Commands go through the two-write unlock at $815554 and $80AAA8. The state-block and
// save-RAM tests then check that the same values survive a save, a load and a trip through the
// front-end's buffer.
uint32_t dirtyCalls;
// Installed as mt_dirty_cb. The program test shows one call per programming bus write, so a word
// write counts once: two byte writes and one word write give 3.
void CountDirty(void) { dirtyCalls++; }

class MemTrackTest : public MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        jaguarMemTrackInserted = true;
        // Every byte holds i ^ (i >> 8), so neighbouring reads differ; byte $102, for example,
        // holds $02 ^ $01 = $03.
        for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
            mtMem[i] = (uint8_t)(i ^ (i >> 8));
        // The counter is a file-scope global, so it is reset for each test.
        dirtyCalls = 0;
        mt_dirty_cb = CountDirty;
    }

    // One command: 0xAA to the first address, 0x55 to the second, then `c`.
    static void Command(uint8_t c)
    {
        // First unlock cycle: mtState moves from 0 to 1 only when this value reaches this address;
        // the case table below shows other orders falling back to 0.
        m68k_write_memory_8(0x815554, 0xAA);
        m68k_write_memory_8(0x80AAA8, 0x55);
        m68k_write_memory_8(0x815554, c);
    }
};

TEST_F(MemTrackTest, IdentificationModeShowsTheCodesAndKeepsTheArray)
{
    Command(0x90);
    EXPECT_EQ(mtCommand, 1);
    // In identification mode the window at $800000 returns codes in the low bytes of the words at
    // $800000 and $800004. The even byte therefore reads 0, and a long read at $800000 joins the
    // code word with the zero word at $800002.
    EXPECT_EQ(m68k_read_memory_16(0x800000), 0x001Fu);
    EXPECT_EQ(m68k_read_memory_16(0x800004), 0x00D5u);
    EXPECT_EQ(m68k_read_memory_8(0x800001), 0x1Fu);
    EXPECT_EQ(m68k_read_memory_8(0x800005), 0xD5u);
    EXPECT_EQ(m68k_read_memory_8(0x800000), 0u);
    EXPECT_EQ(m68k_read_memory_32(0x800000), 0x001F0000u);
    // The window at $900000 still reads the array (here bytes $102 and $103), so identification
    // changes only what $800000 returns.
    EXPECT_EQ(m68k_read_memory_16(0x900102), (uint32_t)((mtMem[0x102] << 8) | mtMem[0x103]));
    // Identification does not program.
    const uint8_t before = mtMem[0x40];
    m68k_write_memory_8(0x900040, (uint8_t)~before);
    EXPECT_EQ(mtMem[0x40], before);
    EXPECT_EQ(dirtyCalls, 0u);
}

TEST_F(MemTrackTest, ProgramModeStaysOnUntilAnotherCommand)
{
    Command(0xA0);
    // A program write does not end program mode (mtCommand 3), so a second write to the same byte
    // also lands and simply replaces the first.
    m68k_write_memory_8(0x900000, 0x12);
    m68k_write_memory_8(0x900000, 0x34);
    EXPECT_EQ(mtMem[0], 0x34) << "both writes land; the stored byte replaces the old one";
    m68k_write_memory_16(0x900011, 0xBEEF);  // words go to the even address
    EXPECT_EQ(mtMem[0x10], 0xBE);
    EXPECT_EQ(mtMem[0x11], 0xEF);
    EXPECT_EQ(dirtyCalls, 3u);

    Command(0xF0);  // anything else: read mode
    EXPECT_EQ(mtCommand, 0);
    m68k_write_memory_8(0x900000, 0x56);
    EXPECT_EQ(mtMem[0], 0x34);
    EXPECT_EQ(dirtyCalls, 3u);
    // Nothing claims $800000 in read mode: the cartridge window reads there.
    EXPECT_EQ(MTClaimsRead(0x800000), 0);
    EXPECT_EQ(MTReadWord(0x800000), 0u);
}

TEST_F(MemTrackTest, UnlockSequenceStates)
{
    struct Step
    {
        uint32_t addr;
        uint16_t value;
        bool word;
        // Expected mtState after this step: 0 for idle, 1 after $AA at the first address, 2 after
        // $55 at the second.
        uint8_t state;  // after the write
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        // Expected mtCommand after all steps: 1 after $90, 3 after $A0, 0 otherwise.
        uint8_t command;
    };
    const Case cases[] = {
        {"wrong second cycle", {{0x815554, 0xAA, false, 1}, {0x815554, 0xAA, false, 0}}, 0},
        {"starts over after it",
         {{0x815554, 0xAA, false, 1}, {0x815554, 0xAA, false, 0}, {0x815554, 0xAA, false, 1},
          {0x80AAA8, 0x55, false, 2}, {0x815554, 0x90, false, 0}},
         1},
        {"other value at the second address", {{0x815554, 0xAA, false, 1}, {0x80AAA8, 0x54, false, 0}}, 0},
        {"second address twice", {{0x815554, 0xAA, false, 1}, {0x80AAA8, 0x55, false, 2}, {0x80AAA8, 0x55, false, 0}}, 0},
        {"idle ignores other values", {{0x815554, 0x55, false, 0}, {0x80AAA8, 0x55, false, 0}}, 0},
        {"word 0x00AA counts", {{0x815554, 0x00AA, true, 1}, {0x80AAA8, 0x0055, true, 2}, {0x815554, 0x00A0, true, 0}}, 3},
        {"word 0x12AA does not", {{0x815554, 0x12AA, true, 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts idle with no command, so one case cannot leak into the next.
        MTReset();
        for (const Step &s : c.steps) {
            // The word cases show that a 16-bit write counts only when its whole value matches:
            // $00AA advances the state, $12AA does not.
            if (s.word)
                m68k_write_memory_16(s.addr, s.value);
            else
                m68k_write_memory_8(s.addr, s.value);
            EXPECT_EQ(mtState, s.state) << std::hex << "after $" << s.value << " to $" << s.addr;
        }
        EXPECT_EQ(mtCommand, c.command);
    }
}

TEST_F(MemTrackTest, SecondAddressReadsBackUntilReset)
{
    EXPECT_EQ(MTClaimsRead(0x80AAA8), 0);
    m68k_write_memory_8(0x80AAA8, 0x55);  // in any state
    EXPECT_EQ(mtOverride1, 1);
    EXPECT_EQ(m68k_read_memory_16(0x80AAA8), 0x0055u);
    // The read-back holds $55 in the low byte of the word, so the even address reads 0 and the odd
    // one reads $55.
    EXPECT_EQ(m68k_read_memory_8(0x80AAA8), 0x00u);
    EXPECT_EQ(m68k_read_memory_8(0x80AAA9), 0x55u);
    Command(0xF0);
    EXPECT_EQ(m68k_read_memory_16(0x80AAA8), 0x0055u) << "commands leave it set";
    // Only MTReset clears mtOverride1; after it the address is no longer claimed.
    MTReset();
    EXPECT_EQ(MTClaimsRead(0x80AAA8), 0);
}

TEST_F(MemTrackTest, OtherCartridgesClaimNothing)
{
    // With the flag cleared the handlers pass every access on to the cartridge window: the state
    // does not change, no read-back is armed and nothing is programmed.
    jaguarMemTrackInserted = false;
    Command(0x90);  // would enter identification if it reached the flash
    EXPECT_EQ(mtState, 0);
    EXPECT_EQ(mtCommand, 0);
    m68k_write_memory_8(0x80AAA8, 0x55);
    EXPECT_EQ(mtOverride1, 0);
    const uint8_t before = mtMem[0];
    m68k_write_memory_8(0x900000, (uint8_t)~before);
    EXPECT_EQ(mtMem[0], before);
    // $900000 lies $100000 into the cartridge window at $800000, so the word comes from
    // jaguarMainROM at that offset.
    EXPECT_EQ(m68k_read_memory_16(0x900000), GetBE16(jaguarMainROM + 0x100000));
}

TEST_F(MemTrackTest, StateBlockRoundTripsAndClampsModes)
{
    Command(0xA0);
    m68k_write_memory_8(0x80AAA8, 0x55);
    // This leaves mtCommand 3 from the $A0 command, mtOverride1 set, and mtState 1 from the final
    // $AA. The $55 in between found the sequence idle and left it at 0.
    m68k_write_memory_8(0x815554, 0xAA);
    std::vector<uint8_t> block(MT_STATE_SIZE);
    // 131075 is the 131072-byte ($20000) array plus three bytes: command, state and read-back
    // flag, in that order, as the next checks show.
    ASSERT_EQ(MTStateSave(block.data()), 131075u);
    EXPECT_EQ(memcmp(block.data(), mtMem, MT_FLASH_SIZE), 0);
    EXPECT_EQ(block[MT_FLASH_SIZE], 3);
    EXPECT_EQ(block[MT_FLASH_SIZE + 1], 1);
    EXPECT_EQ(block[MT_FLASH_SIZE + 2], 1);

    MTReset();
    memset(mtMem, 0, MT_FLASH_SIZE);
    // The second argument selects the stream layout; 17 reads all three trailing bytes.
    EXPECT_EQ(MTStateLoad(block.data(), 17), 131075u);
    EXPECT_EQ(memcmp(block.data(), mtMem, MT_FLASH_SIZE), 0);
    EXPECT_EQ(mtCommand, 3);
    EXPECT_EQ(mtState, 1);
    EXPECT_EQ(mtOverride1, 1);

    EXPECT_EQ(MTStateLoad(block.data(), 6), 131074u) << "older streams have no read-back byte";
    EXPECT_EQ(mtOverride1, 0);

    block[MT_FLASH_SIZE] = 2;  // no such mode
    block[MT_FLASH_SIZE + 1] = 9;
    block[MT_FLASH_SIZE + 2] = 0x80;
    // Out-of-range values are clamped on load: command 2 and state 9 fall back to 0, while any
    // non-zero read-back byte, such as $80, reads as 1.
    MTStateLoad(block.data(), 17);
    EXPECT_EQ(mtCommand, 0);
    EXPECT_EQ(mtState, 0);
    EXPECT_EQ(mtOverride1, 1);
}

// Save RAM of CD content: the flash follows the EEPROM words.
class MemTrackSaveRam : public libretrotest::LibretroTest
{
};

TEST_F(MemTrackSaveRam, FlashRoundTripsThroughTheSaveBuffer)
{
    testload::LoadOptions options;
    options.cdMode = true;
    options.memTrack = true;
    START_WITH_CART(options);
    // Routes programming writes to the save-buffer marker, so programmed bytes show up in the
    // front-end's save RAM.
    mt_dirty_cb = mt_mark_save_dirty;
    // $20100 is 256 bytes of EEPROM words followed by the $20000-byte flash, which is why the
    // flash starts at save + 256.
    ASSERT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 0x20100u);
    uint8_t *save = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    ASSERT_NE(save, nullptr);
    for (uint32_t i = 0; i < MT_FLASH_SIZE; i++)
        save[256 + i] = (uint8_t)(i * 13 + 1);
    retro_run();  // the front-end's save data goes in at the first field
    EXPECT_EQ(m68k_read_memory_16(0x900002), (uint32_t)((uint8_t)(2 * 13 + 1) << 8 | (uint8_t)(3 * 13 + 1)));
    // $91FFFF is the last flash byte, $1FFFF into the array, so the whole buffer came in at the
    // first field.
    EXPECT_EQ(m68k_read_memory_8(0x91FFFF), (uint8_t)(0x1FFFF * 13 + 1));

    // A programmed byte reaches the save buffer.
    m68k_write_memory_8(0x815554, 0xAA);
    m68k_write_memory_8(0x80AAA8, 0x55);
    m68k_write_memory_8(0x815554, 0xA0);
    // Programs byte 5 only; byte 6 must keep its loaded value.
    m68k_write_memory_8(0x900005, 0x5C);
    save = (uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    EXPECT_EQ(save[256 + 5], 0x5C);
    EXPECT_EQ(save[256 + 6], (uint8_t)(6 * 13 + 1));
}

}  // namespace
