// The CPU view's interface-thread objects over a session whose jobs run
// inline on the fake debugger table: run control with its exact status
// texts and the temporary breakpoint, the view feed's posting and change
// reports, and the navigation job's one-at-a-time rule and stale results.
#include "debug/cpu_view.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace {

using CpuCoreBreaks = std::set<std::pair<uint32_t, uint32_t>>;

// Each test runs control against a session with content loaded over a fresh fake table. Target 3
// is outside the three processors the fake keeps registers for, and every operation refuses it.
class CpuControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
    }
    void TearDown() override { fakedebug::reset(); }

    // The core halts target at pc, and the interface sees it.
    void Halt(int32_t target, uint32_t pc, int32_t reason = 1)
    {
        // Attaching comes first; the recorded halt and syncHalt then make session.halted true.
        ASSERT_TRUE(session.attach());
        cx::debug_core_test::noteHalt(session.core, target, pc, reason);
        session.syncHalt();
        ASSERT_TRUE(session.halted);
        // The fake's register pc is set so that register reads, such as step over's look at the
        // current instruction, agree with the halt address.
        if (target >= 0 && target <= 2)
            fakedebug::state().regs[target].pc = pc;
    }

    // The machine ran on (as after a verdict) and halted again.
    void HaltAgain(int32_t target, uint32_t pc, int32_t reason)
    {
        // Taking the verdict for the current halt's epoch and noting a resume ends that halt. Only
        // then can Halt record a new one, which onHalt then reports to control.
        session.core.takeVerdict(session.core.halt().epoch);
        cx::debug_core_test::noteResume(session.core);
        session.syncHalt();
        Halt(target, pc, reason);
        control.onHalt(target, pc, reason);
    }

    // Each word is written big-endian to consecutive addresses, in the way the fake's memory is
    // read as code.
    static void PutCode(uint32_t address, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            fakedebug::state().memory[address++] = (uint8_t)(w >> 8);
            fakedebug::state().memory[address++] = (uint8_t)w;
        }
    }

    static CpuCoreBreaks CoreBreaks() { return fakedebug::state().breakpoints; }
    // Returns 0 when no verdict is waiting, which the tests read as still halted.
    int Verdict() const { return session.core.pendingVerdict(); }

    cx::DebugSession session;
    cx::cpuview::CpuControl control{&session};
};

// The checks run in a fixed order. An out-of-range target fails with no status; then come no
// content, hardcore mode and a refused attach. A refused attach leaves nothing pending and makes
// no halt-next call. Success arms one halt-next and marks the target pending until onHalt reports
// that target.
TEST_F(CpuControlTest, BreakInRefusesWithTheReasonAndArmsAHaltWhenItCan)
{
    EXPECT_FALSE(control.breakIn(3));
    EXPECT_EQ(control.status, "");

    session.setContentLoaded(false);
    EXPECT_FALSE(control.breakIn(0));
    EXPECT_EQ(control.status, "No game is running");
    session.setContentLoaded(true);
    session.setHardcore(true);
    EXPECT_FALSE(control.breakIn(0));
    EXPECT_EQ(control.status, "Disabled while RetroAchievements hardcore mode is on");
    session.setHardcore(false);

    fakedebug::state().attachAnswer = 0;
    EXPECT_FALSE(control.breakIn(1));
    EXPECT_EQ(control.status, "The core refused the debugger");
    EXPECT_FALSE(control.pending[1]);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 0);

    fakedebug::state().attachAnswer = 1;
    EXPECT_TRUE(control.breakIn(2));
    EXPECT_EQ(control.status, "");
    EXPECT_TRUE(control.pending[2]);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 1);

    Halt(2, 0xF1B000, 3);
    control.onHalt(2, 0xF1B000, 3);
    EXPECT_FALSE(control.pending[2]) << "the asked-for halt came";
    EXPECT_FALSE(control.breakIn(0));
    EXPECT_EQ(control.status, "Already halted");
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 1) << "nothing changed";
}

