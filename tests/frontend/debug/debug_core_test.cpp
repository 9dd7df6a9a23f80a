// The debugger bridge on one thread: the halt record, the verdict word, the
// release and frame-end rules, the table change, and the wrappers' defaults
// and size gates, over the fake table.
#include "debug/debug_core.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Each test gets a fresh fake table and a bridge bound to it, and the hooks below count halts,
// resumes and waits so a test can check exactly what one pump pass or frame end did.
class DebugCoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes before setIface so the bridge starts on a table holding the fake's
        // default answers and sizes.
        fakedebug::reset();
        core.setIface(&fakedebug::state().table);
        // Besides recording the halt, the listener reads halt() back; if the bridge still held its
        // lock while calling listeners, this call would deadlock, which
        // TheSameHaltPumpedAgainCallsTheListenersOnce relies on.
        core.haltListeners.push_back([this](int32_t target, uint32_t pc, int32_t reason) {
            halts.push_back({target, pc, reason});
            // Listeners run with the mutex released.
            seenFromListener = core.halt();
        });
        core.resumeListeners.push_back([this] { ++resumes; });
        // Each pump pass calls wait once; duringWait lets a test act from inside that wait, such
        // as offering a verdict or asking to abort.
        core.wait = [this] {
            ++waits;
            if (duringWait)
                duringWait();
        };
    }
    void TearDown() override { fakedebug::reset(); }

    // A halt at (target, pc) recorded by one pump pass that stays halted.
    uint64_t Halt(int target = 0, uint32_t pc = 0x802000)
    {
        // With no verdict pending, one pass records the halt and returns PumpStay.
        EXPECT_EQ(core.pump(target, pc), cx::DebugCore::PumpStay);
        const cx::DebugHalt h = core.halt();
        EXPECT_TRUE(h.halted);
        return h.epoch;
    }

    // One entry per listener call, so a repeated halt that does not notify shows up as an
    // unchanged count.
    struct HaltSeen {
        int32_t target;
        uint32_t pc;
        int32_t reason;
    };
    cx::DebugCore core;
    std::vector<HaltSeen> halts;
    cx::DebugHalt seenFromListener;
    int resumes = 0;
    int waits = 0;
    std::function<void()> duringWait;
};

// Only codes 1 to 3 are taken as verdicts (resume, step, detach in the tests below); any other
// code leaves no pending word, the pump stays, and the epoch and resume count do not move.
TEST_F(DebugCoreTest, CodesOutsideOneToThreeChangeNothing)
{
    const uint64_t epoch = Halt();
    for (int code : {0, 4, -1, 7}) {
        core.offerVerdict(code, epoch);
        EXPECT_EQ(core.pendingVerdict(), 0) << code;
        EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpStay) << code;
    }
    EXPECT_TRUE(core.halt().halted);
    EXPECT_EQ(core.halt().epoch, epoch);
    EXPECT_EQ(resumes, 0);
}

TEST_F(DebugCoreTest, AVerdictForAnOlderHaltIsDroppedAndNeverReleasesALaterOne)
{
    const uint64_t first = Halt();
    core.offerVerdict(1, first);
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    const uint64_t second = Halt();
    // The epoch advances both on a close and on a new halt: the first halt at E, the resume closes
    // it at E+1, and the next halt opens at E+2.
    EXPECT_EQ(second, first + 2) << "one for the close, one for the new halt";

    // A Continue clicked for the halt that already ended.
    core.offerVerdict(1, first);
    // The stale word is consumed by this pass but matched against the current epoch, so it is
    // dropped instead of releasing the second halt.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpStay);
    EXPECT_EQ(core.pendingVerdict(), 0) << "the stale word was taken out";
    EXPECT_TRUE(core.halt().halted);
    EXPECT_EQ(core.takeVerdict(second), 0);
}

