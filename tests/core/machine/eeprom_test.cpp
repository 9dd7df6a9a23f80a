// The serial EEPROM: its command set bit by bit, the write protection, the
// busy answer, the change callback, the state block, and the save RAM the
// front-end keeps across loads.
#include "machine/eeprom.h"

#include "cd/cdrom.h"
#include "tests/support/content_helpers.h"
#include "machine/jaguar.h"
#include "machine/jerry.h"
#include "libretro/libretro_core.h"
#include "tests/support/libretro_fixture.h"

#include <gtest/gtest.h>

#include <string.h>

#include <vector>

namespace {

uint32_t changes = 0;
void CountChange(void) { changes++; }

class EepromTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EepromDone();
        EepromInit();
        EepromReset();
        changes = 0;
        eeprom_dirty_cb = CountChange;
    }
    void TearDown() override
    {
        eeprom_dirty_cb = nullptr;
        EepromDone();
    }

    // Reading the word at 0xF15000 acts as the chip select; the tests below show that it turns
    // writes back on after a reset or an EWDS.
    static void ChipSelect() { EepromReadWord(0xF15000); }
    // Each call is one clock on 0xF14801, with b as the data-in bit; Bits only ever passes 0 or 1.
    static void Bit(uint32_t b) { EepromWriteByte(0xF14801, (uint8_t)b); }
    static void Bits(uint32_t value, int count)
    {
        // Sends the bits most significant first, so Bits(0x6, 3) clocks 1, 1, 0.
        for (int i = count - 1; i >= 0; i--)
            Bit((value >> i) & 1);
    }
    // The data-out bit at 0xF14001: the tests expect 1 when idle, 0 for the dummy bit of a READ,
    // and one 0 as the busy answer after a write or erase.
    static uint8_t Out() { return EepromReadByte(0xF14001); }
    // Start bit, two opcode bits, six address bits.
    static void Command(uint32_t op, uint32_t address)
    {
        // With opcode 0 the top address bits pick the command, as the tests use them: 0x00 EWDS,
        // 0x10 WRAL, 0x20 ERAL, 0x30 EWEN.
        Bit(1);
        Bits(op, 2);
        Bits(address, 6);
    }
    static void Write(uint32_t address, uint16_t value)
    {
        // Nine command bits and then sixteen data bits, so one Write is 25 clocks.
        Command(1, address);
        Bits(value, 16);
    }
};

TEST_F(EepromTest, ReadShiftsADummyZeroThenTheWordMsbFirst)
{
    // Bits 1, 1, 0 are the start bit and READ opcode 10; 000101 selects word 5. After the ninth
    // bit the output is a dummy 0, and each clock then moves one bit of 0xA5C3 out, from bit 15
    // down: 1, 0, 1, 0, 0, 1, 0, 1 and so on.
    eeprom_ram[5] = 0xA5C3;
    ChipSelect();
    Bits(0x6, 3);        // 1, 1, 0
    Bits(0x05, 6);       // 000101
    EXPECT_EQ(Out(), 0) << "dummy bit";
    for (int bit = 15; bit >= 0; bit--) {
        Bit(0);  // one clock
        EXPECT_EQ(Out(), (0xA5C3 >> bit) & 1) << bit;
    }
    // The clock after the last data bit returns the chip to state 1, where the output idles high.
    Bit(0);  // 17th clock ends the command
    EXPECT_EQ(jerry_ee_state, 1);
    EXPECT_EQ(Out(), 1) << "idle";
}

TEST_F(EepromTest, ReadsOfTheDataInAddressAlsoClock)
{
    eeprom_ram[62] = 0x8001;
    ChipSelect();
    Command(2, 62);
    EXPECT_EQ(Out(), 0);
    uint16_t word = 0;
    for (int i = 0; i < 16; i++) {
        // Alternating word reads of 0xF14800 and byte reads of 0xF14801 both return 0 and still
        // clock the shifter, so sixteen reads collect 0x8001.
        EXPECT_EQ(i % 2 ? EepromReadByte(0xF14801) : EepromReadWord(0xF14800), 0);
        word = (uint16_t)((word << 1) | Out());
    }
    EXPECT_EQ(word, 0x8001);
    // Through JERRY: data out is bit 0 of JOYSTICK.
    EXPECT_EQ(JERRYReadWord(0xF14000, 0) & 1, 1) << "bit 0 of the word";
}

