// The CD controller's data paths: the FIFO, the I2S sample stream, the
// sub-channel Q frames, the serial EEPROM and the direct head operations.
#include "tests/core/cd/cdrom_fixture.h"

#include "machine/event.h"
#include "machine/jerry.h"

namespace {

using cdtest::CdromTest;

// Reference CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection.
uint16_t Crc16Xmodem(const uint8_t *p, size_t len)
{
    // Each byte is fed in most significant bit first. The register shifts left one place, and when
    // the incoming bit differs from the bit that left the top, the polynomial is XORed in. The
    // mask keeps the uint32_t register at 16 bits, so the final cast drops nothing.
    uint32_t crc = 0;
    for (size_t i = 0; i < len; i++) {
        for (int bit = 7; bit >= 0; bit--) {
            uint32_t in = (p[i] >> bit) & 1, top = (crc >> 15) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (in ^ top)
                crc ^= 0x1021;
        }
    }
    return (uint16_t)crc;
}

TEST_F(CdromTest, FifoStartsAtTheSecondWordAndDrainsAfterSixteen)
{
    SeekAndPlay(cdtest::kTrack3);
    // Bit 0x0200 of $DFFF02 shows that FIFO data is waiting. A finished seek with the FIFO bit set
    // in $DFFF12 raises it.
    ASSERT_TRUE(CDROMReadWord(0xDFFF02, 0) & 0x0200);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_TRUE(CDROMReadWord(0xDFFF02, 0) & 0x0200) << "word " << i;
        // The sixteen words come from sector bytes 2, 4, … 32, each read through $DFFF24.
        EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), SectorWord(cdtest::kTrack3, 2 + 2 * i)) << "word " << i;
    }
    // After sixteen reads the ready bit clears, and the drain is counted once.
    EXPECT_FALSE(CDROMReadWord(0xDFFF02, 0) & 0x0200) << "drained";
    EXPECT_EQ(cdFifoDrainCount, 1u);
    // One tick is too early for the refill.
    Tick();
    EXPECT_FALSE(fifoDataReady);
    Tick();  // 285 hundredths: two ticks at double speed
    EXPECT_TRUE(CDROMReadWord(0xDFFF02, 0) & 0x0200);
    // The seventeenth word is read through $DFFF26 and is sector byte 34, so the refill continues
    // where the drain stopped.
    EXPECT_EQ(CDROMReadWord(0xDFFF26, 0), SectorWord(cdtest::kTrack3, 34));
    // All seventeen reads are counted, over both addresses.
    EXPECT_EQ(diag_fifoReads, 17u);
}

TEST_F(CdromTest, FifoStreamRunsOnThroughTheFollowingSectors)
{
    SeekAndPlay(cdtest::kTrack2);
    std::vector<uint16_t> want;
    // Three whole sectors of expected words; after the first is dropped, the stream must run on
    // with nothing lost at the sector joins.
    for (uint32_t lba = cdtest::kTrack2; lba < cdtest::kTrack2 + 3; lba++)
        for (uint32_t b = 0; b < disc_fixture::kSector; b += 2)
            want.push_back(SectorWord(lba, b));
    want.erase(want.begin());  // the seek starts at the second word

    std::vector<uint16_t> got;
    // Reads only while data is ready and ticks otherwise. The 100000 guard ends the loop if the
    // FIFO stalls.
    for (int guard = 0; got.size() < want.size() && guard < 100000; guard++) {
        if (fifoDataReady)
            got.push_back(CDROMReadWord(0xDFFF24, 0));
        else
            Tick();
    }
    EXPECT_EQ(got, want);
    // After the last word of kTrack2 + 2, block points at that third sector.
    EXPECT_EQ(block, cdtest::kTrack2 + 2);
}

TEST_F(CdromTest, FifoOutsideItsReadyWindowOnlyFlowsWhilePlaying)
{
    SeekAndPlay(cdtest::kTrack2);
    // Drains the sixteen words of the first refill.
    for (int i = 0; i < 16; i++)
        CDROMReadWord(0xDFFF24, 0);
    ASSERT_FALSE(fifoDataReady);
    // While playing, a read outside the ready window still returns the next word (byte 34), but
    // fifoReadCount stays at 16.
    EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), SectorWord(cdtest::kTrack2, 34)) << "taken without counting";
    EXPECT_EQ(fifoReadCount, 16u);
    Command(0x0400);  // pause
    // Once paused, the same read gives 0.
    EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), 0);
}