// The pending verdict is a single word, so a later offer overwrites an earlier one: Step then
// Continue ends as Continue.
TEST_F(DebugCoreTest, OfTwoVerdictsOfferedBeforeThePumpLooksOnlyTheLastCounts)
{
    const uint64_t epoch = Halt();
    core.offerVerdict(2, epoch);
    core.offerVerdict(1, epoch);
    EXPECT_EQ(core.pendingVerdict(), 1);
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_EQ(resumes, 1);
}

TEST_F(DebugCoreTest, AVerdictOfferedDuringTheWaitIsAnsweredByTheSamePass)
{
    const uint64_t epoch = Halt();
    const int waitsBefore = waits;
    duringWait = [&] { core.offerVerdict(1, epoch); };
    // The pass checks for a verdict again after its wait, so an offer made inside the wait is
    // answered without a second pass.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_EQ(waits, waitsBefore + 1) << "one wait per pass";
}

TEST_F(DebugCoreTest, AStepKeepsTheEpochAndItsHaltFollowsWithoutAResume)
{
    const uint64_t epoch = Halt(0, 0x802000);
    core.offerVerdict(2, epoch);
    // A step leaves the record not halted, with target -1 and reason 0, but keeps the epoch, so
    // the halt the step lands on opens at epoch+1 and not epoch+2.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpStep);
    cx::DebugHalt h = core.halt();
    EXPECT_FALSE(h.halted);
    EXPECT_EQ(h.epoch, epoch);
    EXPECT_EQ(h.target, -1);
    EXPECT_EQ(h.reason, 0);

    // The fake now reports reason 2 for the next halt, which the record picks up as its reason.
    fakedebug::state().haltReason = 2;
    Halt(0, 0x802002);
    h = core.halt();
    EXPECT_EQ(h.epoch, epoch + 1);
    EXPECT_EQ(h.pc, 0x802002u);
    EXPECT_EQ(h.reason, 2);
    EXPECT_EQ(resumes, 0);
    // The frame ends with the step's halt answered: nothing left to close.
    core.offerVerdict(1, h.epoch);
    EXPECT_EQ(core.pump(0, 0x802002), cx::DebugCore::PumpResume);
    EXPECT_EQ(resumes, 1);
    // The resume already closed the step's halt at epoch+2, so the frame end has nothing left to
    // close and calls no resume listener.
    core.frameEnded();
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(core.halt().epoch, epoch + 2);
}

TEST_F(DebugCoreTest, AStepWhoseHaltDoesNotComeIsClosedOnceByTheFrameEnd)
{
    const uint64_t epoch = Halt();
    core.offerVerdict(2, epoch);
    ASSERT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpStep);
    // The first frame end closes the open step once, at epoch+1 with one resume; the second finds
    // it closed and changes nothing.
    core.frameEnded();
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);
    core.frameEnded();
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);
}

TEST_F(DebugCoreTest, AHaltLeftOpenWithoutAVerdictIsClosedByTheFrameEnd)
{
    // A GDB client's continue, or the core's halt time-out.
    const uint64_t epoch = Halt();
    // A halt still open when the frame ends is closed as if resumed: not halted, epoch+1, one
    // resume listener call.
    core.frameEnded();
    EXPECT_FALSE(core.halt().halted);
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);
}

TEST_F(DebugCoreTest, TheSameHaltPumpedAgainCallsTheListenersOnce)
{
    const uint64_t epoch = Halt(1, 0xF03000);
    // The same target and pc pumped again counts as the same halt: the epoch stays and the
    // listeners are not called again.
    Halt(1, 0xF03000);
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].target, 1);
    EXPECT_EQ(halts[0].pc, 0xF03000u);
    EXPECT_EQ(halts[0].reason, 1);
    EXPECT_TRUE(seenFromListener.halted) << "the listener read the record without a deadlock";
    EXPECT_EQ(seenFromListener.epoch, epoch);

    // The processor ran on inside the frame (a GDB client stepped it).
    Halt(1, 0xF03004);
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(halts.size(), 2u);
    // So did another processor.
    Halt(2, 0xF03004);
    EXPECT_EQ(core.halt().epoch, epoch + 2);
    EXPECT_EQ(halts.size(), 3u);
    EXPECT_EQ(resumes, 0);
}

