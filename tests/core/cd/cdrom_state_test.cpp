// The CD controller's save-state blocks: the round trip, the older versions,
// clamping of restored values and the "CDX1" extension block.
#include "tests/core/cd/cdrom_fixture.h"

#include "common/byteorder.h"

#include <algorithm>

namespace {

using cdtest::CdromTest;

// Block offsets of a few fields, from the block's layout.
constexpr uint32_t kHaveDisc = 260, kBufPtr = 2725, kTrackNum = 2729, kMinTrack = 2730, kMaxTrack = 2731,
                   kEepState = 2732, kEeprom = 2748, kPlaying = 2879, kSsiPtr = 5341, kQueueHead = 5357,
                   kQueueTail = 5361, kQueueCount = 5365, kSpeed = 5373, kLastMulti = 5377;

// Adds three helpers to the shared CD fixture: Busy leaves the controller mid-operation, Script
// records what the console would see, and Save writes one state block and checks that nothing
// lands past it.
class CdStateTest : public CdromTest
{
protected:
    // A controller in the middle of things: single speed, playing from
    // track 2 with part of a FIFO burst read, a TOC answer under way, sub-Q
    // armed and the refill carry non-zero.
    void Busy()
    {
        Command(0x1501);
        NextResponse();
        // Busy writes 1 to $DFFF16. OlderVersionsRestoreWhatTheyHold later expects sub-Q to be
        // re-armed from this restored register value.
        CDROMWriteWord(0xDFFF16, 1, 0);
        SeekAndPlay(cdtest::kTrack2);
        // Reads 21 FIFO words, waiting up to 1000 ticks for each one. If the ASSERT fails it
        // returns from Busy only, so the calling test carries on from whatever state was reached.
        for (int i = 0; i < 16 + 5; i++) {
            for (int ticks = 0; !fifoDataReady; ticks++) {
                ASSERT_LT(ticks, 1000) << "the FIFO never filled for word " << i;
                Tick();
            }
            CDROMReadWord(0xDFFF24, 0);
        }
        // Only the first response word is taken, so the rest of the multi-word answer is still
        // pending when the block is saved. That first word is the 0x2001 the offset test expects
        // at kLastMulti.
        Command(0x0300);
        NextResponse();
        Tick(2);
        // A hundred sample steps leave the SSI side with data sent, which the machine-end test
        // relies on when it asserts that the sample buffer is not blank.
        for (int i = 0; i < 100; i++)
            SetSSIWordsXmittedFromButch();
    }

    // What the console sees over the next ticks: responses, FIFO words and
    // samples.
    static std::vector<uint32_t> Script()
    {
        // Reading the registers also drives the controller. Two runs of Script from equal states
        // must therefore give identical vectors, and that is how the round trip proves the
        // restored drive behaves like the saved one.
        std::vector<uint32_t> seen;
        for (int t = 0; t < 200; t++) {
            Tick();
            // The $DFFF04 read follows every response read, so the saved run and the restored run
            // touch the controller in exactly the same order.
            if (dsaResponseReady) {
                seen.push_back(CDROMReadWord(0xDFFF0A, 0));
                CDROMReadWord(0xDFFF04, 0);
            }
            if (fifoDataReady)
                seen.push_back(CDROMReadWord(0xDFFF24, 0));
            // Every tick also records lrxd after one sample step, plus the $DFFF02 value.
            // Differences in the sample path or the interrupt state therefore show up even on
            // ticks with no response or FIFO word.
            SetSSIWordsXmittedFromButch();
            seen.push_back(lrxd);
            seen.push_back(CDROMReadWord(0xDFFF02, 0));
        }
        return seen;
    }