// The debugger (requester 9) reads the lines without effect: no clock, no
// chip select, and a busy chip stays busy.
TEST_F(EepromTest, DebuggerReadsNeitherClockSelectNorEndTheBusyAnswer)
{
    eeprom_ram[7] = 0x8000;
    ChipSelect();
    Command(2, 7);
    // Captured so it can be shown that the debugger's reads leave the shifter's state and bit
    // count as they were.
    const uint16_t state = jerry_ee_state, count = jerry_ee_data_cnt;
    for (uint32_t a : {0xF14800u, 0xF15000u})
        EXPECT_EQ(JERRYReadWord(a, WHO_DEBUGGER), 0) << std::hex << a;
    for (uint32_t a : {0xF14801u, 0xF15001u})
        EXPECT_EQ(JERRYReadByte(a, WHO_DEBUGGER), 0) << std::hex << a;
    // The debugger still sees the current output line, which here is the dummy 0 of the READ.
    EXPECT_EQ(JERRYReadWord(0xF14000, WHO_DEBUGGER) & 1, 0) << "the dummy bit";
    EXPECT_EQ(jerry_ee_state, state);
    EXPECT_EQ(jerry_ee_data_cnt, count);
    // One real clock moves out bit 15 of 0x8000, so the read went on from exactly where it was.
    Bit(0);
    EXPECT_EQ(Out(), 1) << "the word's first bit: the read went on undisturbed";

    ChipSelect();
    Write(3, 0x1234);
    // A write leaves one busy 0 for the game to read; debugger reads must not use it up, so three
    // of them still leave the game's next read at 0.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(JERRYReadWord(0xF14000, WHO_DEBUGGER) & 1, 0);
    EXPECT_EQ(Out(), 0) << "still busy for the game";
    EXPECT_EQ(Out(), 1);
}

TEST_F(EepromTest, WritesNeedAChipSelectAfterReset)
{
    // Without a chip select since the reset, the write is dropped and the change callback is never
    // called.
    Write(3, 0x1234);
    EXPECT_EQ(eeprom_ram[3], 0xFFFF) << "writes are disabled after a JERRY reset";
    EXPECT_EQ(changes, 0u);

    ChipSelect();
    Write(3, 0x1234);
    EXPECT_EQ(eeprom_ram[3], 0x1234) << "no EWEN needed after a chip select";
    EXPECT_EQ(changes, 1u);
    EXPECT_EQ(Out(), 0) << "busy once";
    EXPECT_EQ(Out(), 1);
}

TEST_F(EepromTest, EwdsHoldsUntilTheNextChipSelect)
{
    ChipSelect();
    Command(0, 0x00);  // EWDS
    // After EWDS the write is ignored until an EWEN (0x30) or, as the second half shows, the next
    // chip select.
    Write(9, 0x5555);
    EXPECT_EQ(eeprom_ram[9], 0xFFFF);
    Command(0, 0x30);  // EWEN
    Write(9, 0x5555);
    EXPECT_EQ(eeprom_ram[9], 0x5555);

    Command(0, 0x00);  // EWDS, then a chip select enables again
    ChipSelect();
    Write(10, 0x7777);
    EXPECT_EQ(eeprom_ram[10], 0x7777);
}

TEST_F(EepromTest, WriteAllFillsTheSaveBuffer)
{
    // Here the dirty callback is the packer itself. WRAL writes 0x1234 to all 64 words, and each
    // word is packed high byte first into the 128-byte buffer.
    eeprom_dirty_cb = eeprom_pack_save_buf;
    // Zeroing first shows that the bytes come from the pack, not from an earlier fill.
    memset(eeprom_save_buf, 0, 128);
    ChipSelect();
    Command(0, 0x10);  // WRAL
    Bits(0x1234, 16);
    for (int i = 0; i < 128; i += 2) {
        EXPECT_EQ(eeprom_save_buf[i], 0x12) << i;
        EXPECT_EQ(eeprom_save_buf[i + 1], 0x34) << i;
    }
}

TEST_F(EepromTest, ErasesTellTheChangeCallback)
{
    ChipSelect();
    Write(4, 0);
    Write(5, 0);
    // Counting starts again after the two writes, so only the erases are counted below.
    changes = 0;
    Command(3, 4);  // ERASE
    // ERASE of word 4 sets it to 0xFFFF, leaves word 5 alone and reports one change; ERAL then
    // erases word 5 too, with one more change.
    EXPECT_EQ(eeprom_ram[4], 0xFFFF);
    EXPECT_EQ(eeprom_ram[5], 0);
    EXPECT_EQ(changes, 1u);
    EXPECT_EQ(Out(), 0) << "busy once";
    Command(0, 0x20);  // ERAL
    EXPECT_EQ(eeprom_ram[5], 0xFFFF);
    EXPECT_EQ(changes, 2u);
}