TEST_F(CdromTest, AudioSamplesReachJerryAtTheTrackValues)
{
    GotoLba(0);
    // The SSI side reports ready even while the seek is still running.
    EXPECT_EQ(ButchIsReadyToSend(), 1);
    // Non-zero values, so that the zeros written during the seek can be seen.
    lrxd = rrxd = 0x5555;
    SetSSIWordsXmittedFromButch();
    EXPECT_EQ(lrxd, 0) << "silence while seeking";
    EXPECT_EQ(rrxd, 0);
    Tick(seekDelay);
    ASSERT_TRUE(cdPlaying);

    uint32_t wrong = 0;
    // A 2352-byte sector holds 588 stereo samples of 4 bytes, so 3 × 588 + 100 = 1864 samples end
    // 100 samples into the fourth sector.
    const uint32_t samples = 3 * 588 + 100;  // across three sector boundaries
    for (uint32_t n = 0; n < samples; n++) {
        SetSSIWordsXmittedFromButch();
        // The right channel must carry the negated tone, as ToneTrack wrote it.
        wrong += lrxd != (uint16_t)cdtest::ToneSample(n) || rrxd != (uint16_t)-cdtest::ToneSample(n);
    }
    EXPECT_EQ(wrong, 0u);
    // ssiBlock runs one ahead of the sector being streamed.
    EXPECT_EQ(ssiBlock, 4u) << "sectors 0 to 2 streamed, 3 under way";
}

