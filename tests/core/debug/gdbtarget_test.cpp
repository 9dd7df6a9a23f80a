// The debug targets' breakpoints, halt requests and halt loop, driven by a
// processor loop in miniature and a host whose pump answers from a script.
#include "tests/core/debug/debug_target_fixture.h"

#include <string.h>

namespace {

using debugtest::DebugTargetTest;
using debugtest::RunFakeLoop;
using debughost::RecordingHost;

TEST_F(DebugTargetTest, BreakpointHaltsBeforeItsInstructionAndAgainWhenThePcReturns)
{
    for (int target = 0; target < 3; target++) {
        SCOPED_TRACE(target);
        GDBTargetClose();
        RecordingHost host;
        std::vector<uint32_t> ran;
        std::vector<size_t> ranAtHalt;
        // Records how many instructions had run when each halt pumped the host. {1, 3} means the
        // halts came just before the second and fourth instructions.
        host.onPump = [&](int, uint32_t) { ranAtHalt.push_back(ran.size()); };
        host.Attach();
        ASSERT_EQ(GDBTargetBreakSet((uint32_t)target, 0x1004), 0);
        RunFakeLoop(target, {0x1000, 0x1004, 0x1008, 0x1004}, ran);
        ASSERT_EQ(host.calls.size(), 2u);
        for (const debughost::PumpCall &c : host.calls) {
            EXPECT_EQ(c.target, target);
            EXPECT_EQ(c.pc, 0x1004u);
            EXPECT_EQ(c.reason, GDB_REASON_BREAKPOINT);
        }
        EXPECT_EQ(ranAtHalt, (std::vector<size_t>{1, 3})) << "each halt comes before its instruction";
        EXPECT_EQ(ran.size(), 4u);
        // Once the run ends, the halted target and the halt reason read -1 again.
        EXPECT_EQ(GDBTargetHaltedTarget(), -1);
        EXPECT_EQ(GDBTargetHaltReason(), -1);
    }
}

TEST_F(DebugTargetTest, StepAnswerHaltsTheSameTargetBeforeItsNextInstruction)
{
    for (int target = 0; target < 3; target++) {
        SCOPED_TRACE(target);
        GDBTargetClose();
        // By HaltLoopAnswers, answer 2 steps and answer 1 resumes. So the breakpoint halt steps,
        // and the next instruction halts with reason STEP before the run continues.
        RecordingHost host({2, 1});
        host.Attach();
        ASSERT_EQ(GDBTargetBreakSet((uint32_t)target, 0x1002), 0);
        RunFakeLoop(target, {0x1000, 0x1002, 0x1004, 0x1006});
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[0].pc, 0x1002u);
        EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAKPOINT);
        EXPECT_EQ(host.calls[1].target, target);
        EXPECT_EQ(host.calls[1].pc, 0x1004u) << "no breakpoint there";
        EXPECT_EQ(host.calls[1].reason, GDB_REASON_STEP);
        // The step request is consumed by its halt, so only the breakpoint's slot counts as armed.
        EXPECT_EQ(debugtest::ArmedOf(target), 1) << "the breakpoint alone stays armed";
    }
}

TEST_F(DebugTargetTest, BreakpointsSharingACacheEntryBothFireAndAClearedOneComesBack)
{
    RecordingHost host;
    host.Attach();
    const uint32_t a = 0x1000, b = 0x1200;  // both at cache entry 0
    ASSERT_EQ(GDBTargetBreakSet(1, a), 0);
    ASSERT_EQ(GDBTargetBreakSet(1, b), 0);
    EXPECT_EQ(gdbBp[1].pcCache[0], GDB_PC_CACHE_EMPTY) << "setting leaves the cache alone";
    // Both addresses halt on each visit, four times in all, even though they share one cache
    // entry.
    RunFakeLoop(1, {a, b, a, b});
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[1].pc, b);
    EXPECT_EQ(host.calls[2].pc, a);

    // Whichever of the two the entry holds after the run is the one cleared, so the test covers
    // emptying of a filled entry.
    const uint32_t cached = gdbBp[1].pcCache[0];
    ASSERT_TRUE(cached == a || cached == b);
    ASSERT_EQ(GDBTargetBreakClear(1, cached), 0);
    EXPECT_EQ(gdbBp[1].pcCache[0], GDB_PC_CACHE_EMPTY) << "clearing empties the entry of its address";
    // A cleared address no longer halts, so the call count stays at 4. Once it is set again it
    // halts and refills the entry.
    RunFakeLoop(1, {cached});
    EXPECT_EQ(host.calls.size(), 4u);
    ASSERT_EQ(GDBTargetBreakSet(1, cached), 0);
    RunFakeLoop(1, {cached});
    ASSERT_EQ(host.calls.size(), 5u);
    EXPECT_EQ(gdbBp[1].pcCache[0], cached) << "refilled on the hit";
}