TEST_F(EepromTest, StateBlockRoundTripsAndMasksTheAddress)
{
    ChipSelect();
    Write(7, 0xBEEF);
    // A start bit, the READ opcode and three of the six address bits (001) stop the chip
    // mid-command.
    Bit(1);
    Bits(2, 2);  // READ opcode, then 3 of 6 address bits
    Bits(1, 3);
    uint8_t block[EEPROM_STATE_SIZE];
    // 146 bytes: the header fields checked below, then from offset 18 the 64 words as 16-bit
    // little-endian values, 18 + 2 * 7 = 32 for word 7.
    ASSERT_EQ(EepromStateSave(block), 146u);
    EXPECT_EQ(GetLE16(block + 0), 9) << "shifting the address";
    EXPECT_EQ(GetLE16(block + 8), 3) << "three address bits to come";
    EXPECT_EQ(GetLE16(block + 18 + 2 * 7), 0xBEEF);

    // Resetting and clearing word 7 show that the load restores both the half-shifted command and
    // the RAM.
    EepromReset();
    eeprom_ram[7] = 0;
    changes = 0;
    ASSERT_EQ(EepromStateLoad(block), 146u);
    EXPECT_EQ(changes, 0u) << "a load is no change";
    // Adding 111 to 001 gives 001111 = 15. Word 15 is set only after the address is complete, and
    // the test still expects its top bit on the next clock.
    Bits(7, 3);  // address 001 111 = 15... completes the READ of word 15
    eeprom_ram[15] = 0x8000;
    EXPECT_EQ(Out(), 0);
    Bit(0);
    EXPECT_EQ(Out(), 1);
    EXPECT_EQ(eeprom_ram[7], 0xBEEF);

    // Hostile counters and address stay inside the array and the word.
    PutLE16(block + 0, 19);
    PutLE16(block + 6, 0xFFFF);
    PutLE16(block + 12, 999);
    // The fields at offsets 0, 6 and 12 are given values out of range; after the load the address
    // reads 63 and the output is the dummy 0.
    ASSERT_EQ(EepromStateLoad(block), 146u);
    EXPECT_EQ(jerry_ee_address_data, 63);
    EXPECT_EQ(Out(), 0) << "a count beyond the word reads as the dummy bit";
    PutLE16(block + 0, 0xFFFF);
    EepromStateLoad(block);
    // With the state field at 0xFFFF the chip behaves as if idle: a start bit moves it to state 2.
    Bit(1);
    EXPECT_EQ(jerry_ee_state, 2) << "an unknown state takes a start bit";
}

class SaveRamTest : public libretrotest::LibretroTest
{
protected:
    bool LoadCart()
    {
        // The image is kept as a member so the data pointer in info stays valid while the game is
        // loaded.
        cart = content_test::CartImage();
        info = {"/games/cart.j64", cart.data(), cart.size(), nullptr};
        return retro_load_game(&info);
    }
    // The word as a game reads it over the serial lines.
    static uint16_t SerialRead(uint32_t address)
    {
        EepromReadWord(0xF15000);
        // Nine command bits, the start bit at bit 8, READ (2) in bits 7 to 6 and the address
        // below, so word 7 gives 0x187. Each data bit is read after its clock, which skips the
        // dummy 0.
        const uint32_t cmd = (1u << 8) | (2u << 6) | address;
        for (int i = 8; i >= 0; i--)
            EepromWriteByte(0xF14801, (uint8_t)((cmd >> i) & 1));
        uint16_t w = 0;
        for (int i = 0; i < 16; i++) {
            EepromWriteByte(0xF14801, 0);
            w = (uint16_t)((w << 1) | EepromReadByte(0xF14001));
        }
        return w;
    }
    std::vector<uint8_t> cart;
    retro_game_info info = {};
};

TEST_F(SaveRamTest, FirstRunWithoutASaveFileReadsErased)
{
    Start();
    ASSERT_TRUE(LoadCart());
    // 128 bytes hold the 64 16-bit words.
    ASSERT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 128u);
    const uint8_t *buf = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(buf[i], 0xFF) << i;
    retro_run();  // the first field unpacks the untouched buffer
    EXPECT_EQ(SerialRead(0), 0xFFFF);
    EXPECT_EQ(SerialRead(63), 0xFFFF);
}

TEST_F(SaveRamTest, SaveRamRoundTripsAcrossLoads)
{
    Start();
    ASSERT_TRUE(LoadCart());
    retro_run();
    // Setting words directly and packing them shows the layout: word 7 lands at bytes 14 and 15,
    // high byte first.
    eeprom_ram[7] = 0xBEEF;
    eeprom_ram[63] = 0x0102;
    eeprom_pack_save_buf();
    const uint8_t *buf = (const uint8_t *)retro_get_memory_data(RETRO_MEMORY_SAVE_RAM);
    const std::vector<uint8_t> file(buf, buf + 128);
    EXPECT_EQ(file[14], 0xBE);
    EXPECT_EQ(file[15], 0xEF);
    retro_unload_game();

    ASSERT_TRUE(LoadCart());
    // The saved bytes are copied in after the load and before the first run, and that run unpacks
    // them into the chip.
    memcpy(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM), file.data(), file.size());
    retro_run();
    EXPECT_EQ(SerialRead(7), 0xBEEF);
    EXPECT_EQ(SerialRead(63), 0x0102);
    // A word that was never written still reads erased after the round trip.
    EXPECT_EQ(SerialRead(6), 0xFFFF);
}

}  // namespace