TEST_F(CpuControlTest, ContinueAndStepNeedAHalt)
{
    // Continue gives no status when not halted, while the step and run-to operations say "Not
    // halted". After a halt, stepIn yields a step verdict and cont a resume verdict.
    EXPECT_FALSE(control.cont());
    EXPECT_EQ(control.status, "") << "continue refuses silently";
    EXPECT_FALSE(control.stepIn(0));
    EXPECT_EQ(control.status, "Not halted");
    EXPECT_FALSE(control.stepOver(0));
    EXPECT_EQ(control.status, "Not halted");
    EXPECT_FALSE(control.runTo(0, 0x1000));
    EXPECT_EQ(control.status, "Not halted");

    Halt(0, 0x1000);
    EXPECT_TRUE(control.stepIn(0));
    EXPECT_EQ(control.status, "") << "every operation clears the status first";
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpStep);
    EXPECT_TRUE(control.cont());
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpResume);
}

// Stepping a processor other than the halted one arms a halt-next for it and resumes the machine.
// That halt counts as the session's own. Step over does the same for another processor but returns
// false.
TEST_F(CpuControlTest, SteppingAnotherProcessorArmsItsHaltAndResumes)
{
    Halt(0, 0x1000);
    EXPECT_TRUE(control.stepIn(1));
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 1);
    EXPECT_TRUE(control.pending[1]);
    EXPECT_FALSE(control.pending[0]);
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpResume);
    EXPECT_TRUE(session.core.takeOwnHaltNext()) << "its halt counts as the session's own";

    // Step over aimed at another processor does the same and answers false.
    HaltAgain(1, 0xF03000, 3);
    EXPECT_FALSE(control.pending[1]);
    EXPECT_FALSE(control.stepOver(2));
    EXPECT_TRUE(control.pending[2]);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 2);
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpResume);
}

TEST_F(CpuControlTest, StepOverAJsrRunsToTheInstructionAfterIt)
{
    // $4EB9 is JSR to an absolute long address and takes two extension words, 6 bytes in all, so
    // the temporary breakpoint goes to 0x1000 + 6 = 0x1006.
    PutCode(0x1000, {0x4EB9, 0x0000, 0x2000, 0x4E71});
    Halt(0, 0x1000);
    EXPECT_TRUE(control.stepOver(0));
    EXPECT_EQ(control.status, "");
    EXPECT_EQ(CoreBreaks(), (CpuCoreBreaks{{0, 0x1006}})) << "after the JSR and its extension words";
    EXPECT_TRUE(control.temp.armed);
    EXPECT_TRUE(control.temp.owned);
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpResume);

    HaltAgain(0, 0x1006, 1);
    EXPECT_TRUE(CoreBreaks().empty()) << "the halt removes the temporary breakpoint";
    EXPECT_FALSE(control.temp.armed);

    // A plain instruction, and a register read that fails, single-step.
    EXPECT_FALSE(control.stepOver(0));
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpStep);
    PutCode(0x1006, {0x6100, 0x0010});
    HaltAgain(0, 0x1006, 2);
    fakedebug::state().regsAnswer = 0;
    EXPECT_FALSE(control.stepOver(0));
    EXPECT_EQ(control.status, "");
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpStep);
    EXPECT_TRUE(CoreBreaks().empty());
}

// If the core refuses the breakpoint, step over steps instead and says so. Run to reports the
// failure and leaves the machine halted with no verdict.
TEST_F(CpuControlTest, AFailedTemporaryBreakpointStepsOverOrStaysHalted)
{
    PutCode(0x1000, {0x6100, 0x0010});
    Halt(0, 0x1000);
    fakedebug::state().breakAnswer = 0;
    EXPECT_FALSE(control.stepOver(0));
    EXPECT_EQ(control.status, "Could not set the temporary breakpoint; stepping instead");
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpStep);
    EXPECT_FALSE(control.temp.armed);

    HaltAgain(0, 0x1012, 2);
    EXPECT_FALSE(control.runTo(0, 0x1100));
    EXPECT_EQ(control.status, "Could not set the temporary breakpoint");
    EXPECT_EQ(Verdict(), 0) << "still halted";
    EXPECT_FALSE(control.runTo(3, 0x1100));
}

