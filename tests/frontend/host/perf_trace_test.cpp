// The pacing trace's lists and files: sized before the measurement, UI rows
// past the reservation dropped, the two CSV files with their headers and
// formats, and files that cannot be created skipped.
#include "host/perf_trace.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// The fixture gives each test a temporary folder with Path, Exists and ReadFile.
class PerfTraceTest : public TempDirTest
{
};

TEST_F(PerfTraceTest, OffWithoutABaseOrFrames)
{
    cx::PerfTrace empty;
    // An empty base leaves the trace off, and so do zero frames with a base.
    empty.setup(std::string(), 60);
    EXPECT_FALSE(empty.on());
    cx::PerfTrace noFrames;
    noFrames.setup(Path("trace"), 0);
    EXPECT_FALSE(noFrames.on());
    EXPECT_TRUE(noFrames.emuRecords.empty());
    // Off, nothing is written.
    noFrames.write();
    EXPECT_FALSE(Exists(Path("trace-emu.csv")));
    EXPECT_FALSE(Exists(Path("trace-ui.csv")));
}

TEST_F(PerfTraceTest, ListsAreSizedBeforeTheMeasurement)
{
    cx::PerfTrace trace;
    trace.setup(Path("trace"), 60);
    EXPECT_TRUE(trace.on());
    // The emu list is sized, not only reserved, to (60 + 240) × 4 = 1200 zeroed records, so
    // emuCount tracks the filled ones on its own.
    ASSERT_EQ(trace.emuRecords.size(), (60u + 240u) * 4u);
    for (const cx::PerfEmuRecord &record : trace.emuRecords)
        ASSERT_EQ(record.startNs, 0u);
    EXPECT_EQ(trace.emuCount(), 0u);
    EXPECT_TRUE(trace.uiRecords.empty());
    // The UI list is empty but holds room for at least 60 + 240 rows.
    EXPECT_GE(trace.uiRecords.capacity(), 300u);

    // Filling every slot moves no storage; the rows beyond are dropped.
    const cx::PerfUiRecord *ui = trace.uiRecords.data();
    const cx::PerfEmuRecord *emu = trace.emuRecords.data();
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_TRUE(trace.addUi(cx::PerfUiRecord()));
    // The 301st UI row is refused and the size stays 300.
    EXPECT_FALSE(trace.addUi(cx::PerfUiRecord()));
    EXPECT_EQ(trace.uiRecords.size(), 300u);
    for (uint32_t i = 0; i < 1200; ++i)
        ASSERT_TRUE(trace.addEmu(cx::PerfEmuRecord()));
    // The 1201st emu record is refused.
    EXPECT_FALSE(trace.addEmu(cx::PerfEmuRecord()));
    EXPECT_EQ(trace.emuCount(), 1200u);
    // Neither list's storage moved while it was filled to its limit.
    EXPECT_EQ(trace.uiRecords.data(), ui);
    EXPECT_EQ(trace.emuRecords.data(), emu);
}

TEST_F(PerfTraceTest, WritesBothFilesWithTheirFormats)
{
    cx::PerfTrace trace;
    trace.setup(Path("run"), 2);
    cx::PerfEmuRecord emu;
    emu.dueNs = 100;
    emu.startNs = 150;
    emu.endNs = 900;
    emu.serial = 7;
    emu.trim = 1.0025f;
    emu.filtQMs = 63.5f;
    emu.queuedMs = -1.0f;
    emu.audio = 1;
    emu.refill = 0;
    emu.fillNs = 12;
    emu.mode = 1;
    emu.tickSeq = 4000;
    emu.ticksDropped = 3;
    emu.lockReason = 5;
    ASSERT_TRUE(trace.addEmu(emu));
    // A default record writes trim as 1.000000 and both millisecond fields as -1.000.
    ASSERT_TRUE(trace.addEmu(cx::PerfEmuRecord()));
    cx::PerfUiRecord ui;
    ui.takeNs = 1;
    ui.serial = 2;
    ui.swap0Ns = 3;
    ui.swap1Ns = 4;
    ui.wakeNs = 5;
    ui.waitEndNs = 6;
    ui.budgetNs = 7;
    ui.targetNs = 8;
    ui.locked = 1;
    ui.waitEvents = 9;
    ui.waitOverNs = 10;
    ui.waitOverBy = 2;
    ASSERT_TRUE(trace.addUi(ui));
    trace.write();
    // trim is written with six decimals, so 1.0025 becomes 1.002500; the millisecond fields use
    // three.
    EXPECT_EQ(ReadFile(Path("run-emu.csv")),
              "due_ns,start_ns,end_ns,serial,trim,filt_q_ms,queued_ms,audio,refill,fill_ns,mode,tick_seq,"
              "ticks_dropped,lock_reason\n"
              "100,150,900,7,1.002500,63.500,-1.000,1,0,12,1,4000,3,5\n"
              "0,0,0,0,1.000000,-1.000,-1.000,0,0,0,0,0,0,0\n");
    EXPECT_EQ(ReadFile(Path("run-ui.csv")),
              "take_ns,serial,swap0_ns,swap1_ns,wake_ns,wait_end_ns,budget_ns,target_ns,locked,wait_events,"
              "wait_over_ns,wait_over_by\n"
              "1,2,3,4,5,6,7,8,1,9,10,2\n");
}

TEST_F(PerfTraceTest, AFileThatCannotBeCreatedIsSkipped)
{
    cx::PerfTrace trace;
    trace.setup(Path("missing/run"), 1);
    ASSERT_TRUE(trace.addUi(cx::PerfUiRecord()));
    // Each writer returns false when the folder is missing, and write() creates no folder for its
    // files.
    EXPECT_FALSE(trace.writeEmu(Path("missing/run-emu.csv")));
    EXPECT_FALSE(trace.writeUi(Path("missing/run-ui.csv")));
    trace.write();
    EXPECT_FALSE(Exists(Path("missing")));
}

}  // namespace