TEST_F(CdromTest, JerrysI2sClockPullsTheSamples)
{
    smode = 0;  // the clock comes from the CD unit
    GotoLba(0);
    Tick(seekDelay);
    uint32_t wrong = 0;
    for (uint32_t n = 0; n < 600; n++) {
        // The callback is called by hand and its queued event removed, so each iteration steps the
        // stream by exactly one sample.
        JERRYI2SCallback();
        RemoveCallback(JERRYI2SCallback);
        wrong += lrxd != (uint16_t)cdtest::ToneSample(n) || rrxd != (uint16_t)-cdtest::ToneSample(n);
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(CdromTest, SsiWordReadsTakeOnlyTheDataAddresses)
{
    GotoLba(0);
    // $F1A148 is not a data address: it reads 0 and leaves ssiBufPtr at 0.
    EXPECT_EQ(GetWordFromButchSSI(0xF1A148), 0);
    EXPECT_EQ(ssiBufPtr, 0u);
    // The three data reads give the right channel of sample 0, then the left and right channels of
    // sample 1.
    EXPECT_EQ(GetWordFromButchSSI(0xF1A14A), (uint16_t)-cdtest::ToneSample(0));
    EXPECT_EQ(GetWordFromButchSSI(0xF1A14E), (uint16_t)cdtest::ToneSample(1));
    EXPECT_EQ(GetWordFromButchSSI(0xF1A14A), (uint16_t)-cdtest::ToneSample(1));
}

TEST(CdromQCrc, ReferenceMatchesTheStandardCheckValue)
{
    const char *check = "123456789";
    // 0x31C3 is the published check value of CRC-16/XMODEM over "123456789".
    EXPECT_EQ(Crc16Xmodem((const uint8_t *)check, 9), 0x31C3);
}

TEST_F(CdromTest, SubQShowsTwelveBytesOverOneSector)
{
    struct Case { uint32_t lba; uint8_t control, track, rel[3], abs[3]; };
    // The times are BCD. For example, LBA 80 is 1 s 5 f into track 1, giving 00:01:05, and 80 +
    // 150 = 230 frames absolute, giving 00:03:05.
    const Case cases[] = {
        {10, 0x01, 0x01, {0x00, 0x00, 0x10}, {0x00, 0x02, 0x10}},
        {80, 0x01, 0x01, {0x00, 0x01, 0x05}, {0x00, 0x03, 0x05}},
        // Session-2 audio counts as data; 11655 = 02:35:30.
        {cdtest::kTrack2 + 5, 0x41, 0x02, {0x00, 0x00, 0x05}, {0x02, 0x35, 0x30}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "LBA " << c.lba);
        CDROMReset();
        // Writing 1 to $DFFF16 arms the sub-Q frames; writing 0 disarms them, as the next test
        // shows.
        CDROMWriteWord(0xDFFF16, 1, 0);
        // The word stored at $DFFF1A is what reads return whenever no frame is shown.
        CDROMWriteWord(0xDFFF1A, 0xBEEF, 0);
        GotoLba(c.lba);
        Tick(seekDelay);
        EXPECT_EQ(CDROMReadWord(0xDFFF1A, 0), 0xBEEF) << "no frame before the first sample";

        // Frame layout: control, track, index 1, relative minutes:seconds:frames, a zero, absolute
        // minutes:seconds:frames, then two CRC bytes.
        uint8_t want[12] = {c.control, c.track, 0x01, c.rel[0], c.rel[1], c.rel[2], 0,
                            c.abs[0], c.abs[1], c.abs[2], 0, 0};
        // The CRC covers the first ten bytes, is inverted, and is stored high byte first.
        uint16_t crc = (uint16_t)~Crc16Xmodem(want, 10);
        want[10] = (uint8_t)(crc >> 8);
        want[11] = (uint8_t)crc;

        SetSSIWordsXmittedFromButch();
        for (uint32_t k = 0; k < 12; k++) {
            // Each read puts the frame byte in the high half, 0x10 in the low half, and the byte
            // index k in the low nibble.
            EXPECT_EQ(CDROMReadWord(0xDFFF1A, 0), (want[k] << 8) | 0x10 | k) << "byte " << k;
            // 49 more samples per byte: 12 × 49 = 588, one sector's samples for the whole frame.
            for (int s = 0; s < 49; s++)
                SetSSIWordsXmittedFromButch();
        }
        // Once paused, the frames stop and the stored word shows again.
        Command(0x0400);  // paused: the stored word again
        EXPECT_EQ(CDROMReadWord(0xDFFF1A, 0), 0xBEEF);
    }
}

TEST_F(CdromTest, DisarmingSubQStopsTheFrames)
{
    CDROMWriteWord(0xDFFF16, 1, 0);
    GotoLba(10);
    Tick(seekDelay);
    SetSSIWordsXmittedFromButch();
    // The first sample after the seek makes a frame valid.
    EXPECT_TRUE(subQValid);
    CDROMWriteWord(0xDFFF16, 0, 0);
    EXPECT_FALSE(subQArmed);
    // Once disarmed, $DFFF1A reads 0.
    EXPECT_EQ(CDROMReadWord(0xDFFF1A, 0), 0);
}

// One EEPROM clock: three writes of $DFFF2E, the middle one carrying the lines.
void EepromClock(uint16_t lines)
{
    CDROMWriteWord(0xDFFF2E, 0, 0);
    CDROMWriteWord(0xDFFF2E, lines, 0);
    CDROMWriteWord(0xDFFF2E, 0, 0);
}

// Start, then the start bit, two opcode bits and six address bits on bit 2.
void EepromCommand(uint32_t opcode, uint32_t address)
{
    EepromClock(1);
    // The start bit sits at bit 8, the opcode at bits 7–6 and the address at bits 5–0. For
    // example, a read (2) of address 3 gives 0x100 | 0x80 | 3 = 0x183.
    uint32_t bits = (1u << 8) | (opcode << 6) | address;
    for (int b = 8; b >= 0; b--)
        EepromClock((bits >> b) & 1 ? 4 : 0);
}

int32_t EepromRead(uint32_t address)
{
    EepromCommand(2, address);
    EepromClock(0);
    // After the dummy clock the register must read 0.
    if (CDROMReadWord(0xDFFF2E, 0) != 0)
        return -1;  // the dummy bit must be 0
    uint32_t v = 0;
    for (int i = 0; i < 16; i++) {
        EepromClock(0);
        // Each data bit arrives on bit 3, most significant first.
        v = (v << 1) | ((CDROMReadWord(0xDFFF2E, 0) >> 3) & 1);
    }
    // v fits in 16 bits, so no word can collide with the -1 failure value.
    return (int32_t)v;
}

TEST_F(CdromTest, EepromReadsItsFactoryWordsMostSignificantBitFirst)
{
    struct Case { uint32_t address; int32_t word; };
    // Addresses 0 to 6, and 63, the highest that six address bits can reach.
    const Case cases[] = {{0, 0x0024}, {1, 0x0004}, {2, 0x0071}, {3, 0xFF67}, {4, 0x892F}, {5, 0x8000}, {6, 0xFFFF},
                          {63, 0xFFFF}};
    for (const Case &c : cases)
        EXPECT_EQ(EepromRead(c.address), c.word) << "address " << c.address;
}

TEST_F(CdromTest, EepromEraseSetsAllOnesAndWritesAreIgnored)
{
    // Opcode 3 at address 0 erases that word.
    EepromCommand(3, 0);
    EXPECT_EQ(cdrom_eeprom_ram[0], 0xFFFF);
    EXPECT_EQ(EepromRead(0), 0xFFFF);

    EepromCommand(1, 1);  // write: the data clocked in is not stored
    // Clocks ones on the data line after the write command.
    for (int i = 0; i < 17; i++)
        EepromClock(4);
    // Address 1 keeps its factory word 0x0004.
    EXPECT_EQ(EepromRead(1), 0x0004);

    CDROMReset();
    EXPECT_EQ(cdrom_eeprom_ram[0], 0x0024) << "reset restores the factory words";
}

TEST_F(CdromTest, HeadParkingLoadsTheSectorWithoutPlaying)
{
    // Both flags are set first, so that parking can be seen to clear them.
    cdPlaying = true;
    fifoDataReady = true;
    CDROMSetHeadPosition(cdtest::kTrack3);
    // 11560 is kTrack3.
    EXPECT_TRUE(content_test::Logged(1, "[CD] Head parked at LBA 11560 (post-boot-stub position)\n"));
    EXPECT_EQ(block, cdtest::kTrack3);
    // As in streaming, ssiBlock is one past the parked sector.
    EXPECT_EQ(ssiBlock, cdtest::kTrack3 + 1);
    EXPECT_FALSE(cdPlaying);
    EXPECT_FALSE(fifoDataReady);
    EXPECT_TRUE(CDROMHasData());
    EXPECT_EQ(CDROMReadFifoByte(), 0) << "not playing";

    CDROMHLESetAudioPlaying(true);
    std::vector<uint8_t> s = Sector(cdtest::kTrack3);
    // Bytes come out in BIN order, starting at sector byte 2.
    EXPECT_EQ(CDROMReadFifoByte(), s[2]);
    EXPECT_EQ(CDROMReadFifoByte(), s[3]);

    // Starting a data read stops playback.
    CDROMHLEDataReadBegin();
    EXPECT_FALSE(cdPlaying);

    // The samples that follow are the tone's first ones, which lie at LBA 0.
    CDROMHLEStartAudio(0);
    EXPECT_TRUE(cdPlaying);
    for (uint32_t n = 0; n < 3; n++) {
        SetSSIWordsXmittedFromButch();
        EXPECT_EQ(lrxd, (uint16_t)cdtest::ToneSample(n));
    }
}

TEST_F(CdromTest, BiosOverrideAndSeekDistance)
{
    EXPECT_FALSE(CDROMIsBiosOverride());
    // Writing 0x04 to byte $DFFF01 sets the override.
    CDROMWriteByte(0xDFFF01, 0x04, 0);
    EXPECT_TRUE(CDROMIsBiosOverride());
    // Both spans come to 100 ticks, while a 7200-sector goto in
    // SeekTakesDistanceOver72PlusAHundredTicks takes 200.
    EXPECT_EQ(CDROMSeekDistanceTicks(0, 7200), 100u);
    EXPECT_EQ(CDROMSeekDistanceTicks(7271, 0), 100u);
}

}  // namespace