// On target 1, step over never sets a breakpoint and single-steps even without looking at the
// code.
TEST_F(CpuControlTest, StepOverOnTheGpuSingleSteps)
{
    Halt(1, 0xF03000);
    EXPECT_FALSE(control.stepOver(1));
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpStep);
    EXPECT_TRUE(CoreBreaks().empty());
}

// Run to keeps only the low 24 bits of the address, so $12F1B000 becomes $F1B000. Arming elsewhere
// removes the previous temporary breakpoint. An enabled user breakpoint at the target is borrowed
// (owned false) and stays in the core after the halt. A disabled one is not borrowed.
TEST_F(CpuControlTest, RunToSetsItsBreakpointOrBorrowsAnEnabledUserBreakpoint)
{
    Halt(0, 0x1000);
    EXPECT_TRUE(control.runTo(2, 0x12F1B000));
    EXPECT_EQ(CoreBreaks(), (CpuCoreBreaks{{2, 0xF1B000}})) << "24-bit address";
    EXPECT_EQ(Verdict(), cx::DebugCore::PumpResume);

    // Armed again elsewhere, the old one goes.
    HaltAgain(0, 0x1000, 3);
    ASSERT_TRUE(session.addBreakpoint(0, 0x2000));
    ASSERT_TRUE(session.addBreakpoint(0, 0x3000));
    session.setBreakpointEnabled(0, 0x3000, false);
    EXPECT_TRUE(control.temp.arm(session, 0, 0x3000));
    EXPECT_TRUE(control.temp.owned) << "a disabled breakpoint is not borrowed";
    EXPECT_TRUE(control.runTo(0, 0x2000));
    EXPECT_TRUE(control.temp.armed);
    EXPECT_FALSE(control.temp.owned);
    EXPECT_EQ(CoreBreaks(), (CpuCoreBreaks{{0, 0x2000}}));

    HaltAgain(0, 0x2000, 1);
    EXPECT_EQ(CoreBreaks(), (CpuCoreBreaks{{0, 0x2000}})) << "the user's breakpoint stays";
    EXPECT_TRUE(session.hasBreakpoint(0, 0x2000));
    EXPECT_FALSE(control.temp.armed);
}

// forget clears control's own flags and status but leaves the breakpoint already set in the core.
TEST_F(CpuControlTest, ForgetSendsNothingToTheCore)
{
    Halt(0, 0x1000);
    ASSERT_TRUE(control.runTo(0, 0x1100));
    control.pending[1] = true;
    control.status = "Not halted";
    control.forget();
    EXPECT_FALSE(control.temp.armed);
    EXPECT_FALSE(control.pending[1]);
    EXPECT_EQ(control.status, "");
    EXPECT_EQ(CoreBreaks(), (CpuCoreBreaks{{0, 0x1100}})) << "the core's breakpoint is left alone";
}

// The fixture sets up a session with the disassembly filler installed and the fake's target 0 pc
// at $802000. Fill runs one fill pass with a new, higher serial each time.
class CpuFeedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        session.views.setDisasm(cx::cpuview::disasmRows);
        fakedebug::state().regs[0].pc = 0x802000;
    }
    void TearDown() override { fakedebug::reset(); }

    void Fill() { session.views.fill(session.core.table(), ++serial); }

    cx::DebugSession session;
    cx::cpuview::CpuFeed feed;
    uint64_t serial = 0;
};