TEST_F(DebugCoreTest, TheReasonComesFromTheTableWhenItIsLargeEnough)
{
    // The reason slot is read only from a table of at least 176 bytes; a table of 175 or 168 bytes
    // gives reason 1 whatever the fake reports, and so does a bridge with no table.
    const struct {
        uint32_t size;
        int reported;
        int32_t reason;
    } cases[] = {{192, 4, 4}, {176, 3, 3}, {175, 4, 1}, {168, 4, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        fakedebug::reset();
        fakedebug::State &fake = fakedebug::state();
        fake.table.size = c.size;
        fake.haltReason = c.reported;
        cx::DebugCore bridge;
        bridge.setIface(&fake.table);
        bridge.wait = [] {};
        // No verdict was offered, so the single pass answers 0 and leaves the halt recorded.
        EXPECT_EQ(bridge.pump(0, 0x802000), 0);
        EXPECT_EQ(bridge.halt().reason, c.reason);
    }
    cx::DebugCore none;
    none.wait = [] {};
    none.pump(0, 0x802000);
    EXPECT_EQ(none.halt().reason, 1) << "no table";
}

// A halt of the 68000 records what the table says of its sleep, and the
// operand of the STOP before the pc it sleeps at; other processors, older
// tables and a pc without a STOP before it record less.
TEST_F(DebugCoreTest, AHaltRecordsTheSleepOfThe68000AndItsStopOperand)
{
    // Sleep comes only from a table of at least 208 bytes and only for target 0; the operand is
    // kept only while the sleep reads as asleep (the ASLEEP flag or 3) and the bytes before the pc
    // hold the STOP, otherwise -1.
    const struct {
        const char *name;
        uint32_t size;
        int target;
        int detail;
        bool stopBefore;
        uint32_t sleep;
        int32_t operand;
    } cases[] = {
        {"asleep after STOP #$2700", 208, 0, CX_DEBUG_DETAIL_ASLEEP, true, CX_DEBUG_DETAIL_ASLEEP, 0x2700},
        {"a step that found it still asleep", 208, 0, 3, true, 3, 0x2700},
        {"a step it woke from", 208, 0, CX_DEBUG_DETAIL_SLEEP_STEP, true, CX_DEBUG_DETAIL_SLEEP_STEP, -1},
        {"no STOP before the pc", 208, 0, CX_DEBUG_DETAIL_ASLEEP, false, CX_DEBUG_DETAIL_ASLEEP, -1},
        {"awake", 208, 0, 0, true, 0, -1},
        {"stray bits", 208, 0, 0xFC, true, 0, -1},
        {"the GPU", 208, 1, CX_DEBUG_DETAIL_ASLEEP, true, 0, -1},
        {"a table without the slot", 200, 0, CX_DEBUG_DETAIL_ASLEEP, true, 0, -1},
    };
    const uint32_t pc = 0x1004;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakedebug::reset();
        fakedebug::State &fake = fakedebug::state();
        fake.table.size = c.size;
        fake.haltDetail = c.detail;
        const uint8_t stop[4] = {0x4E, 0x72, 0x27, 0x00};
        const uint8_t other[4] = {0x4E, 0x71, 0x4E, 0x71};
        // The four bytes end exactly at the pc, so the STOP case expects operand 0x2700 from its
        // last two bytes, while the other words give none.
        memcpy(fake.memory.data() + pc - 4, c.stopBefore ? stop : other, 4);
        cx::DebugCore bridge;
        bridge.setIface(&fake.table);
        bridge.wait = [] {};
        EXPECT_EQ(bridge.pump(c.target, pc), cx::DebugCore::PumpStay);
        const cx::DebugHalt h = bridge.halt();
        EXPECT_EQ(h.sleep, c.sleep);
        EXPECT_EQ(h.stopOperand, c.operand);
        // PumpResume is passed as the verdict code; the resume pass must then clear both sleep and
        // operand from the closed record.
        bridge.offerVerdict(cx::DebugCore::PumpResume, h.epoch);
        EXPECT_EQ(bridge.pump(c.target, pc), cx::DebugCore::PumpResume);
        EXPECT_EQ(bridge.halt().sleep, 0u) << "a closed record holds no sleep";
        EXPECT_EQ(bridge.halt().stopOperand, -1);
    }
}

