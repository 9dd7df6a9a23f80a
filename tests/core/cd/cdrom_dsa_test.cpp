// The CD controller's command channel: gotos and seek timing, the TOC
// answers, single-word answers through the four-word queue, the status word
// at $DFFF02, the interrupt edge, and the controller without a disc.
#include "tests/core/cd/cdrom_fixture.h"

#include "chips/tom.h"
#include "machine/jerry.h"
#include "m68k/m68kinterface.h"

namespace {

using cdtest::CdromTest;

TEST_F(CdromTest, GotoSeeksToTheTimeLessTwoSeconds)
{
    struct Case { uint32_t m, s, f, lba; };
    // The target LBA is (m × 60 + s) × 75 + f − 150. For example, 0:3:0 gives 225 − 150 = 75, and
    // 2:36:40 gives 11740 − 150 = 11590, which is kTrack4.
    const Case cases[] = {
        {0, 2, 0, 0},
        {0, 0, 10, 0},                    // before 00:02:00: the first sector
        {0, 3, 0, 75},
        {2, 35, 25, cdtest::kTrack2},     // 11650 frames
        {2, 36, 40, cdtest::kTrack4},
        {60, 0, 0, cdtest::kTrack2},      // beyond the disc: the longest session-2 track
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << ":" << c.s << ":" << c.f);
        CDROMReset();
        // Lets the FIFO feed once the seek ends, so that the first word can be checked.
        CDROMWriteWord(0xDFFF12, I2S_FIFO_BIT, 0);
        Goto(c.m, c.s, c.f);
        // block takes the target as soon as the frames command arrives, before any tick.
        EXPECT_EQ(block, c.lba);
        EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), 0) << "nothing flows before the seek ends";
        Tick(seekDelay);
        // 0x0100 is the found answer.
        EXPECT_EQ(NextResponse(), 0x0100);
        EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), SectorWord(c.lba, 2)) << "the FIFO starts at the second word";
        EXPECT_EQ(CDROMDiagGetFirstSeekBlock(), (int32_t)c.lba);
    }
}