// The first want posts both slots. Posting again empties a slot until the next fill, so a read
// failing shows which slot was reposted. Moving the listing reposts only the lines slot. Changing
// the target reposts both in the same two slots, and release frees them and clears posted.
TEST_F(CpuFeedTest, WantPostsBothSlotsFirstThenOnlyWhatChanged)
{
    feed.want(session, 0, 0x1000, 8);
    EXPECT_TRUE(feed.posted);
    ASSERT_NE(feed.regsSlot, 0u);
    ASSERT_NE(feed.linesSlot, 0u);
    EXPECT_EQ(session.views.count(), 2u);
    Fill();
    const uint32_t regsSlot = feed.regsSlot, linesSlot = feed.linesSlot;

    cx::ViewBuffer buffer;
    feed.want(session, 0, 0x1000, 8);
    EXPECT_TRUE(session.views.read(regsSlot, buffer));
    EXPECT_TRUE(session.views.read(linesSlot, buffer)) << "unchanged: the filled buffers stay";

    feed.want(session, 0, 0x1010, 8);
    EXPECT_EQ(feed.linesSlot, linesSlot);
    EXPECT_TRUE(session.views.read(regsSlot, buffer)) << "the registers were not posted again";
    EXPECT_FALSE(session.views.read(linesSlot, buffer)) << "the moved listing was";
    Fill();

    feed.want(session, 1, 0x1010, 8);
    EXPECT_FALSE(session.views.read(regsSlot, buffer));
    EXPECT_FALSE(session.views.read(linesSlot, buffer));
    EXPECT_EQ(feed.regsReq.target, 1u);
    EXPECT_EQ(feed.linesReq.target, 1u);
    EXPECT_EQ(session.views.count(), 2u) << "the same two slots";

    feed.release(session);
    EXPECT_EQ(session.views.count(), 0u);
    EXPECT_EQ(feed.regsSlot, 0u);
    EXPECT_FALSE(feed.posted);
}

// update reports true once per new fill serial and counts taken listings in linesRev. A failed
// register read still sets haveRegs but not regsValid. A new epoch drops held data once while
// keeping the slots, and forget makes the same fill count as new again.
TEST_F(CpuFeedTest, UpdateReportsEachNewFillOnceAndDropsEverythingOnANewEpoch)
{
    feed.want(session, 0, 0x1000, 4);
    EXPECT_FALSE(feed.update(session)) << "nothing filled yet";
    Fill();
    EXPECT_TRUE(feed.update(session));
    EXPECT_TRUE(feed.haveRegs);
    EXPECT_TRUE(feed.regsValid);
    EXPECT_EQ(feed.regs.pc, 0x802000u);
    ASSERT_TRUE(feed.haveLines);
    EXPECT_EQ(feed.linesTarget, 0);
    EXPECT_EQ(feed.linesAddr, 0x1000u);
    EXPECT_EQ(feed.linesRows, 4u);
    ASSERT_EQ(feed.lines.size(), 4u);
    EXPECT_EQ(feed.lines[0].text, cx::cpuview::disasmOne(session.core.table(), 0, 0x1000).text);
    EXPECT_EQ(feed.linesRev, 1);
    EXPECT_FALSE(feed.update(session)) << "the same serial: no change";

    Fill();
    EXPECT_TRUE(feed.update(session));
    EXPECT_EQ(feed.linesRev, 2);

    fakedebug::state().regsAnswer = 0;
    Fill();
    EXPECT_TRUE(feed.update(session));
    EXPECT_TRUE(feed.haveRegs);
    EXPECT_FALSE(feed.regsValid);

    session.views.bumpEpoch();
    EXPECT_TRUE(feed.update(session)) << "held data dropped";
    EXPECT_FALSE(feed.haveRegs);
    EXPECT_FALSE(feed.haveLines);
    EXPECT_TRUE(feed.lines.empty());
    EXPECT_EQ(feed.regsTarget, -1);
    EXPECT_EQ(feed.regs.pc, 0u);
    EXPECT_TRUE(feed.posted) << "slots are kept";
    EXPECT_FALSE(feed.update(session));

    Fill();
    EXPECT_TRUE(feed.update(session));
    feed.forget();
    EXPECT_FALSE(feed.haveLines);
    EXPECT_TRUE(feed.update(session)) << "forgotten data is taken again";
}

class DisasmNavTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
        // nops from $1000 on
        for (uint32_t a = 0x1000; a < 0x1100; a += 2) {
            fakedebug::state().memory[a] = 0x4E;
            fakedebug::state().memory[a + 1] = 0x71;
        }
        // The hook collects jobs instead of running them, so the test decides when a navigation
        // job finishes.
        session.postCoreHook = [this](std::function<void()> job) { posted.push_back(std::move(job)); };
    }
    void TearDown() override { fakedebug::reset(); }

    void RunPosted()
    {
        // The list is cleared after the move because a moved-from vector's contents are
        // unspecified. That keeps any job posted while these run in a fresh list.
        auto jobs = std::move(posted);
        posted.clear();
        for (auto &job : jobs)
            job();
    }

    cx::DebugSession session;
    cx::cpuview::DisasmNav nav;
    std::vector<std::function<void()>> posted;
    uint32_t generations[3] = {5, 5, 5};
    // The last argument of back and prev is the generation expected for the target. Results are
    // applied only if this still returns it.
    std::function<uint32_t(int32_t)> generationOf = [this](int32_t target) { return generations[target]; };
};

// With NOPs two bytes apart, back by 4 rows from $1040 gives $1038 with fromWheel clear. prev by 3
// gives $103A with fromWheel set. Zero steps returns the address unchanged, even an odd one. A
// second request is refused while one job is pending.
TEST_F(DisasmNavTest, OneJobAtATimeAndItsResultWhenStillWanted)
{
    cx::cpuview::DisasmNav::Result result;
    EXPECT_FALSE(nav.poll(session, generationOf, result)) << "nothing pending";
    ASSERT_TRUE(nav.back(session, 0, 0x1040, 4, 5));
    EXPECT_TRUE(nav.pending());
    EXPECT_FALSE(nav.fromWheel);
    EXPECT_FALSE(nav.prev(session, 0, 0x1040, 3, 5)) << "a second job waits";
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_FALSE(nav.poll(session, generationOf, result)) << "still running";

    RunPosted();
    ASSERT_TRUE(nav.poll(session, generationOf, result));
    EXPECT_TRUE(result.apply);
    EXPECT_EQ(result.target, 0);
    EXPECT_EQ(result.addr, 0x1038u);
    EXPECT_FALSE(nav.pending());
    EXPECT_FALSE(nav.poll(session, generationOf, result)) << "taken once";

    ASSERT_TRUE(nav.prev(session, 0, 0x1040, 3, 5));
    EXPECT_TRUE(nav.fromWheel);
    RunPosted();
    ASSERT_TRUE(nav.poll(session, generationOf, result));
    EXPECT_TRUE(result.fromWheel);
    EXPECT_EQ(result.addr, 0x103Au);

    ASSERT_TRUE(nav.prev(session, 0, 0x1041, 0, 5));
    RunPosted();
    ASSERT_TRUE(nav.poll(session, generationOf, result));
    EXPECT_EQ(result.addr, 0x1041u) << "no steps: the address as given";
}

// A changed generation (5 to 6) or a new epoch while the job runs marks the result not to apply.
// Polling it still ends the job, so a new one can be started.
TEST_F(DisasmNavTest, AResultForAnOldEpochOrGenerationIsDropped)
{
    cx::cpuview::DisasmNav::Result result;
    ASSERT_TRUE(nav.back(session, 1, 0x1040, 4, 5));
    generations[1] = 6; // the tab moved by other means meanwhile
    RunPosted();
    ASSERT_TRUE(nav.poll(session, generationOf, result));
    EXPECT_FALSE(result.apply);
    EXPECT_FALSE(nav.pending()) << "a stale result still ends the job";

    ASSERT_TRUE(nav.back(session, 0, 0x1040, 4, 5));
    session.views.bumpEpoch();
    RunPosted();
    ASSERT_TRUE(nav.poll(session, generationOf, result));
    EXPECT_FALSE(result.apply);
    EXPECT_TRUE(nav.back(session, 0, 0x1040, 4, 5)) << "a new job may go";
}

}  // namespace