TEST_F(DebugCoreTest, AbortEndsTheHaltWithOneResume)
{
    const uint64_t epoch = Halt();
    bool quitting = true;
    core.abort = [&] { return quitting; };
    // With abort answering true, the next pass closes the halt as a resume (epoch+1, one resume)
    // without needing a verdict.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_FALSE(core.halt().halted);
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);
    core.frameEnded();
    EXPECT_EQ(resumes, 1);

    // Breakpoints met on the way out resume at once, with no new halt.
    const size_t haltsSeen = halts.size();
    // While abort stays true, each pass resumes at once and neither opens a halt nor calls a
    // listener, so the epoch and resume count stay put.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_EQ(halts.size(), haltsSeen);
    EXPECT_FALSE(core.halt().halted);
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);

    // Asked during the wait: the pass ends after it.
    quitting = false;
    duringWait = [&] { quitting = true; };
    // Abort is checked again after the wait, so a request made during the wait ends that same pass
    // with a resume.
    core.wait = [&] { duringWait(); };
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_EQ(resumes, 2);
}

TEST_F(DebugCoreTest, WithoutAWaitStepThePumpDrawsAFrameInstead)
{
    int frames = 0;
    core.wait = nullptr;
    // With no wait hook the pass calls waitFallback instead, once per pass.
    core.waitFallback = [&] { ++frames; };
    Halt();
    EXPECT_EQ(frames, 1);
}

TEST_F(DebugCoreTest, ADetachVerdictDropsTheAttachment)
{
    ASSERT_TRUE(core.attach());
    const uint64_t epoch = Halt();
    core.offerVerdict(3, epoch);
    // Verdict 3 closes the halt with one resume call and also drops the attachment, answering
    // PumpDetach.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpDetach);
    EXPECT_FALSE(core.attached());
    EXPECT_EQ(core.halt().epoch, epoch + 1);
    EXPECT_EQ(resumes, 1);
}

TEST_F(DebugCoreTest, ReleaseWithDetachWhileHaltedDetachesAtTheFrameEnd)
{
    fakedebug::State &fake = fakedebug::state();
    ASSERT_TRUE(core.attach());
    const uint64_t epoch = Halt();
    int wakes = 0;
    core.wake = [&] { ++wakes; };
    // Released while halted: it returns true, records the epoch it released, and calls wake once
    // so a waiting pump can return.
    EXPECT_TRUE(core.releaseHalt(true));
    EXPECT_EQ(core.releasedEpoch(), epoch);
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(core.deferredDetach());
    // The release is answered as a plain resume; the detach it asked for waits for the frame end
    // so the frame finishes attached.
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
    EXPECT_EQ(fake.detachCalls.load(), 0) << "the frame finishes attached";
    EXPECT_TRUE(core.attached());
    core.frameEnded();
    EXPECT_EQ(fake.detachCalls.load(), 1);
    EXPECT_FALSE(core.attached());
    EXPECT_FALSE(core.deferredDetach());
    EXPECT_EQ(resumes, 1);
}