    std::vector<uint8_t> Save()
    {
        // The buffer is 16 bytes larger than the block and filled with 0xEE. A save that overruns
        // CDROM_STATE_SIZE changes the first guard byte, which is the only one checked.
        std::vector<uint8_t> b(CDROM_STATE_SIZE + 16, 0xEE);
        EXPECT_EQ(CDROMStateSave(b.data()), (uint32_t)CDROM_STATE_SIZE);
        EXPECT_EQ(b[CDROM_STATE_SIZE], 0xEE) << "nothing written past the block";
        // Trimming the guard bytes lets two saves be compared with a plain vector equality.
        b.resize(CDROM_STATE_SIZE);
        return b;
    }
};

// The script is recorded after the save. It is then replayed against the restored state and must
// match word for word.
TEST_F(CdStateTest, BlockRoundTripsAndTheDriveCarriesOn)
{
    Busy();
    std::vector<uint8_t> block = Save();
    uint8_t ext[CDROM_STATE_EXT_SIZE];
    ASSERT_EQ(CDROMStateExtSave(ext), 9u);
    const std::vector<uint32_t> want = Script();

    // Both parts are reset before loading, so any field the load fails to restore shows up as a
    // reset value instead of a leftover from the live run.
    CDROMReset();
    CDROMStateExtReset();
    // At version 17 the load consumes 5379 bytes, which is kLastMulti plus its two bytes.
    ASSERT_EQ(CDROMStateLoad(block.data(), 17), 5379u);
    ASSERT_EQ(CDROMStateExtLoad(ext), 9u);
    // Saving again right after the load must reproduce the block byte for byte. This catches
    // fields that are restored into the wrong variable.
    EXPECT_EQ(Save(), block);
    EXPECT_EQ(Script(), want);
}

// Multi-byte fields are stored little-endian, but the register bytes at 0x16 and 0x17 hold the 1
// that Busy wrote to $DFFF16 as 00 01.
TEST_F(CdStateTest, FieldsSitAtTheirOffsetsLittleEndian)
{
    Busy();
    std::vector<uint8_t> b = Save();
    EXPECT_EQ(b[kHaveDisc], 1);
    EXPECT_EQ(b[kPlaying], 1);
    EXPECT_EQ(GetLE32(&b[kSpeed]), 1u);
    EXPECT_EQ(GetLE16(&b[kEeprom]), 0x0024);
    // kEeprom + 8 is byte offset 8, which is 16-bit word index 4. This is the cdrom_eeprom_ram[4]
    // value that the older-versions test checks against 0x892F.
    EXPECT_EQ(GetLE16(&b[kEeprom + 8]), 0x892F);
    EXPECT_EQ(GetLE16(&b[kLastMulti]), 0x2001) << "the TOC's first word";
    // The saved buffer pointer must equal the live cdBufPtr, so the field is written from the
    // current state rather than from a default.
    EXPECT_EQ(GetLE32(&b[kBufPtr]), cdBufPtr);
    EXPECT_EQ(b[0x16], 0x00);
    EXPECT_EQ(b[0x17], 0x01) << "registers high byte first";
}

// One block is loaded under each version number. The bytes consumed grow with the version: 5373
// equals kSpeed (speed not yet stored), 5377 equals kLastMulti and 5379 includes it. Versions 1
// and 3 consume 8004 bytes but restore no play state.
TEST_F(CdStateTest, OlderVersionsRestoreWhatTheyHold)
{
    // When idle is true, the version restores no play state: cdBufPtr stays at 2352, sub-Q stays
    // unarmed and the EEPROM keeps its poisoned word. The speed and lastMulti columns give what
    // the load leaves for fields a version lacks: 2 and 0.
    struct Case { uint32_t version, used; bool idle; uint32_t speed; uint16_t lastMulti; };
    const Case cases[] = {
        {1, 8004, true, 2, 0},   {3, 8004, true, 2, 0},    {4, 5373, false, 2, 0},
        {5, 5377, false, 1, 0},  {14, 5377, false, 1, 0},  {15, 5379, false, 1, 0x2001},
        {17, 5379, false, 1, 0x2001},
    };
    Busy();
    const std::vector<uint8_t> b = Save();
    // The pointer is taken before the loop because every load overwrites cdBufPtr.
    const uint32_t savedPtr = cdBufPtr;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        CDROMReset();
        // Poisoning word 4 with 0x1111 separates versions that restore the EEPROM (0x892F) from
        // those that leave it untouched.
        cdrom_eeprom_ram[4] = 0x1111;
        EXPECT_EQ(CDROMStateLoad(b.data(), c.version), c.used);
        EXPECT_EQ(cdDriveSpeed, c.speed);
        EXPECT_EQ(dsaLastMultiWord, c.lastMulti);
        EXPECT_EQ(cdPlaying, !c.idle);
        EXPECT_EQ(cdBufPtr, c.idle ? 2352u : savedPtr);
        // For every version, the sample pointer ends up inside the 2352-byte range.
        EXPECT_EQ(ssiBufPtr <= 2352u, true);
        EXPECT_EQ(isMultiWordResponse, !c.idle);
        EXPECT_EQ(cdrom_eeprom_ram[4], c.idle ? 0x1111 : 0x892F) << "the first versions hold no EEPROM";
        EXPECT_EQ(block, cdtest::kTrack2) << "the head position is in every version";
        EXPECT_EQ(subQArmed, !c.idle) << "armed from the restored $DFFF16";
        EXPECT_EQ(subQSeq, 0u);
    }
}