TEST_F(DebugTargetTest, SixtyFourSlotsPerTargetAndOneSlotPerAddress)
{
    // Fills all 64 DSP slots with even addresses from 0xF1B000 to 0xF1B07E.
    for (uint32_t i = 0; i < GDB_BREAK_SLOTS; i++)
        ASSERT_EQ(GDBTargetBreakSet(2, 0xF1B000 + 2 * i), 0) << i;
    // Setting an address already held succeeds without taking a second slot, so the count stays
    // 64.
    EXPECT_EQ(GDBTargetBreakSet(2, 0xF1B000), 0) << "already set";
    EXPECT_EQ(gdbBp[2].count, 64u);
    // A new address is refused with -2 once every slot is taken.
    EXPECT_EQ(GDBTargetBreakSet(2, 0xF1C000), -2);
    EXPECT_EQ(gdbArmedDSP, 64);
    EXPECT_EQ(GDBTargetBreakSet(1, 0xF1C000), 0) << "each target has its own slots";

    // 0xF1B010 is the ninth address set; clearing it frees a slot that the refused 0xF1C000 then
    // takes.
    EXPECT_EQ(GDBTargetBreakClear(2, 0xF1B010), 0);
    EXPECT_EQ(GDBTargetBreakClear(2, 0xF1B010), 0) << "not set: still a success";
    EXPECT_EQ(gdbBp[2].count, 63u);
    EXPECT_EQ(gdbArmedDSP, 63);
    EXPECT_EQ(GDBTargetBreakSet(2, 0xF1C000), 0);
    EXPECT_EQ(gdbArmedDSP, 64);
}

TEST_F(DebugTargetTest, HaltRequestStaysArmedUntilTheTargetRuns)
{
    RecordingHost host;
    host.Attach();
    // A halt request arms the GPU's counter at once but is used only when that target next runs an
    // instruction.
    GDBTargetHaltNext(1);
    EXPECT_EQ(gdbArmedGPU, 1);
    RunFakeLoop(0, {0x802000, 0x802002});  // the 68000 runs, the GPU does not
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(gdbArmedGPU, 1);
    // The GPU halts before its first instruction with reason BREAK, and the request is disarmed.
    RunFakeLoop(1, {0xF03000, 0xF03002});
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 1);
    EXPECT_EQ(host.calls[0].pc, 0xF03000u);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAK);
    EXPECT_EQ(gdbArmedGPU, 0);
}

TEST_F(DebugTargetTest, HaltWithNothingListeningReturnsAtOnceAndDropsThePendingHalt)
{
    // No host is attached and the stub is not open, so the halt returns at once. It clears the
    // pending request without sleeping, logging or marking a halted target.
    GDBTargetHaltNext(0);
    ASSERT_EQ(gdbArmed68K, 1);
    GDBHalt(0, GDB_REASON_BREAK, 0x802000);
    EXPECT_EQ(gdbBp[0].haltNextPending, 0u);
    EXPECT_EQ(gdbArmed68K, 0);
    EXPECT_TRUE(debugtest::fakeSleeps.empty());
    EXPECT_EQ(fe.FindLog("[GDB] halt"), nullptr);
    EXPECT_EQ(GDBTargetHaltedTarget(), -1);
}

TEST_F(DebugTargetTest, HaltLoopPumpsTheHostUntilItAnswersAndSleepsBetweenPasses)
{
    // The script answers 0, 0, then 1. The first two answers keep the target halted, and the third
    // resumes it.
    RecordingHost host({0, 0, 1});
    std::vector<int> halted;
    // During every pump the halted target reads 0, the 68K.
    host.onPump = [&](int, uint32_t) { halted.push_back(GDBTargetHaltedTarget()); };
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(0, 0x1004), 0);
    RunFakeLoop(0, {0x1004});
    EXPECT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(halted, (std::vector<int>{0, 0, 0}));
    // Two sleeps of 2 separate the three pumps; there is no sleep after the final answer.
    EXPECT_EQ(debugtest::fakeSleeps, (std::vector<uint32_t>{2, 2}));
    const fakefe::LogLine *line = fe.FindLog("[GDB] halt: ");
    ASSERT_NE(line, nullptr);
    // The halt is logged at info level, with the PC written as '$' followed by six hex digits.
    EXPECT_EQ(line->text, "[GDB] halt: target=0 reason=0 pc=$001004\n");
    EXPECT_EQ(line->level, RETRO_LOG_INFO);
    EXPECT_EQ(GDBTargetHaltedTarget(), -1);
}