TEST_F(DebugCoreTest, ReleaseWhileIdleDetachesAtOnceOrDoesNothing)
{
    fakedebug::State &fake = fakedebug::state();
    ASSERT_TRUE(core.attach());
    int wakes = 0;
    core.wake = [&] { ++wakes; };
    // With no halt open, a release without detach does nothing and answers false.
    EXPECT_FALSE(core.releaseHalt(false));
    EXPECT_TRUE(core.attached());
    // With detach and no halt open, the table's detach is called at once; nothing is woken and no
    // verdict is left pending.
    EXPECT_FALSE(core.releaseHalt(true));
    EXPECT_EQ(fake.detachCalls.load(), 1);
    EXPECT_FALSE(core.attached());
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(core.pendingVerdict(), 0);

    // Released without detach while halted: a plain resume.
    const uint64_t epoch = Halt();
    EXPECT_TRUE(core.releaseHalt(false));
    EXPECT_EQ(core.releasedEpoch(), epoch);
    EXPECT_FALSE(core.deferredDetach());
    EXPECT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpResume);
}

TEST_F(DebugCoreTest, AttachHandsTheCoreAHostRecordThatPumpsThisBridge)
{
    fakedebug::State &fake = fakedebug::state();
    fake.attachAnswer = 0;
    // A table answer of 0 leaves the bridge detached.
    EXPECT_FALSE(core.attach());
    EXPECT_FALSE(core.attached());
    fake.attachAnswer = 1;
    EXPECT_TRUE(core.attach());
    EXPECT_TRUE(core.attach()) << "already attached";
    // Two calls reach the table, the failed one and the first success; attaching while already
    // attached answers true without calling it again.
    EXPECT_EQ(fake.attachCalls.load(), 2);
    EXPECT_EQ(fake.host.size, 24u);
    EXPECT_EQ(fake.host.reserved, 0u);
    EXPECT_EQ(fake.host.user, &core);
    // The core's halt loop reaches the bridge through the record.
    core.wait = [&] { core.offerVerdict(1, core.halt().epoch); };
    EXPECT_EQ(fakedebug::haltLoop(2, 0xF1B000), 1);
    ASSERT_EQ(halts.size(), 1u);
    EXPECT_EQ(halts[0].target, 2);

    core.detach();
    EXPECT_FALSE(core.attached());
    EXPECT_EQ(fake.detachCalls.load(), 1);
    core.detach();
    // Detach calls the table only while attached, so the second call leaves the count at 1.
    EXPECT_EQ(fake.detachCalls.load(), 1) << "not attached: the table is left alone";

    cx::DebugCore none;
    EXPECT_FALSE(none.attach());
}

TEST_F(DebugCoreTest, ANewTableClosesTheHaltWithoutListenersAndCountsAGeneration)
{
    ASSERT_TRUE(core.attach());
    const uint64_t generation = core.generation();
    core.setIface(&fakedebug::state().table);
    // Setting the table already in use changes neither the generation nor the attachment.
    EXPECT_EQ(core.generation(), generation) << "the same table changes nothing";
    EXPECT_TRUE(core.attached());

    const uint64_t epoch = Halt();
    core.haltNextOwned(0);
    const size_t heard = halts.size();
    static cx_debug_iface other = {};
    other = fakedebug::state().table;
    // A different table closes the open halt at epoch+1 without calling any listener, drops the
    // attachment, clears the owned halt-next mark and adds one to the generation.
    core.setIface(&other);
    const cx::DebugHalt h = core.halt();
    EXPECT_FALSE(h.halted);
    EXPECT_EQ(h.epoch, epoch + 1);
    EXPECT_FALSE(core.attached());
    EXPECT_EQ(core.generation(), generation + 1);
    EXPECT_EQ(core.table(), &other);
    EXPECT_FALSE(core.takeOwnHaltNext());
    EXPECT_EQ(halts.size(), heard);
    EXPECT_EQ(resumes, 0);

    // A step in flight is closed the same way; without a halt the epoch stays.
    const uint64_t stepEpoch = Halt();
    core.offerVerdict(2, stepEpoch);
    ASSERT_EQ(core.pump(0, 0x802000), cx::DebugCore::PumpStep);
    // Clearing the table closes the step in flight at stepEpoch+1; setting a table again with
    // nothing open leaves the epoch, yet both changes count, giving generation+3 in all.
    core.setIface(nullptr);
    EXPECT_EQ(core.halt().epoch, stepEpoch + 1);
    core.setIface(&other);
    EXPECT_EQ(core.halt().epoch, stepEpoch + 1);
    EXPECT_EQ(core.generation(), generation + 3);
    // The step was already closed by the table change, so the frame end calls no resume listener.
    core.frameEnded();
    EXPECT_EQ(resumes, 0);
}

