// The CD controller's trace ring, its switches, its dump and the diagnostic
// summary line.
#include "tests/core/cd/cdrom_fixture.h"

#include "machine/jerry.h"

#include <stdlib.h>

namespace {

using cdtest::CdromTest;
using content_test::CapturedLog;
using content_test::Logged;

// The fixture reads log lines from the captured log and undoes the environment after each test.
class CdTraceTest : public CdromTest
{
protected:
    void TearDown() override
    {
        unsetenv("CX_CD_TRACE");
        unsetenv("CX_CD_TRACE_LIVE");
        // The two Checked flags record that the environment was already read. Clearing them, as
        // the cases below also do, makes the next CDTraceSetEnabled read CX_CD_TRACE and
        // CX_CD_TRACE_LIVE again.
        cdTraceEnvChecked = cdTraceLiveChecked = false;
        cdTraceEnvWants = cdTraceLiveWants = false;
        CdromTest::TearDown();
    }

    // DumpLines clears the captured log first, so the result holds only the dump's own lines, in
    // log order.
    static std::vector<std::string> DumpLines()
    {
        CapturedLog().clear();
        CDTraceDump();
        std::vector<std::string> lines;
        for (const content_test::LogLine &l : CapturedLog())
            lines.push_back(l.text);
        return lines;
    }
};

TEST_F(CdTraceTest, NothingIsRecordedWhileTracingIsOff)
{
    // Marking the live check as done keeps CX_CD_TRACE_LIVE out of this test, so only the flag 0
    // decides.
    cdTraceLiveChecked = true;
    CDTraceSetEnabled(0);
    ASSERT_FALSE(cdTraceEnabled);
    Command(0x7001);
    CDTraceHLERead(5, 1);
    EXPECT_EQ(DumpLines(), (std::vector<std::string>{
                               "[CD-TRACE] ring empty (trace was off, or no events recorded yet)\n"}));
}

// No Tick runs here, so every entry has tick=0.
TEST_F(CdTraceTest, RingKeepsTheLast256Pushes)
{
    CDTraceSetEnabled(1);
    for (uint32_t i = 0; i < 300; i++)
        CDTracePush(CD_TRACE_HLE_READ, (uint16_t)i, 1000 + i);
    std::vector<std::string> lines = DumpLines();
    // 300 pushes overwrite the oldest 44, so the dump is one header line plus 256 entries. Entry
    // #0 is push 44 (value $002C, block 1000 + 44 = 1044) and #255 is push 299 ($012B, block
    // 1299).
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "[CD-TRACE] dumping 256 entries (ring capacity 256)\n");
    EXPECT_EQ(lines[1], "[CD-TRACE] #0 tick=0 kind=HLE_READ   value=$002C block=1044\n");
    EXPECT_EQ(lines[256], "[CD-TRACE] #255 tick=0 kind=HLE_READ   value=$012B block=1299\n");
}

// Flag 1 enables tracing whatever the variable holds. With flag 0, "1" and "1yes" enable it, while
// unset, "0", "yes" and the empty string do not.
TEST_F(CdTraceTest, EnvironmentTurnsTracingOnOnlyForAOne)
{
    struct Case { const char *value; int flag; bool on; };
    const Case cases[] = {
        {nullptr, 0, false}, {"1", 0, true},  {"1yes", 0, true}, {"0", 0, false},
        {"yes", 0, false},   {"", 0, false},  {nullptr, 1, true}, {"0", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.value ? c.value : "(unset)") << " flag " << c.flag);
        if (c.value)
            setenv("CX_CD_TRACE", c.value, 1);
        else
            unsetenv("CX_CD_TRACE");
        // Each case must re-read the variable, or the first case's answer would stay cached.
        cdTraceEnvChecked = false;
        CDTraceSetEnabled(c.flag);
        EXPECT_EQ(cdTraceEnabled, c.on);
    }
}