TEST_F(DebugTargetTest, HaltLoopAnswers)
{
    struct Case { int answer; size_t calls; bool stepped; };
    // Answers 1 and 3 end the halt after one pump, and answer 2 adds a STEP halt at the next PC.
    // Answer 7 does not end the halt, so the scripted 1 on the second pump does.
    const Case cases[] = {{1, 1, false}, {2, 1, true}, {3, 1, false}, {7, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        GDBTargetClose();
        RecordingHost host({c.answer, 1});
        host.Attach();
        GDBTargetHaltNext(2);
        RunFakeLoop(2, {0xF1B000, 0xF1B002});
        ASSERT_EQ(host.calls.size(), c.calls + (c.stepped ? 1 : 0));
        if (c.stepped) {
            EXPECT_EQ(host.calls.back().pc, 0xF1B002u);
            EXPECT_EQ(host.calls.back().reason, GDB_REASON_STEP);
        }
    }
}

// With the stub open a halt waits even with no client and no host, until
// the time-out: then the machine goes on, with a warning.
TEST_F(DebugTargetTest, UnansweredHaltEndsAtTheTimeOut)
{
    // The stub is open but no host is attached, so only the 30-second time-out ends the halt.
    GDBTargetOpen();
    GDBTargetSetHaltTimeout(30);
    ASSERT_EQ(GDBTargetBreakSet(0, 0x802010), 0);
    const std::vector<uint32_t> ran = RunFakeLoop(0, {0x802010});
    EXPECT_EQ(ran.size(), 1u);
    // The fake clock reaches 30000 ms over 15000 sleeps, 2 ms per pass as in the halt-loop test.
    EXPECT_EQ(debugtest::fakeNowMs, 30000u) << "whole seconds since the halt began";
    EXPECT_EQ(debugtest::fakeSleeps.size(), 15000u);
    const fakefe::LogLine *warning = fe.FindLog("[GDB] halt-timeout");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text, "[GDB] halt-timeout (30s) with no continue -- auto-resuming (breakpoints stay armed; "
                             "expect this to repeat if the same PC is hit again)\n");
    EXPECT_EQ(warning->level, RETRO_LOG_WARN);
    // The time-out resumes the run but leaves the breakpoint armed.
    EXPECT_EQ(gdbArmed68K, 1) << "the breakpoint stays";
    EXPECT_EQ(GDBTargetHaltedTarget(), -1);
}

TEST_F(DebugTargetTest, OpenAndCloseResetEverything)
{
    RecordingHost host;
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(0, 0x1000), 0);
    ASSERT_EQ(GDBTargetWatchSet(0x2000, 2, 3), 0);
    GDBTargetHaltNext(1);
    // Opening clears breakpoints, watch kinds and halt requests, installs the three targets' ops
    // and the framed output, and keeps the attached host.
    GDBTargetOpen();
    EXPECT_TRUE(gdbSocketOpen);
    EXPECT_TRUE(gdbTablesReady);
    EXPECT_EQ(gdbBp[0].count, 0u);
    EXPECT_EQ(gdbArmed68K + gdbArmedGPU + gdbArmedDSP, 0);
    EXPECT_FALSE(bpmActive);
    EXPECT_EQ(gdbSession.ops[0], GDBJaguarOps());
    EXPECT_EQ(gdbSession.ops[1], GDBGpuOps());
    EXPECT_EQ(gdbSession.ops[2], GDBDspOps());
    EXPECT_EQ(gdbSession.output, GDBSendFramed);
    EXPECT_EQ(gdbSession.gThread, 1);
    EXPECT_EQ(GDBTargetGetDebugHost(), &host.record) << "opening keeps the host";

    GDBTargetSetHaltTimeout(60);
    // Closing also resets the halt time-out to 0, detaches the host and drops the tables.
    GDBTargetClose();
    EXPECT_FALSE(gdbSocketOpen);
    EXPECT_FALSE(gdbTablesReady);
    EXPECT_EQ(gdbHaltTimeoutSeconds, 0);
    EXPECT_EQ(GDBTargetGetDebugHost(), nullptr);
    EXPECT_EQ(GDBTargetHaltReason(), -1);
}