// Versions 5, 14 and 17 all hold the speed field. A stored 0, 3 or 0xFFFFFFFF is replaced by 2 on
// load.
TEST_F(CdStateTest, SpeedOutsideOneAndTwoLoadsAsDoubleSpeed)
{
    for (uint32_t version : {5u, 14u, 17u}) {
        for (uint32_t speed : {0u, 3u, 0xFFFFFFFFu}) {
            // Each iteration saves afresh, so only the speed field differs from a valid block.
            std::vector<uint8_t> b = Save();
            PutLE32(&b[kSpeed], speed);
            CDROMStateLoad(b.data(), version);
            EXPECT_EQ(cdDriveSpeed, 2u) << "version " << version << " speed " << speed;
        }
    }
}

// Every out-of-range field is written into one block. Beyond the checked values, the test proves
// that the drive then runs 400 ticks without the queue count leaving its bound.
TEST_F(CdStateTest, CorruptValuesAreClampedBeforeUse)
{
    SeekAndPlay(cdtest::kTrack2);
    std::vector<uint8_t> b = Save();
    PutLE32(&b[kBufPtr], 0xFFFFFFFFu);
    PutLE32(&b[kSsiPtr], 0xFFFFFFF1u);
    PutLE32(&b[kQueueHead], 9);
    PutLE32(&b[kQueueTail], 200);
    PutLE32(&b[kQueueCount], 77);
    PutLE32(&b[kEepState], 7);
    b[kTrackNum] = 251;
    b[kMinTrack] = 240;
    b[kMaxTrack] = 250;
    // Despite the corrupt fields, the load still reports the full 5379 bytes.
    ASSERT_EQ(CDROMStateLoad(b.data(), 17), 5379u);

    // Both pointers above the buffer size load as 2352: 0xFFFFFFFF for the sector pointer and
    // 0xFFFFFFF1 for the sample pointer.
    EXPECT_EQ(cdBufPtr, 2352u);
    EXPECT_EQ(ssiBufPtr, 2352u);
    EXPECT_LE(dsaQueueHead, 3u);
    EXPECT_LE(dsaQueueTail, 3u);
    // A count of 77 loads as exactly 4, and head 9 and tail 200 are pulled into 0..3.
    EXPECT_EQ(dsaQueueCount, 4u);
    EXPECT_LE(currentState, 2u);
    // Track numbers 240, 250 and 251 are bounded by the open disc: the maximum becomes its last
    // track, 4, and the others stay at 5 or below.
    EXPECT_EQ(maxTrack, 4) << "the disc's last track";
    EXPECT_LE(minTrack, 5);
    EXPECT_LE(trackNum, 5);

    // The drive runs on from the clamped state.
    Command(0x1401);
    // Each tick reads the response, status and FIFO registers, sends a sample and writes the tick
    // count to $DFFF2E. This exercises the queue and the EEPROM state machine from the clamped
    // values.
    for (int t = 0; t < 400; t++) {
        Tick();
        CDROMReadWord(0xDFFF0A, 0);
        CDROMReadWord(0xDFFF04, 0);
        CDROMReadWord(0xDFFF24, 0);
        SetSSIWordsXmittedFromButch();
        CDROMWriteWord(0xDFFF2E, (uint16_t)t, 0);
    }
    EXPECT_LE(dsaQueueCount, 4u);
}