// "1" and "10" enable the live log, while "0" and unset do not. Each enabled push then logs a
// [CD-TRACE-LIVE] line at level 1.
TEST_F(CdTraceTest, LiveTraceLogsEveryPush)
{
    struct Case { const char *value; bool live; };
    const Case cases[] = {{"1", true}, {"10", true}, {"0", false}, {nullptr, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("CX_CD_TRACE_LIVE", c.value, 1);
        else
            unsetenv("CX_CD_TRACE_LIVE");
        cdTraceLiveChecked = false;
        CDTraceSetEnabled(1);
        CapturedLog().clear();
        // Three ticks before the command put tick=3 in the live line.
        Tick(3);
        Command(0x7012);
        EXPECT_EQ(Logged(1, "[CD-TRACE-LIVE] tick=3 kind=DSA_TX     value=$7012 block=0\n"), c.live)
            << content_test::DumpLog();
        // The reset at the end of each case lets the next case start its tick count from zero
        // again, so every case expects tick=3.
        CDROMReset();
    }
}

// Only the first I2S control write is traced; the identical second write is not. The goto then
// traces three command words, the seek start and finish at block 75, the FIFO fill, the response,
// a drain of 16 words, and the stop command with its stop event.
TEST_F(CdTraceTest, ASeekLeavesItsEventsInOrder)
{
    CDTraceSetEnabled(1);
    CDROMWriteWord(0xDFFF12, I2S_FIFO_BIT, 0);
    CDROMWriteWord(0xDFFF12, I2S_FIFO_BIT, 0);  // no change: not traced again
    GotoLba(75);
    Tick(seekDelay);
    NextResponse();
    for (int i = 0; i < 16; i++)
        CDROMReadWord(0xDFFF24, 0);
    Command(0x0200);

    // Each expected entry is matched on kind, value and block; tick is checked only for the
    // seek-done entry.
    struct Want { uint16_t kind, value; uint32_t block; };
    const Want want[] = {
        {CD_TRACE_I2S_CTRL, 0x0004, 0}, {CD_TRACE_DSA_TX, 0x1000, 0}, {CD_TRACE_DSA_TX, 0x1103, 0},
        {CD_TRACE_DSA_TX, 0x1200, 0},   {CD_TRACE_SEEK_START, 0x1200, 75},
        {CD_TRACE_SEEK_DONE, 0x0100, 75}, {CD_TRACE_FIFO_FILL, 0, 75}, {CD_TRACE_DSA_RX, 0x0100, 75},
        {CD_TRACE_FIFO_DRAIN, 16, 75},  {CD_TRACE_DSA_TX, 0x0200, 75}, {CD_TRACE_STOP, 0x0200, 75},
    };
    ASSERT_EQ(cdTraceCount, sizeof want / sizeof want[0]);
    for (uint32_t i = 0; i < cdTraceCount; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cdTrace[i].kind, want[i].kind);
        EXPECT_EQ(cdTrace[i].value, want[i].value);
        EXPECT_EQ(cdTrace[i].block, want[i].block);
    }
    // The division is integer, so 75 / 72 = 1 and seek-done falls at tick 101.
    EXPECT_EQ(cdTrace[5].tick, 101u) << "75 / 72 + 100 ticks after the goto";
}

// Writing 3 to $DFFF02 and 0x17 to $DFFF13 sets the two control values the getters return. Bit 4
// of the second write is dropped, which leaves 0x07.
TEST_F(CdTraceTest, SummaryAndWatchdogGettersReportTheCounters)
{
    CDROMWriteWord(0xDFFF02, 0x0003, 0);
    CDROMWriteByte(0xDFFF13, 0x17, 0);  // bit 4 is not stored
    EXPECT_EQ(CDROMDiagGetI2SCtrl(), 0x07);
    EXPECT_EQ(CDROMDiagGetButchIntCtrl(), 0x03);
    GotoLba(7200);
    Tick(seekDelay);
    for (int i = 0; i < 5; i++)
        CDROMReadWord(0xDFFF24, 0);
    CDROMReadWord(0xDFFF28, 0);  // I2SDAT2: not counted as a FIFO read

    // drains starts at 7 to prove that the getter writes it even when it reports 0. The two calls
    // show that any output pointer may be null.
    uint32_t starts = 0, dones = 0, drains = 7;
    CDROMDiagGetSeekWedgeState(&starts, &dones, nullptr);
    CDROMDiagGetSeekWedgeState(nullptr, nullptr, &drains);
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(dones, 1u);
    EXPECT_EQ(drains, 0u);
    EXPECT_EQ(CDROMDiagGetFirstSeekBlock(), 7200);

    CapturedLog().clear();
    CDROMDiagSummary();
    // Five $DFFF24 reads count as fifoReads=5, and the $DFFF28 read does not.
    EXPECT_TRUE(Logged(1, "[CD-DIAG] butchExec=200 globalDisabled=0 seeks=1 fifoIRQs=1 dsaIRQs=0 fifoReads=5 "
                          "cdPlaying=1 fifoReady=1 i2sEn=1\n"))
        << content_test::DumpLog();
    // The pending JERRY interrupt is cleared so it does not outlive this test.
    jerryPendingInterrupt = 0;
}

}  // namespace