TEST_F(DebugCoreTest, WithoutATableEveryWrapperAnswersItsDefault)
{
    cx::DebugCore none;
    uint8_t byte = 0x55;
    cx_debug_region region = {};
    cx_debug_regs regs = {};
    std::string text = "kept";
    uint32_t length = 9;
    std::vector<cx_debug_op_obj> ops(2);
    uint32_t line = 0;
    cx_debug_blit blit = {};
    std::vector<uint32_t> cry = {1, 2, 3};
    // Without a table each wrapper answers false, 0, -1 or -4 as below and leaves its output
    // alone, except the op list, which is emptied.
    EXPECT_FALSE(none.region(0, region));
    EXPECT_EQ(none.peek(0, &byte, 1), -4);
    EXPECT_EQ(none.poke(0, &byte, 1, 0), -4);
    EXPECT_FALSE(none.getRegs(0, regs));
    EXPECT_FALSE(none.setReg(0, 0, 1));
    EXPECT_FALSE(none.disasmRisc(1, 0, text, length));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(none.breakSet(0, 0x802000));
    EXPECT_FALSE(none.breakClear(0, 0x802000));
    none.haltNext(0);
    none.opSnapshotArm();
    EXPECT_EQ(none.opSnapshotGet(ops, line), 0);
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(none.cryToRgb(0x1234), 0u);
    EXPECT_FALSE(none.buildCryTable(cry));
    EXPECT_EQ(cry, (std::vector<uint32_t>{1, 2, 3}));
    none.blitLogEnable(true);
    EXPECT_EQ(none.blitLogHead(), 0u);
    EXPECT_FALSE(none.blitLogGet(0, blit));
    EXPECT_EQ(none.texReplaceReload(), -1);
    EXPECT_EQ(none.frameNumber(), 0u);
    EXPECT_FALSE(none.watchSupported());
    EXPECT_FALSE(none.watchSet(0, 4, 1));
    none.watchClear();
    // The mark of an owned halt-next is set even without the slot.
    none.haltNextOwned(0);
    EXPECT_TRUE(none.takeOwnHaltNext());
    EXPECT_FALSE(none.takeOwnHaltNext());
}