// The machine's end forgets the drive: a game loaded after it saves none of
// this disc's track walk, EEPROM serial state or sector buffers.
TEST_F(CdStateTest, AMachineEndedAndStartedAgainCarriesNothingOfTheLastDisc)
{
    // Busy plus the TOC command and 40 alternating $DFFF2E writes fill every area that the reset
    // is expected to clear.
    Busy();
    Command(0x1401);  // a long TOC under way
    Tick(2);
    for (int i = 0; i < 40; i++)
        CDROMWriteWord(0xDFFF2E, (uint16_t)(i & 1 ? 0xFFFF : 0), 0);  // EEPROM serial traffic
    const std::vector<uint8_t> busy = Save();
    const auto blank = [](const std::vector<uint8_t> &b, uint32_t at, uint32_t n) {
        return std::all_of(b.begin() + at, b.begin() + at + n, [](uint8_t v) { return v == 0; });
    };
    // Each sector buffer occupies the CD_BUF_SIZE bytes just before its pointer field, ending at
    // kBufPtr or kSsiPtr.
    const uint32_t cdBufAt = kBufPtr - CD_BUF_SIZE, ssiBufAt = kSsiPtr - CD_BUF_SIZE;
    // These preconditions make the blank checks after the restart meaningful: each area was
    // non-zero before CDROMDone.
    ASSERT_NE(busy[kMaxTrack], 0) << "the drive walked the disc's tracks";
    ASSERT_FALSE(blank(busy, cdBufAt, CD_BUF_SIZE)) << "a sector was read";
    ASSERT_FALSE(blank(busy, ssiBufAt, CD_BUF_SIZE)) << "samples were sent";
    // The EEPROM serial state is the 16 bytes from kEepState up to kEeprom.
    ASSERT_FALSE(blank(busy, kEepState, kEeprom - kEepState)) << "the EEPROM was spoken to";

    // The done, init and reset sequence stands in for ending one game and starting the next one
    // without a disc.
    CDROMDone();
    ASSERT_EQ(CDROMInit(), 0) << "no disc in the next game";
    CDROMReset();
    const std::vector<uint8_t> next = Save();
    EXPECT_EQ(next[kTrackNum], 0);
    EXPECT_EQ(next[kMinTrack], 0);
    EXPECT_EQ(next[kMaxTrack], 0);
    EXPECT_TRUE(blank(next, kEepState, kEeprom - kEepState)) << "the EEPROM's serial state";
    EXPECT_TRUE(blank(next, cdBufAt, CD_BUF_SIZE)) << "the sector buffer";
    EXPECT_TRUE(blank(next, ssiBufAt, CD_BUF_SIZE)) << "the sample buffer";
}

// The block is saved while the disc is open, so kHaveDisc is 1.
TEST_F(CdStateTest, ADiscThatIsNotOpenIsNotRestored)
{
    std::vector<uint8_t> b = Save();
    ASSERT_EQ(b[kHaveDisc], 1);
    // The image is closed before loading. The restored have-disc flag must then not bring back a
    // disc that is not there.
    CDIntfCloseImage();
    CDROMStateLoad(b.data(), 17);
    EXPECT_FALSE(haveCDGoodness);
    // With no disc, $DFFF0A reads back 0x0400.
    EXPECT_EQ(CDROMReadWord(0xDFFF0A, 0), 0x0400);
}

// The extension block is 9 bytes: the "CDX1" tag, the refill carry as LE32 and the edge-latch
// byte.
TEST_F(CdStateTest, ExtensionBlockKeepsCarryAndEdgeLatch)
{
    fifoRefillAccum = 42;
    cdPrevShouldIRQ = true;
    uint8_t saved[CDROM_STATE_EXT_SIZE];
    EXPECT_EQ(CDROMStateExtSize(), 9u);
    ASSERT_EQ(CDROMStateExtSave(saved), 9u);
    // The carry 42 appears little-endian in bytes 4 to 7, and the latch true appears as byte 8 =
    // 1.
    const uint8_t want[9] = {'C', 'D', 'X', '1', 42, 0, 0, 0, 1};
    EXPECT_EQ(memcmp(saved, want, 9), 0);

    // Carries below 100 load as stored, while 100 and 150 load as 0. Any non-zero latch byte,
    // including 2, loads as true. A wrong or zero tag consumes only 4 bytes and sets both fields
    // to their reset values, 0 and false, instead of leaving the old ones.
    struct Case { const char *tag; uint32_t carry; uint8_t latch; uint32_t used, wantCarry; bool wantLatch; };
    const Case cases[] = {
        {"CDX1", 42, 1, 9, 42, true},
        {"CDX1", 99, 0, 9, 99, false},
        {"CDX1", 100, 1, 9, 0, true},
        {"CDX1", 150, 2, 9, 0, true},
        {"CDX2", 42, 1, 4, 0, false},
        {"\0\0\0\0", 42, 1, 4, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "carry " << c.carry);
        uint8_t b[9];
        memcpy(b, c.tag, 4);
        PutLE32(b + 4, c.carry);
        b[8] = c.latch;
        // Presetting 77 and the opposite of the expected latch makes a load that writes nothing
        // fail the checks.
        fifoRefillAccum = 77;
        cdPrevShouldIRQ = !c.wantLatch;
        EXPECT_EQ(CDROMStateExtLoad(b), c.used);
        EXPECT_EQ(fifoRefillAccum, c.wantCarry);
        EXPECT_EQ(cdPrevShouldIRQ, c.wantLatch);
    }
    // CDROMStateExtReset clears both fields, matching what a load with a wrong tag leaves.
    fifoRefillAccum = 5;
    cdPrevShouldIRQ = true;
    CDROMStateExtReset();
    EXPECT_EQ(fifoRefillAccum, 0u);
    EXPECT_FALSE(cdPrevShouldIRQ);
}

}  // namespace