TEST_F(CdromTest, SeekTakesDistanceOver72PlusAHundredTicks)
{
    struct Case { uint32_t from, to, ticks; };
    // Ticks are the distance / 72 (integer division) plus 100. For example, 72 / 72 = 1 gives 101,
    // and 71 / 72 = 0 gives 100.
    const Case cases[] = {
        {0, 7200, 200},
        {7200, 0, 200},
        {0, 71, 100},
        {100, 172, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        CDROMReset();
        // Sets the start of the seek directly.
        block = c.from;
        GotoLba(c.to);
        // One tick short, neither the seek end nor its answer has happened.
        Tick(c.ticks - 1);
        EXPECT_EQ(cdSeekDoneCount, 0u);
        EXPECT_EQ(dsaQueueCount, 0u);
        Tick();
        EXPECT_EQ(cdSeekDoneCount, 1u);
        EXPECT_TRUE(cdPlaying);
        EXPECT_EQ(dsaQueueCount, 1u) << "the found answer waits";
        // The countdown of 4 already ran once in the tick that queued it.
        Tick(2);
        EXPECT_FALSE(dsaResponseReady);
        Tick();
        EXPECT_TRUE(dsaResponseReady);
        // The found answer reads as 0x0100.
        EXPECT_EQ(CDROMReadWord(0xDFFF0A, 0), 0x0100);
    }
}

TEST_F(CdromTest, GotoToTheCurrentPositionWhilePlayingAnswersAtOnce)
{
    SeekAndPlay(75);
    ASSERT_TRUE(cdPlaying);
    const uint32_t seeks = cdSeekStartCount;
    GotoLba(75);
    // Already at 75 and playing, no seek starts and the answer is queued at once.
    EXPECT_EQ(seekDelay, 0u);
    EXPECT_EQ(cdSeekStartCount, seeks);
    EXPECT_EQ(dsaQueueCount, 1u);
    EXPECT_EQ(NextResponse(4), 0x0100);

    // While a seek runs the drive is not there yet, even though it plays on.
    GotoLba(200);
    // 200 − 75 = 125, and 125 / 72 = 1, so the seek takes 101 ticks.
    EXPECT_EQ(seekDelay, 101u);
    GotoLba(200);
    // block is already 200, so the distance is 0 but a full 100-tick seek restarts.
    EXPECT_EQ(seekDelay, 100u) << "sought again";
    EXPECT_EQ(cdSeekStartCount, seeks + 2);
    Tick(seekDelay);
    EXPECT_EQ(NextResponse(), 0x0100);

    // Not playing: the same position is sought again.
    Command(0x0200);
    NextResponse();
    GotoLba(200);
    // Even at distance 0, a stopped drive seeks again.
    EXPECT_EQ(seekDelay, 100u);
    EXPECT_EQ(cdSeekStartCount, seeks + 3);
}

TEST_F(CdromTest, TocOfASessionIsFiveWordsThenTheEnd)
{
    // Session 1: track 1, ending where session 2 starts: 11500 = 02:35:25.
    Command(0x0300);
    EXPECT_FALSE(dsaResponseReady);
    // Values are plain binary, not BCD: 0x23 is 35 and 0x19 is 25. 0x20 and 0x21 give the first
    // and last track, 0x22–0x24 the lead-out minutes, seconds and frames, and 0x0400 ends the
    // list.
    EXPECT_EQ(Responses(10), (std::vector<int32_t>{0x2001, 0x2101, 0x2202, 0x2323, 0x2419, 0x0400}));
    // The end word leaves multi-word mode off.
    EXPECT_FALSE(isMultiWordResponse);

    // Session 2: tracks 2 to 4, lead-out at 11610 = 02:36:60.
    Command(0x0301);
    EXPECT_EQ(Responses(10), (std::vector<int32_t>{0x2002, 0x2104, 0x2202, 0x2324, 0x243C, 0x0400}));

    // A third session does not exist.
    Command(0x0302);
    EXPECT_EQ(Responses(10), (std::vector<int32_t>{0x0400}));
}

TEST_F(CdromTest, LongTocGivesFiveWordsPerTrack)
{
    // Track starts + 150: 11650 = 02:35:25, 11710 = 02:36:10, 11740 = 02:36:40.
    Command(0x1401);
    // Per track: 0x60 and 0x61 carry the track number, and 0x62–0x64 its start minutes, seconds
    // and frames in binary. For example, 0x24 = 36 and 0x0A = 10 give 02:36:10.
    EXPECT_EQ(Responses(20), (std::vector<int32_t>{0x6002, 0x6102, 0x6202, 0x6323, 0x6419,   //
                                                   0x6003, 0x6103, 0x6202, 0x6324, 0x640A,   //
                                                   0x6004, 0x6104, 0x6202, 0x6324, 0x6428}));
    Command(0x1400);
    // Session numbers start at 0: track 1 starts at 00:02:00.
    EXPECT_EQ(Responses(20), (std::vector<int32_t>{0x6001, 0x6101, 0x6200, 0x6302, 0x6400}));
    Command(0x1405);  // no such session: nothing to walk
    EXPECT_EQ(Responses(20), (std::vector<int32_t>{0x0400}));
}

TEST_F(CdromTest, ReadingBeforeTheNextWordRepeatsTheLastOne)
{
    Command(0x0300);
    EXPECT_EQ(NextResponse(), 0x2001);
    // Reading $DFFF0A again before acknowledging and ticking returns the same word.
    EXPECT_EQ(CDROMReadWord(0xDFFF0A, 0), 0x2001) << "the countdown has not run";
    EXPECT_EQ(NextResponse(), 0x2101);
}

TEST_F(CdromTest, SingleWordCommandsAnswerOnce)
{
    struct Case { uint16_t command; uint16_t answer; bool atOnce; uint32_t speed; };
    // A set mode answers with the command plus 0x0200. The low three bits set the speed unless
    // they are 3, which leaves it at 2.
    const Case cases[] = {
        {0x0105, 0x0105, true, 2},   // play
        {0x0200, 0x0200, false, 2},  // stop
        {0x0400, 0x0400, false, 2},  // pause
        {0x0500, 0x0400, false, 2},  // unpause
        {0x1503, 0x1703, false, 2},  // set mode without a speed
        {0x1501, 0x1701, false, 1},
        {0x150A, 0x170A, false, 2},  // 0x0A & 7 = 2
        {0x1800, 0x0143, false, 2},
        {0x5000, 0x0302, false, 2},  // two sessions
        {0x5100, 0x0400, true, 2},
        {0x5400, 0x5402, false, 2},
        {0x7012, 0x7012, false, 2},  // echo
        {0x9900, 0x0400, true, 2},   // unknown
        {0x2A55, 0x0400, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "command $" << c.command);
        CDROMReset();
        Command(c.command);
        // Immediate answers are ready straight after the write; the others need four ticks.
        EXPECT_EQ(dsaResponseReady, c.atOnce);
        if (!c.atOnce) {
            Tick(3);
            EXPECT_FALSE(dsaResponseReady);
            Tick();
            EXPECT_TRUE(dsaResponseReady);
        }
        EXPECT_EQ(CDROMReadWord(0xDFFF0A, 0), c.answer);
        // Reading $DFFF04 acknowledges the answer.
        CDROMReadWord(0xDFFF04, 0);
        EXPECT_EQ(NextResponse(), -1) << "answered once";
        EXPECT_EQ(cdDriveSpeed, c.speed);
    }
}

TEST_F(CdromTest, PlayAndPauseSwitchThePlayingBits)
{
    struct Case { uint16_t command; bool playing; };
    const Case cases[] = {{0x0500, true}, {0x0400, false}, {0x0100, true}, {0x0200, false}};
    for (const Case &c : cases) {
        Command(c.command);
        NextResponse();
        EXPECT_EQ(cdPlaying, c.playing) << std::hex << c.command;
        // Playback shows in bits 0x0C00 of $DFFF02.
        EXPECT_EQ((CDROMReadWord(0xDFFF02, 0) & 0x0C00) != 0, c.playing);
    }
}

TEST_F(CdromTest, QueueHoldsFourWordsAndDropsTheRest)
{
    for (uint16_t i = 1; i <= 6; i++)
        Command((uint16_t)(0x7000 | i));
    // Six echoes, but the queue stops at four words.
    EXPECT_EQ(dsaQueueCount, 4u);
    // The fifth and sixth answers were dropped, not the first ones.
    EXPECT_EQ(Responses(10), (std::vector<int32_t>{0x7001, 0x7002, 0x7003, 0x7004}));
}

TEST_F(CdromTest, InterruptControlWordKeepsItsEnableBitsAndShowsStatus)
{
    CDROMWriteWord(0xDFFF02, 0xFFFF, 0);
    // The high byte stores nothing, and only the low seven bits of the low byte are kept.
    EXPECT_EQ(CDROMReadByte(0xDFFF02, 0), 0x00);
    EXPECT_EQ(CDROMReadByte(0xDFFF03, 0), 0x7F);
    // 0x1000 is the transmit-empty bit.
    EXPECT_EQ(CDROMReadWord(0xDFFF02, 0), 0x107F) << "idle: only the transmit buffer is empty";

    cdPlaying = true;
    dsaResponseReady = true;
    // 0x107F | 0x2000 (answer ready) | 0x0C00 (playing) = 0x3C7F.
    EXPECT_EQ(CDROMReadWord(0xDFFF02, 0), 0x3C7F);
    fifoDataReady = true;
    // FIFO ready adds 0x0200.
    EXPECT_EQ(CDROMReadWord(0xDFFF02, 0), 0x3E7F);
    EXPECT_EQ(CDROMReadWord(0xDFFF10, 0) & 0x10, 0x10) << "the FIFO bit of I2CNTRL";
}

struct IrqCase
{
    const char *name;
    uint8_t control;  // $DFFF03
    bool dsaReady, fifoReady;
    bool tomEnable, jerryEnable;
    // pending is bit 0 of jerryPendingInterrupt; m68k means a level-2 interrupt reached the 68000.
    bool pending, m68k;
};

// Control bit 0 is the global enable, bit 5 the answer source and bit 1 the FIFO source. The JERRY
// pending bit needs only these; the 68000 also needs TOM's 0x0010 at $F000E0 and JERRY mask bit 0.
const IrqCase kIrqCases[] = {
    {"dsa", 0x21, true, false, true, true, true, true},
    {"fifo", 0x03, false, true, true, true, true, true},
    {"global enable clear", 0x22, true, true, true, true, false, false},
    {"source not enabled", 0x21, false, true, true, true, false, false},
    {"TOM disabled", 0x23, true, false, false, true, true, false},
    {"JERRY disabled", 0x23, true, false, true, false, true, false},
    {"nothing ready", 0x23, false, false, true, true, false, false},
};

TEST_F(CdromTest, InterruptsNeedTheGlobalEnableAndASourceThatHolds)
{
    regs.haltedByStop = 0;
    for (const IrqCase &c : kIrqCases) {
        SCOPED_TRACE(c.name);
        CDROMReset();
        CDROMWriteWord(0xDFFF02, c.control, 0);
        TOMWriteWord(0xF000E0, c.tomEnable ? 0x0010 : 0, 0);
        jerryInterruptMask = c.jerryEnable ? 1 : 0;
        jerryPendingInterrupt = 0;
        IRQLevelToHandle = 0;
        dsaResponseReady = c.dsaReady;
        fifoDataReady = c.fifoReady;
        Tick();
        EXPECT_EQ((jerryPendingInterrupt & 1) != 0, c.pending);
        EXPECT_EQ(IRQLevelToHandle == 2, c.m68k);
        // Each case is one tick after a reset, so the counter is 1 exactly when the global enable
        // is clear.
        EXPECT_EQ(diag_butchGlobalDisabled, (c.control & 1) ? 0u : 1u);
    }
    // Clears the TOM, JERRY and 68000 interrupt state that later tests share.
    TOMWriteWord(0xF000E0, 0, 0);
    jerryInterruptMask = jerryPendingInterrupt = 0;
    IRQLevelToHandle = 0;
}

TEST_F(CdromTest, ResponseAndFifoInterruptsAreCountedSeparately)
{
    // 0x23: the global enable plus both sources.
    CDROMWriteWord(0xDFFF02, 0x23, 0);
    dsaResponseReady = fifoDataReady = true;
    Tick(3);
    uint32_t ticks, fifo, dsa, reads, seeks, disabled, unused = 99;
    CDROMDiagGetCounters(&ticks, &fifo, &dsa, &reads, &seeks, &disabled, &unused);
    EXPECT_EQ(ticks, 3u);
    EXPECT_EQ(fifo, 3u);
    // Both sources stay true, so each of the three ticks counts one of each.
    EXPECT_EQ(dsa, 3u);
    // The unused output is written as 0, over its 99.
    EXPECT_EQ(unused, 0u);
    // All outputs null is accepted.
    CDROMDiagGetCounters(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    jerryPendingInterrupt = 0;
}

TEST_F(CdromTest, RefillsAtSingleSpeedTakeTwiceAsLong)
{
    struct Case { uint16_t mode; uint32_t ticks; };
    // 20 refills of 570 / speed hundredths of a tick each.
    const Case cases[] = {{0x1502, 57}, {0x1501, 114}};
    for (const Case &c : cases) {
        CDROMReset();
        // 0x1502 gives speed 2, 0x1501 speed 1. 20 × 570 / 2 = 5700 hundredths is 57 ticks, and 20
        // × 570 = 11400 is 114.
        Command(c.mode);
        NextResponse();
        SeekAndPlay(cdtest::kTrack2);
        uint32_t ticks = 0;
        for (int refill = 0; refill < 20; refill++) {
            ASSERT_TRUE(fifoDataReady);
            for (int w = 0; w < 16; w++)
                CDROMReadWord(0xDFFF24, 0);
            ASSERT_FALSE(fifoDataReady);
            // The 1000-tick cap stops a refill that never comes.
            while (!fifoDataReady && ticks < 1000) {
                Tick();
                ticks++;
            }
        }
        EXPECT_EQ(ticks, c.ticks) << std::hex << c.mode;
        // 5700 and 11400 are whole hundreds, so nothing is left in the accumulator.
        EXPECT_EQ(fifoRefillAccum, 0u) << "twenty refills carry no fraction";
    }
}

TEST(CdromNoDisc, RegistersStoreTheirWordsAndNothingHappens)
{
    // Closing the image before init leaves the controller without a disc.
    CDIntfCloseImage();
    CDROMInit();
    CDROMReset();
    EXPECT_FALSE(haveCDGoodness);
    CDROMWriteWord(0xDFFF02, 0x0023, 0);
    CDROMWriteWord(0xDFFF12, I2S_FIFO_BIT, 0);
    // Each register, even $DFFF02 and the FIFO word, reads back what was written.
    for (uint32_t off : {0x00u, 0x04u, 0x16u, 0x1Au, 0x20u, 0x40u, 0xFEu}) {
        CDROMWriteWord(0xDFFF00 + off, (uint16_t)(0x1234 + off), 0);
        EXPECT_EQ(CDROMReadWord(0xDFFF00 + off, 0), 0x1234 + off) << std::hex << off;
    }
    CDROMWriteByte(0xDFFF41, 0x5A, 0);
    EXPECT_EQ(CDROMReadByte(0xDFFF41, 0), 0x5A);

    for (uint16_t command : {0x0100, 0x0300, 0x1200, 0x7012}) {
        CDROMWriteWord(0xDFFF0A, command, 0);
        // Every command answers 0x0400 on the spot, and nothing is queued.
        EXPECT_EQ(CDROMReadWord(0xDFFF0A, 0), 0x0400);
    }
    EXPECT_EQ(dsaQueueCount, 0u);
    jerryPendingInterrupt = 0;
    // The enables written above raise nothing on a tick.
    for (int i = 0; i < 20; i++)
        BUTCHExec(0);
    EXPECT_EQ(jerryPendingInterrupt, 0u);
    EXPECT_EQ(CDROMReadWord(0xDFFF24, 0), 0);
    EXPECT_EQ(CDROMReadWord(0xDFFF02, 0), 0x0023) << "no status bits without a disc";
    lrxd = rrxd = 0x1111;
    SetSSIWordsXmittedFromButch();
    EXPECT_EQ(lrxd, 0);
    EXPECT_EQ(rrxd, 0);
    // A second reset after the test's register writes.
    CDROMReset();
}

}  // namespace