// Breakpoints and watch kinds belong to whoever set them: the client leaving
// keeps the host's, the host detaching keeps the client's.
TEST_F(DebugTargetTest, OwnersKeepTheirBreakpointsWhenTheOtherLeaves)
{
    RecordingHost host;
    host.Attach();
    ASSERT_EQ(GDBTargetBreakSet(0, 0x3000), 0);
    // The host and the client share one slot at $3000. The client's type 1 at $3002 takes a second
    // slot.
    ASSERT_EQ(GDB68KInsertBreak(nullptr, 0, 0x3000, 2), 0);
    ASSERT_EQ(GDB68KInsertBreak(nullptr, 1, 0x3002, 2), 0);
    ASSERT_EQ(GDBTargetWatchSet(0x4000, 2, GDB_WATCH_WRITE), 0);
    // The client's type 3 kind adds to the host's write kind, giving mask 3.
    ASSERT_EQ(GDB68KInsertBreak(nullptr, 3, 0x4000, 2), 0);
    EXPECT_EQ(gdbBp[0].count, 2u) << "one slot for both owners of $3000";
    EXPECT_EQ(gdbWatchKindMask, 3u);

    // When the client leaves, its $3002 breakpoint and its watch kind go. The host's $3000 and
    // GDB_WATCH_WRITE stay, so only $3000 halts.
    GDBTargetClientLeft();
    RunFakeLoop(0, {0x3000, 0x3002});
    ASSERT_EQ(host.calls.size(), 1u) << "the client's own breakpoint is gone";
    EXPECT_EQ(host.calls[0].pc, 0x3000u);
    EXPECT_EQ(gdbWatchKindMask, (uint32_t)GDB_WATCH_WRITE);
    EXPECT_TRUE(bpmActive);

    ASSERT_EQ(GDB68KInsertBreak(nullptr, 0, 0x3000, 2), 0);
    EXPECT_EQ(GDBTargetBreakClear(0, 0x3000), 0);
    EXPECT_EQ(gdbBp[0].count, 1u) << "the host's clear leaves the client's";
    ASSERT_EQ(GDBTargetBreakSet(0, 0x3000), 0);
    // Dropping the host removes its watch kind and its claim on $3000. The client's claim keeps
    // the slot, so $3000 still halts.
    GDBTargetDropOwner(GDB_OWNER_HOST);
    EXPECT_FALSE(bpmActive) << "the host's watch kinds went";
    RunFakeLoop(0, {0x3000});
    EXPECT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(gdbBp[0].count, 1u);
}

// Targets above 2 are ignored or refused, and change nothing.
TEST_F(DebugTargetTest, BadTargetsChangeNothing)
{
    RecordingHost host;
    host.Attach();
    // The GPU breakpoint arms gdbArmedGPU; the bad-target calls that follow must not change it.
    ASSERT_EQ(GDBTargetBreakSet(1, 0x1000), 0);
    GDBBreakBlock before[GDB_TARGETS];
    memcpy(before, gdbBp, sizeof before);
    EXPECT_EQ(GDBTargetBreakSet(3, 0x1000), -1);
    EXPECT_EQ(GDBTargetBreakClear(3, 0x1000), -1);
    EXPECT_EQ(GDBTargetBreakSet(0xFFFFFFFF, 0x1000), -1);
    GDBTargetHaltNext(3);
    GDBTargetHaltNext(-1);
    // Bad targets make the PC check return 0, and GDBHalt does not call the host. Halt requests
    // for them are ignored.
    EXPECT_EQ(GDBCheckPC(3, 0x1000), 0);
    EXPECT_EQ(GDBCheckPC(-1, 0x1000), 0);
    GDBHalt(3, 0, 0x1000);
    EXPECT_EQ(memcmp(before, gdbBp, sizeof before), 0);
    EXPECT_EQ(gdbArmed68K + gdbArmedDSP, 0);
    EXPECT_EQ(gdbArmedGPU, 1);
    EXPECT_TRUE(host.calls.empty());

    GDBTargetClose();
    // A refused set leaves the tables unprepared after a close.
    EXPECT_EQ(GDBTargetBreakSet(5, 0x1000), -1);
    EXPECT_FALSE(gdbTablesReady) << "a refused call does not even prepare the tables";
}

}  // namespace