TEST_F(DebugCoreTest, WrappersPassTheTablesAnswers)
{
    fakedebug::State &fake = fakedebug::state();
    uint8_t bytes[4] = {};
    EXPECT_EQ(core.peek(0x10, bytes, 4), 4);
    EXPECT_EQ(bytes[0], fake.memory[0x10]);
    // An address past the fake's memory comes back as -1 from the table.
    EXPECT_EQ(core.peek(0x1FFFFF, bytes, 4), -1);
    const uint8_t written[2] = {0xDE, 0xAD};
    EXPECT_EQ(core.poke(0x20, written, 2, 0), 2);
    EXPECT_EQ(fake.memory[0x21], 0xAD);

    fake.regs[1].riscPc = 0xF03010;
    cx_debug_regs regs = {};
    EXPECT_TRUE(core.getRegs(1, regs));
    EXPECT_EQ(regs.riscPc, 0xF03010u);
    EXPECT_TRUE(core.setReg(0, 3, 77));
    EXPECT_EQ(fake.regs[0].d[3], 77u);
    // A register index of 40 is refused by the table.
    EXPECT_FALSE(core.setReg(0, 40, 1));

    fake.lines[0xF03000] = {std::string(200, 'x'), 6};
    std::string text;
    uint32_t length = 0;
    ASSERT_TRUE(core.disasmRisc(1, 0xF03000, text, length));
    // A 200-character line comes back as 127 characters because the text buffer holds 128 bytes
    // including its NUL.
    EXPECT_EQ(text.size(), 127u) << "the text buffer ends with its NUL";
    EXPECT_EQ(length, 6u);
    EXPECT_FALSE(core.disasmRisc(1, 0xF03002, text, length));

    EXPECT_TRUE(core.breakSet(0, 0x802000));
    EXPECT_TRUE(core.breakClear(0, 0x802000));
    EXPECT_FALSE(core.breakClear(0, 0x802000));

    fake.opAnswer = 3;
    fake.ops.resize(3);
    fake.ops[2].address = 0x1234;
    fake.opLine = 44;
    std::vector<cx_debug_op_obj> ops;
    uint32_t line = 0;
    EXPECT_EQ(core.opSnapshotGet(ops, line), 3);
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2].address, 0x1234u);
    EXPECT_EQ(line, 44u);
    fake.opAnswer = -1;
    // A negative answer from the table empties the op list instead of keeping the earlier entries.
    EXPECT_EQ(core.opSnapshotGet(ops, line), -1);
    EXPECT_TRUE(ops.empty());

    // The fake maps a value to three times itself, so 0x10 gives 0x30.
    EXPECT_EQ(core.cryToRgb(0x10), 0x30u) << "masked to 24 bits";
    std::vector<uint32_t> cry;
    ASSERT_TRUE(core.buildCryTable(cry));
    // The table covers every 16-bit value, 65536 entries, each filled through the same fake
    // mapping as cryToRgb.
    ASSERT_EQ(cry.size(), 65536u);
    EXPECT_EQ(cry[0xFFFF], (0xFFFFu * 3u) & 0xFFFFFFu);

    fake.blitHead = 5;
    cx_debug_blit blit = {};
    EXPECT_EQ(core.blitLogHead(), 5u);
    EXPECT_TRUE(core.blitLogGet(4, blit));
    EXPECT_EQ(blit.cmd, 8u);
    fake.frame = 321;
    EXPECT_EQ(core.frameNumber(), 321u);
    cx_debug_region region = {};
    EXPECT_TRUE(core.region(0, region));
    EXPECT_FALSE(core.region(1, region));
    core.haltNext(2);
    EXPECT_EQ(fake.haltNextCalls.load(), 1);
}

TEST_F(DebugCoreTest, LaterSlotsNeedATableLargeEnoughToHoldThem)
{
    fakedebug::State &fake = fakedebug::state();
    // The texture-reload slot is called only from a table of at least 160 bytes; at 159 it answers
    // -1 without calling.
    fake.table.size = 159;
    EXPECT_EQ(core.texReplaceReload(), -1);
    EXPECT_EQ(fake.texCalls.load(), 0) << "the slot is not called";
    fake.table.size = 160;
    EXPECT_EQ(core.texReplaceReload(), 7);
    EXPECT_EQ(fake.texCalls.load(), 1);

    // Watch support needs a table of at least 192 bytes and both watch slots present.
    fake.table.size = 191;
    EXPECT_FALSE(core.watchSupported());
    EXPECT_FALSE(core.watchSet(0x1000, 4, 1));
    EXPECT_EQ(fake.watchCalls.load(), 0);
    fake.table.size = 192;
    EXPECT_TRUE(core.watchSupported());
    fake.table.watch_clear = nullptr;
    EXPECT_FALSE(core.watchSupported()) << "both watch slots are needed";
}

TEST_F(DebugCoreTest, AWatchIsSetOnlyWhenTheSlotAnswersExactlyOne)
{
    const struct {
        int answer;
        bool set;
    } cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
    for (const auto &c : cases) {
        fakedebug::state().watchAnswer = c.answer;
        EXPECT_EQ(core.watchSet(0x1000, 4, 3), c.set) << c.answer;
    }
}

}  // namespace
