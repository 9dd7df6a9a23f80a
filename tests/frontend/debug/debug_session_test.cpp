// The debugger session without hooks (jobs run inline) over the fake table:
// the reasons it is unusable, the table change, breakpoints and the watch
// against what the core holds, writes and their error texts, halt
// classification, the verdict guards, the reload carry, the live tick and
// the region cache. Symbol lookups are tested here too.
#include "debug/debug_session.h"

#include "tests/frontend/debug/fake_debug_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The fixture records every close reason, halt and resume that the session reports through its
// listener lists, so each test can assert what a change announced. fakedebug::reset runs at both
// ends so that state from one test does not reach the next.
class DebugSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakedebug::reset();
        session.closeListeners.push_back([this](const std::string &reason) { closes.push_back(reason); });
        session.haltListeners.push_back(
            [this](int32_t target, uint32_t pc, int32_t reason) { halts.push_back({target, pc, reason}); });
        session.resumeListeners.push_back([this] { ++resumes; });
    }
    void TearDown() override { fakedebug::reset(); }

    // The fake table handed over with a game running.
    void Usable()
    {
        // A table alone is not enough, because disabledReason also wants content loaded, so both
        // are set.
        session.setIface(&fakedebug::state().table);
        session.setContentLoaded(true);
    }

    // One recorded halt-listener call, kept in halts in arrival order.
    struct SessionHaltSeen {
        int32_t target;
        uint32_t pc;
        int32_t reason;
    };
    cx::DebugSession session;
    std::vector<std::string> closes;
    std::vector<SessionHaltSeen> halts;
    // Counts resume-listener calls; tests compare it with a snapshot taken before each resume.
    int resumes = 0;
};

// A copy of the (target, address) pairs the fake table now holds, compared with the session's own
// list.
std::set<std::pair<uint32_t, uint32_t>> CoreBreaks()
{
    return fakedebug::state().breakpoints;
}

TEST_F(DebugSessionTest, DisabledReasonNamesTheFirstObstacle)
{
    // The obstacles are checked in a fixed order: no table, then hardcore, then no content. Each
    // step clears the reported one so the next shows through.
    session.setContentLoaded(true);
    session.setHardcore(true);
    EXPECT_EQ(session.disabledReason(), "This core build has no debug interface")
        << "no table wins over content and hardcore";
    session.setIface(&fakedebug::state().table);
    EXPECT_EQ(session.disabledReason(), "Disabled while RetroAchievements hardcore mode is on");
    session.setHardcore(false);
    session.setContentLoaded(false);
    EXPECT_EQ(session.disabledReason(), "No game is running");
    session.setContentLoaded(true);
    // An empty reason is what makes usable() true.
    EXPECT_EQ(session.disabledReason(), "");
    EXPECT_TRUE(session.usable());
}

TEST_F(DebugSessionTest, ANewTableEmptiesTheSessionAndClosesToolsWithItsReason)
{
    // Because the serial starts at 1, any view buffer that was filled can be told apart from one
    // that never was.
    EXPECT_EQ(session.viewSerial.load(), 1u) << "a never-filled slot carries 0";
    Usable();
    EXPECT_TRUE(session.tableAttached);
    EXPECT_TRUE(closes.empty()) << "no core before: nothing to close";
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    ASSERT_TRUE(session.setWatch(0x4000, 4, 1));

    const uint64_t serial = session.viewSerial.load();
    // reloading is set before the table change to show that setIface with a non-null table clears
    // it.
    session.reloading = true;
    // A copy at another address counts as a new table. It empties the breakpoints, the watch and
    // the halt, and closes open tools with the reason "reload".
    const cx_debug_iface rebuilt = fakedebug::state().table;
    session.setIface(&rebuilt);
    EXPECT_TRUE(session.breakpoints.empty());
    EXPECT_FALSE(session.watch.on);
    EXPECT_FALSE(session.halted);
    EXPECT_GT(session.viewSerial.load(), serial);
    EXPECT_FALSE(session.reloading) << "a table is present again";
    ASSERT_EQ(closes, std::vector<std::string>{"reload"});

    // Dropping the table closes with "no core". syncCore then finds the same generation and closes
    // nothing more.
    session.setIface(nullptr);
    EXPECT_FALSE(session.tableAttached);
    EXPECT_EQ(closes.back(), "no core");
    EXPECT_EQ(session.disabledReason(), "This core build has no debug interface");
    session.syncCore();
    EXPECT_EQ(closes.size(), 2u) << "the same generation does nothing";
}

TEST_F(DebugSessionTest, ContentAndHardcoreChangesCloseToolsAndDetach)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    ASSERT_TRUE(session.core.attached());
    uint64_t serial = session.viewSerial.load();
    // Turning hardcore on detaches: the close reason is "hardcore", the list is cleared on both
    // sides, and the serial advances so views refill.
    session.setHardcore(true);
    EXPECT_EQ(closes, std::vector<std::string>{"hardcore"});
    EXPECT_TRUE(session.breakpoints.empty()) << "detaching forgets the list";
    EXPECT_TRUE(CoreBreaks().empty());
    EXPECT_FALSE(session.core.attached());
    EXPECT_GT(session.viewSerial.load(), serial);
    // Setting the same hardcore value again sends no second close.
    session.setHardcore(true);
    EXPECT_EQ(closes.size(), 1u) << "unchanged: nothing";
    session.setHardcore(false);

    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    serial = session.viewSerial.load();
    // Content going away closes with "closed" and also detaches the core.
    session.setContentLoaded(false);
    EXPECT_EQ(closes.back(), "closed");
    EXPECT_FALSE(session.core.attached()) << "the core forgot its host";
    EXPECT_GT(session.viewSerial.load(), serial);
}

TEST_F(DebugSessionTest, BreakpointsAreRefusedTwiceOutOfRangeOrByTheCore)
{
    // Before a table is set every add fails. After it, a duplicate of the same pair fails and
    // target 3 is refused.
    EXPECT_FALSE(session.addBreakpoint(0, 0x802000)) << "no table";
    Usable();
    EXPECT_TRUE(session.addBreakpoint(0, 0x802000));
    EXPECT_FALSE(session.addBreakpoint(0, 0x802000));
    EXPECT_EQ(session.breakpoints.size(), 1u);
    EXPECT_FALSE(session.addBreakpoint(3, 0x802010));
    // breakAnswer 0 makes the fake refuse the set, and the session must then keep its list
    // unchanged rather than record a breakpoint the core does not hold.
    fakedebug::state().breakAnswer = 0;
    EXPECT_FALSE(session.addBreakpoint(1, 0xF03000));
    EXPECT_EQ(session.breakpoints.size(), 1u) << "the core refused it";
    fakedebug::state().breakAnswer = 1;
    EXPECT_TRUE(session.addBreakpoint(1, 0xF03000));
    const std::set<std::pair<uint32_t, uint32_t>> both = {{0, 0x802000}, {1, 0xF03000}};
    EXPECT_EQ(CoreBreaks(), both);

    // toggleBreakpoint returns the new state: false after removing an existing pair, true after
    // adding one.
    EXPECT_FALSE(session.toggleBreakpoint(0, 0x802000)) << "removed";
    EXPECT_EQ(CoreBreaks().count({0, 0x802000}), 0u);
    EXPECT_TRUE(session.toggleBreakpoint(0, 0x802000)) << "added again";
    EXPECT_TRUE(session.hasBreakpoint(0, 0x802000));

    // Disabling keeps the entry in the session's list but takes it off the core. The re-added pair
    // sits at index 1, after the GPU one, because toggling it back appended it.
    session.setBreakpointEnabled(0, 0x802000, false);
    EXPECT_FALSE(session.breakpoints[1].enabled);
    EXPECT_EQ(CoreBreaks().count({0, 0x802000}), 0u);
    EXPECT_EQ(session.enabledBreakpoints().size(), 1u);
    session.setBreakpointEnabled(0, 0x802000, true);
    EXPECT_EQ(CoreBreaks().count({0, 0x802000}), 1u);

    session.clearBreakpoints();
    EXPECT_TRUE(session.breakpoints.empty());
    EXPECT_TRUE(CoreBreaks().empty());
}

TEST_F(DebugSessionTest, AttachSetsTheListAndWatchOnTheCoreOnce)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    // The first add attaches to the core, and later adds reuse that attachment, so attachCalls
    // stays at 1.
    EXPECT_EQ(fakedebug::state().attachCalls.load(), 1);
    ASSERT_TRUE(session.addBreakpoint(0, 0x802004));
    EXPECT_EQ(fakedebug::state().attachCalls.load(), 1) << "attached lazily, once";
    // With attachAnswer 0 the next attach fails, and the add fails with it, leaving the list empty
    // after the detach.
    fakedebug::state().attachAnswer = 0;
    session.detach();
    EXPECT_FALSE(session.addBreakpoint(0, 0x802000)) << "the core refuses the host";
    EXPECT_TRUE(session.breakpoints.empty());
}

TEST_F(DebugSessionTest, WatchWindowsMustEndWithinSixteenMegabytes)
{
    Usable();
    struct Case {
        uint32_t address, length, kind;
        bool accepted;
    };
    // A two-byte window at 0xFFFFFF would end past 16 MiB, while sixteen bytes at 0xFFFFF0 end
    // exactly at it. Length 0, kind 4 and a start of 0x1000000 are refused. Kind 6 is accepted and
    // stored as 6 & 3 = 2.
    const Case cases[] = {
        {0xFFFFFF, 2, 1, false}, {0xFFFFF0, 16, 3, true}, {0x4000, 4, 4, false},
        {0x4000, 0, 1, false},   {0x1000000, 1, 1, false}, {0x4000, 4, 6, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(session.setWatch(c.address, c.length, c.kind), c.accepted)
            << std::hex << c.address << " " << c.length << " " << c.kind;
    // Only the last accepted window is on the fake, because each accepted setWatch replaces the
    // one before.
    EXPECT_TRUE(fakedebug::state().watchOn);
    EXPECT_EQ(fakedebug::state().watchAddress, 0x4000u) << "the new window replaced the old";
    EXPECT_EQ(fakedebug::state().watchKind, 2u) << "the kind's two low bits";
    EXPECT_EQ(session.watch.kind, 2u);

    session.clearWatch();
    EXPECT_FALSE(session.watch.on);
    EXPECT_FALSE(fakedebug::state().watchOn);

    fakedebug::state().table.size = 184; // an older core without the watch slots
    EXPECT_FALSE(session.setWatch(0x4000, 4, 1));
    fakedebug::state().table.size = sizeof(cx_debug_iface);
    // A core that answers 0 to the watch call makes setWatch fail and leaves the session's watch
    // off.
    fakedebug::state().watchAnswer = 0;
    EXPECT_FALSE(session.setWatch(0x4000, 4, 1));
    EXPECT_FALSE(session.watch.on);
}

TEST_F(DebugSessionTest, WritesReportTheirCodeAndAdvanceTheSerial)
{
    // Writes return the byte count or a negative code, and lastError keeps the same code: -4
    // without a table, -1 for a length of 3.
    EXPECT_EQ(session.pokeU(0x400, 2, 0x1234), -4) << "no table";
    EXPECT_EQ(session.lastError, -4);
    Usable();
    EXPECT_EQ(session.pokeU(0x400, 3, 1), -1);
    EXPECT_EQ(session.lastError, -1);

    uint64_t serial = session.viewSerial.load();
    // A successful four-byte write sets lastError to 0, sends flags 0 while register writes are
    // off, and advances viewSerial so that views reread.
    EXPECT_EQ(session.pokeU(0x400, 4, 0x12345678), 4);
    EXPECT_EQ(session.lastError, 0);
    EXPECT_EQ(fakedebug::state().lastPokeFlags, 0u);
    EXPECT_GT(session.viewSerial.load(), serial);
    uint32_t value = 0;
    // Reads assemble bytes big-endian, so two bytes at 0x401 are the middle bytes 0x34 and 0x56 of
    // the word written at 0x400.
    ASSERT_TRUE(session.readU(0x400, 4, value));
    EXPECT_EQ(value, 0x12345678u) << "big-endian both ways";
    ASSERT_TRUE(session.readU(0x401, 2, value));
    EXPECT_EQ(value, 0x3456u);
    EXPECT_FALSE(session.readU(0x400, 3, value));

    // With allowRegisterWrites on, the flags sent become 1. The fake still fails the write at
    // 0x400000, and the failed write leaves viewSerial unchanged.
    session.allowRegisterWrites = true;
    serial = session.viewSerial.load();
    EXPECT_EQ(session.pokeU(0x400000, 1, 1), -1) << "outside the fake's memory";
    EXPECT_EQ(fakedebug::state().lastPokeFlags, 1u);
    EXPECT_EQ(session.lastError, -1);
    EXPECT_EQ(session.viewSerial.load(), serial);

    // Hardcore blocks writes with -4 even though a table is present.
    session.setHardcore(true);
    EXPECT_EQ(session.pokeU(0x400, 1, 1), -4);

    // Each known negative code has its own message. 0 and a positive count give an empty string,
    // while -5 and any unknown code give "write refused".
    const std::pair<int32_t, const char *> texts[] = {
        {0, ""},
        {5, ""},
        {-1, "address is outside the Jaguar's memory map"},
        {-2, "register writes are off (tick \"Allow register writes\"); the CD registers are never writable"},
        {-3, "that region is read-only (ROM)"},
        {-4, "no game is running"},
        {-5, "write refused"},
        {-100, "write refused"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(cx::DebugSession::errorText(t.first), t.second) << t.first;
}

TEST_F(DebugSessionTest, ReadsNeedTheWholeLength)
{
    // The vector is pre-filled to show that a failed read empties it rather than leaving old
    // bytes.
    std::vector<uint8_t> out{1, 2};
    EXPECT_FALSE(session.read(0, out, 4));
    EXPECT_TRUE(out.empty());
    Usable();
    // A zero-length read fails as well.
    EXPECT_FALSE(session.read(0, out, 0));
    ASSERT_TRUE(session.read(0x10, out, 3));
    // The expected bytes follow address*7+3, so three bytes at 0x10 are 0x73, 0x7A and 0x81.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x10 * 7 + 3, 0x11 * 7 + 3, 0x12 * 7 + 3}));
    // Four bytes at 0x1FFFFE run past the fake's memory. The read fails whole rather than
    // returning the bytes that exist, and it empties the output.
    EXPECT_FALSE(session.read(0x1FFFFE, out, 4)) << "past the end";
    EXPECT_TRUE(out.empty());
}

TEST_F(DebugSessionTest, RegionsAreAskedAgainWhileNoneAnsweredAndStopAtSixtyFour)
{
    Usable();
    // An empty answer is not cached, so the next call asks again. A non-empty answer is cached
    // until a new table arrives, and the 100 offered then are cut to 64.
    fakedebug::state().regionCount = 0;
    EXPECT_TRUE(session.regions().empty());
    fakedebug::state().regionCount = 2;
    EXPECT_EQ(session.regions().size(), 2u) << "asked again";
    fakedebug::state().regionCount = 100;
    EXPECT_EQ(session.regions().size(), 2u) << "cached";
    const cx_debug_iface rebuilt = fakedebug::state().table;
    session.setIface(&rebuilt);
    EXPECT_EQ(session.regions().size(), 64u);
}

// Halts as the core records them; debug_core_test's helpers stand in for
// the pump.
TEST_F(DebugSessionTest, HaltsAreClassifiedAsOwnOrForeign)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    // The filter claims a breakpoint that the list lacks (target 1 at 0xF03010), so a breakpoint
    // halt there counts as the session's own.
    session.breakpointFilter = [](int32_t target, uint32_t pc) { return target == 1 && pc == 0xF03010; };
    struct Case {
        const char *name;
        int32_t target;
        uint32_t pc;
        int32_t reason;
        bool watchOn, ownNext, requested;
        bool foreign;
    };
    // Reasons are 1 breakpoint, 2 step, 3 break and 4 watchpoint. A halt is foreign when nothing
    // of the session's explains it: an unlisted breakpoint, a watch halt with the watch off, or a
    // break or step with neither a haltNextOwned mark nor ownRequestPending.
    const Case cases[] = {
        {"listed breakpoint", 0, 0x802000, 1, false, false, false, false},
        {"filter's breakpoint", 1, 0xF03010, 1, false, false, false, false},
        {"unknown breakpoint", 0, 0x802100, 1, false, false, false, true},
        {"own watch", 0, 0x802100, 4, true, false, false, false},
        {"watch while off", 0, 0x802100, 4, false, false, false, true},
        {"owned break", 0, 0x802100, 3, false, true, false, false},
        {"unmarked requested break", 0, 0x802100, 3, false, false, true, false},
        {"unmarked break", 0, 0x802100, 3, false, false, false, true},
        {"requested step", 0, 0x802100, 2, false, false, true, false},
        {"foreign step", 0, 0x802100, 2, false, false, false, true},
    };
    for (const Case &c : cases) {
        if (c.watchOn)
            ASSERT_TRUE(session.setWatch(0x4000, 2, 1));
        else
            session.clearWatch();
        if (c.ownNext)
            session.core.haltNextOwned(0);
        // ownRequestPending is set on each row, and syncHalt must clear it whatever the
        // classification.
        session.ownRequestPending = c.requested;
        const size_t before = halts.size();
        const uint64_t serial = session.viewSerial.load();
        // noteHalt writes the halt into the core's record as the pump would, and syncHalt then
        // reads it into the session.
        cx::debug_core_test::noteHalt(session.core, c.target, c.pc, c.reason);
        session.syncHalt();
        EXPECT_TRUE(session.halted) << c.name;
        EXPECT_EQ(session.haltEpoch, session.core.halt().epoch) << c.name;
        EXPECT_EQ(session.foreignHalt, c.foreign) << c.name;
        EXPECT_FALSE(session.ownRequestPending) << c.name;
        EXPECT_GT(session.viewSerial.load(), serial) << c.name;
        ASSERT_EQ(halts.size(), before + 1) << c.name;
        EXPECT_EQ(halts.back().pc, c.pc) << c.name;
        // A second syncHalt on the same epoch must not announce the halt again.
        session.syncHalt();
        EXPECT_EQ(halts.size(), before + 1) << c.name << ": once per epoch";
        const int resumesBefore = resumes;
        // After noteResume the record is no longer halted, so syncHalt clears halted and fires
        // exactly one resume.
        cx::debug_core_test::noteResume(session.core);
        session.syncHalt();
        EXPECT_FALSE(session.halted) << c.name;
        EXPECT_EQ(resumes, resumesBefore + 1) << c.name;
    }
}

TEST_F(DebugSessionTest, ResumeAndStepAnswerOnlyTheShownLiveHalt)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    // Verdicts are offered only for a halt that syncHalt has shown and that is still the core's
    // current one. A pendingVerdict of 0 means none is offered.
    session.resume();
    EXPECT_EQ(session.core.pendingVerdict(), 0) << "nothing shown";

    cx::debug_core_test::noteHalt(session.core, 0, 0x802000, 1);
    session.resume();
    EXPECT_EQ(session.core.pendingVerdict(), 0) << "not shown yet";
    session.syncHalt();
    ASSERT_TRUE(session.haltLive());

    // While releasesInFlight is nonzero, step offers nothing.
    session.releasesInFlight.store(1);
    session.step();
    EXPECT_EQ(session.core.pendingVerdict(), 0) << "a detach is being released";
    session.releasesInFlight.store(0);

    // A step offers verdict 2 and sets ownRequestPending so its coming halt counts as the
    // session's own. A resume after it overwrites the pending verdict with 1.
    session.step();
    EXPECT_EQ(session.core.pendingVerdict(), 2);
    EXPECT_TRUE(session.ownRequestPending);
    session.resume();
    EXPECT_EQ(session.core.pendingVerdict(), 1) << "a later verdict replaces an earlier";

    // The record moved on to a new halt the interface has not seen.
    cx::debug_core_test::noteResume(session.core);
    cx::debug_core_test::noteHalt(session.core, 0, 0x802004, 2);
    // The session still shows the old epoch, so haltLive is false and resume offers nothing that
    // takeVerdict could pick up at the new epoch.
    EXPECT_FALSE(session.haltLive());
    const uint64_t stale = session.core.halt().epoch;
    EXPECT_EQ(session.core.takeVerdict(stale), 0);
    session.resume();
    EXPECT_EQ(session.core.takeVerdict(stale), 0) << "the shown epoch is stale";
}

// Continue from the program while a gdb client is attached lets the game go
// and says that gdb still believes it halted, wherever the halt came from:
// gdb's request, the program's Break (F9, Tools > Break) or a breakpoint
// (gdb was told of each). A stub with nobody attached and a Continue that
// offers nothing say nothing.
TEST_F(DebugSessionTest, ContinuingWhileGdbIsAttachedSaysGdbStillBelievesItHalted)
{
    Usable();
    std::vector<std::string> notices;
    session.notice = [&](const std::string &text) { notices.push_back(text); };
    using Stub = cx::GdbStubStatus;
    // Origin picks how the halt is made. Gdb is a break with no own mark, so it is foreign. Break
    // sets ownRequestPending first, and Breakpoint halts on the listed 0x802108.
    enum Origin { Gdb, Break, Breakpoint };
    const struct {
        const char *name;
        Origin origin;
        Stub::State stub;
        bool live;
        bool notice;
    } cases[] = {
        {"gdb's halt, gdb attached", Gdb, Stub::Client, true, true},
        {"the program's Break, gdb attached", Break, Stub::Client, true, true},
        {"a breakpoint of the program, gdb attached", Breakpoint, Stub::Client, true, true},
        {"gdb's halt, gdb gone", Gdb, Stub::Listening, true, false},
        {"the program's Break, no stub", Break, Stub::Closed, true, false},
        {"a breakpoint of the program, gdb gone", Breakpoint, Stub::Listening, true, false},
        {"a halt that already ended", Break, Stub::Client, false, false},
    };
    ASSERT_TRUE(session.addBreakpoint(0, 0x802108));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        // Each row sets the stub's state first. Only Client together with a live halt produces the
        // notice.
        session.gdbStub.note(c.stub, "127.0.0.1:2345");
        if (c.origin == Break)
            session.ownRequestPending = true;
        if (c.origin == Breakpoint)
            cx::debug_core_test::noteHalt(session.core, 0, 0x802108, 1);
        else
            cx::debug_core_test::noteHalt(session.core, 0, 0x802104, 3);
        session.syncHalt();
        ASSERT_EQ(session.foreignHalt, c.origin == Gdb);
        // For the row that is not live the halt ends before resume, so resume offers no verdict
        // and says nothing.
        if (!c.live)
            cx::debug_core_test::noteResume(session.core);
        session.resume();
        EXPECT_EQ(session.core.pendingVerdict(), c.live ? 1 : 0);
        ASSERT_EQ(notices.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(notices[0], cx::kGdbStillHaltedText);
            EXPECT_NE(notices[0].find("gdb is attached and still believes the game is halted"), std::string::npos);
        }
        // Each row takes any offered verdict and ends the halt, so the next row starts from a
        // running core.
        session.core.takeVerdict(session.core.halt().epoch);
        if (c.live)
            cx::debug_core_test::noteResume(session.core);
        session.syncHalt();
    }
}

// What the halt of a sleeping 68000 says, and that nothing else says it.
TEST(DebugSleepText, SaysHowThe68000SleepsAndHowAStepOfItEnded)
{
    // Only a halted target 0 gets text. ASLEEP alone names the STOP operand, or with -1 names
    // none. Adding SLEEP_STEP says the step ran a whole field, and SLEEP_STEP alone says an
    // interrupt woke the 68000.
    const struct {
        bool halted;
        int32_t target;
        uint32_t sleep;
        int32_t operand;
        const char *text;
    } cases[] = {
        {true, 0, CX_DEBUG_DETAIL_ASLEEP, 0x2700, "The 68000 sleeps after STOP #$2700; halted between instructions"},
        {true, 0, CX_DEBUG_DETAIL_ASLEEP, -1, "The 68000 sleeps after a STOP; halted between instructions"},
        {true, 0, CX_DEBUG_DETAIL_ASLEEP | CX_DEBUG_DETAIL_SLEEP_STEP, 0x2000,
         "The step ran a whole field: no interrupt woke the 68000, which sleeps after STOP #$2000"},
        {true, 0, CX_DEBUG_DETAIL_SLEEP_STEP, -1,
         "The step ended when an interrupt woke the 68000: halted at its handler's first instruction"},
        {true, 0, 0, 0x2700, ""},
        {true, 1, CX_DEBUG_DETAIL_ASLEEP, 0x2700, ""},
        {false, 0, CX_DEBUG_DETAIL_ASLEEP, 0x2700, ""},
    };
    for (const auto &c : cases) {
        cx::DebugHalt halt;
        halt.halted = c.halted;
        halt.target = c.target;
        halt.sleep = c.sleep;
        halt.stopOperand = c.operand;
        EXPECT_EQ(cx::dbgSleepText(halt), c.text) << c.target << " " << c.sleep << " " << c.operand;
    }
}

TEST_F(DebugSessionTest, BreakNowAttachesAndAsksTheCoreToHalt)
{
    // breakNow does nothing without a table or for target 3. For a valid target it attaches, asks
    // the core for one halt and marks the request as the session's own.
    session.breakNow(0);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 0) << "no table";
    Usable();
    session.breakNow(3);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 0);
    session.breakNow(1);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 1);
    EXPECT_TRUE(session.core.attached());
    EXPECT_TRUE(session.ownRequestPending);
}

TEST_F(DebugSessionTest, ReleaseTakesBreakpointsOffAHaltAndRearmSetsThemAgain)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    ASSERT_TRUE(session.setWatch(0x4000, 2, 1));
    cx::debug_core_test::noteHalt(session.core, 0, 0x802000, 1);
    session.syncHalt();
    // releaseHalt takes the breakpoints and the watch off the core and offers PumpResume but stays
    // attached, so rearmBreakpoints can restore both from the session's lists.
    session.releaseHalt();
    EXPECT_TRUE(CoreBreaks().empty());
    EXPECT_FALSE(fakedebug::state().watchOn);
    EXPECT_EQ(session.core.pendingVerdict(), cx::DebugCore::PumpResume) << "the halt is let go";
    EXPECT_TRUE(session.core.attached());
    session.rearmBreakpoints();
    EXPECT_EQ(CoreBreaks().size(), 1u);
    EXPECT_TRUE(fakedebug::state().watchOn);
    const int sets = fakedebug::state().breakSetCalls.load();
    // A second rearm with no release in between sets nothing, as breakSetCalls shows.
    session.rearmBreakpoints();
    EXPECT_EQ(fakedebug::state().breakSetCalls.load(), sets) << "only once per release";
}

TEST_F(DebugSessionTest, DetachForgetsBreakpointsAndWatch)
{
    Usable();
    ASSERT_TRUE(session.addBreakpoint(0, 0x802000));
    ASSERT_TRUE(session.setWatch(0x4000, 2, 1));
    // Detach clears the session's breakpoints and watch, drops the attachment, leaves no release
    // in flight and calls the core's detach once.
    session.detach();
    EXPECT_TRUE(session.breakpoints.empty());
    EXPECT_FALSE(session.watch.on);
    EXPECT_FALSE(session.core.attached());
    EXPECT_FALSE(session.sessionAttached);
    EXPECT_EQ(session.releasesInFlight.load(), 0);
    EXPECT_EQ(fakedebug::state().detachCalls.load(), 1);
}

TEST_F(DebugSessionTest, RebindMovesEntriesToTheirSymbolsAndDropsDuplicates)
{
    session.symbols.setSymbols({{"start", 0x4000, false}, {"loop", 0x5000, false}});
    cx::DebugCarry carry;
    // A default carry has a watch length and access of 1.
    EXPECT_EQ(carry.watchLength, 1u);
    EXPECT_EQ(carry.watchAccess, 1u);
    cx::DebugBreakpoint a;
    // bindSymbol names the nearest symbol at or below the address and the distance from it, so
    // 0x4010 becomes start+0x10.
    session.bindSymbol(0x4010, a.symbol, a.offset);
    EXPECT_EQ(a.symbol, "start");
    EXPECT_EQ(a.offset, 0x10);
    EXPECT_EQ(cx::DebugSession::boundName(a.symbol, a.offset), "start+$10");
    EXPECT_EQ(cx::DebugSession::boundName("start", 0), "start");
    EXPECT_EQ(cx::DebugSession::boundName("", 0), "");
    a.address = 0x4010;
    cx::DebugBreakpoint b = a;
    b.symbol = "loop";
    b.offset = 0;
    b.address = 0x5000;
    cx::DebugBreakpoint lost = a;
    lost.symbol = "gone";
    lost.address = 0x6000;
    carry.breakpoints = {a, b, lost};
    carry.watchOn = true;
    carry.watchSymbol = "loop";
    carry.watchOffset = 0;
    carry.watchAddress = 0x5000;
    carry.watchLength = 0x100;

    // The rebuilt program: start moved to an odd address, loop lands on
    // start's new breakpoint, the watch near the top of memory.
    session.symbols.setSymbols({{"start", 0x4101, false}, {"loop", 0x4110, false}});
    // start+$10 is now 0x4111, made even as 0x4110. loop's new address is also 0x4110, so b is
    // dropped and a, listed first, stays. lost keeps 0x6000 and the watch follows loop.
    EXPECT_EQ(session.rebind(carry), 3);
    ASSERT_EQ(carry.breakpoints.size(), 2u);
    EXPECT_EQ(carry.breakpoints[0].address, 0x4110u) << "the odd sum made even";
    EXPECT_EQ(carry.breakpoints[0].symbol, "start") << "the first of two on one address is kept";
    EXPECT_EQ(carry.breakpoints[1].address, 0x6000u) << "an unknown symbol keeps its address";
    EXPECT_EQ(carry.watchAddress, 0x4110u);

    // With loop at 0xFFFFF8 only 8 bytes remain below 16 MiB, so the 0x100-byte watch is cut to 8
    // and rebind returns 1.
    session.symbols.setSymbols({{"loop", 0xFFFFF8, false}});
    EXPECT_EQ(session.rebind(carry), 1);
    EXPECT_EQ(carry.watchLength, 8u) << "cut to end at 16 MiB";
}

TEST_F(DebugSessionTest, ArmOnCoreSetsTheCarryAndOwnsTheBootHalt)
{
    Usable();
    cx::DebugCarry carry;
    cx::DebugBreakpoint bp;
    bp.address = 0x802000;
    cx::DebugBreakpoint off = bp;
    off.address = 0x802008;
    off.enabled = false;
    carry.breakpoints = {bp, off};
    carry.watchOn = true;
    carry.watchAddress = 0x4000;
    carry.watchLength = 4;
    // armOnCore sets only the enabled breakpoints and the watch on the core, and with true it asks
    // for one halt. The halt that follows counts as the session's own.
    ASSERT_TRUE(session.armOnCore(carry, true));
    EXPECT_EQ(CoreBreaks(), (std::set<std::pair<uint32_t, uint32_t>>{{0, 0x802000}}));
    EXPECT_TRUE(fakedebug::state().watchOn);
    EXPECT_EQ(fakedebug::state().haltNextCalls.load(), 1);

    // adopt takes the carry into the session's lists, disabled entries included, and marks the
    // session attached.
    session.adopt(carry, true);
    EXPECT_EQ(session.breakpoints.size(), 2u);
    EXPECT_TRUE(session.watch.on);
    EXPECT_TRUE(session.sessionAttached);
    cx::debug_core_test::noteHalt(session.core, 0, 0x802000, 3);
    session.syncHalt();
    EXPECT_FALSE(session.foreignHalt) << "the boot halt is the session's own break";

    // With the table shrunk to 184 bytes, adopt leaves the watch off.
    fakedebug::state().table.size = 184;
    session.adopt(carry, true);
    EXPECT_FALSE(session.watch.on) << "the table cannot watch";

    // After a detach, with attach refused, armOnCore fails.
    session.core.detach();
    fakedebug::state().attachAnswer = 0;
    EXPECT_FALSE(session.armOnCore(carry, false));
}

TEST_F(DebugSessionTest, LiveTicksAdvanceTheSerialTenTimesASecond)
{
    const uint64_t start = session.viewSerial.load();
    double t = 0.0;
    // 63 ticks 16 ms apart cover about one second. Live ticks advance viewSerial about ten times,
    // and 8 to 11 are allowed for where the tenth-second edges fall.
    for (int i = 0; i < 63; ++i, t += 0.016)
        session.tick(t, true);
    const uint64_t live = session.viewSerial.load() - start;
    EXPECT_GE(live, 8u);
    EXPECT_LE(live, 11u);
    // The first tick that is not live advances the serial once more, and later ones do not.
    session.tick(t, false);
    EXPECT_EQ(session.viewSerial.load() - start, live + 1);
    session.tick(t + 1.0, false);
    EXPECT_EQ(session.viewSerial.load() - start, live + 1) << "once, then not again";
    // The tick at 5.0 advances the serial. The tick at 1.0 is earlier than the last one, so it
    // restarts the interval and advances it too.
    session.tick(5.0, true);
    session.tick(1.0, true);
    EXPECT_EQ(session.viewSerial.load() - start, live + 3) << "a clock behind the last tick restarts";
}

TEST_F(DebugSessionTest, WakeViewsKeepsOneFillInFlight)
{
    Usable();
    std::vector<std::function<void()>> posted;
    // postCoreHook collects jobs instead of running them, so the test decides when the fill
    // happens.
    session.postCoreHook = [&posted](std::function<void()> job) { posted.push_back(std::move(job)); };
    cx::ViewRequest request;
    request.kind = cx::ViewRequest::Memory;
    request.address = 0x400;
    request.length = 16;
    const uint32_t id = session.views.set(0, request);
    // Two wakes before the job runs post only one fill.
    session.wakeViews();
    session.wakeViews();
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    cx::ViewBuffer buffer;
    ASSERT_TRUE(session.views.read(id, buffer));
    // The filled buffer carries the viewSerial current when the fill ran. A wake with that serial
    // unchanged posts nothing, and a newer serial posts again.
    EXPECT_EQ(buffer.serial, session.viewSerial.load());
    session.wakeViews();
    EXPECT_EQ(posted.size(), 1u) << "nothing stale";
    session.viewSerial.fetch_add(1);
    session.wakeViews();
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(DebugSessionTest, CoreJobKeepsOneRequestOutstanding)
{
    Usable();
    std::vector<std::function<void()>> posted;
    session.postCoreHook = [&posted](std::function<void()> job) { posted.push_back(std::move(job)); };
    cx::CoreJob<int> job;
    // submit posts one job and refuses a second while the first is outstanding. take fails until
    // the posted job runs, then returns its result once and clears busy.
    EXPECT_TRUE(job.submit(session, [](const cx_debug_iface *table) { return table ? (int)table->size : -1; }));
    EXPECT_FALSE(job.submit(session, [](const cx_debug_iface *) { return 0; }));
    int value = 0;
    EXPECT_FALSE(job.take(value));
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    ASSERT_TRUE(job.take(value));
    EXPECT_EQ(value, (int)sizeof(cx_debug_iface));
    EXPECT_FALSE(job.take(value)) << "taken";
    EXPECT_FALSE(job.busy());
}

TEST(SymbolStoreLookups, NearestSkipsAbsolutesAndTakesTheFirstOfEqualValues)
{
    cx::SymbolStore store;
    // ensure reports false while no symbols are set, yet resolve still parses bare hex and trims
    // the spaces.
    EXPECT_FALSE(store.ensure());
    std::string unused;
    uint32_t address = 0;
    EXPECT_TRUE(store.resolve(" 802000 ", address)) << "hex without symbols";
    EXPECT_EQ(address, 0x802000u);
    store.setSymbols({{"main", 0x802000, false},
                      {"entry", 0x802000, false},
                      {"SIZE", 0x802008, true},
                      {"data", 0x804000, false}});
    EXPECT_TRUE(store.ensure());
    std::string name;
    uint32_t offset = 0;
    // At 0x80200A, main and entry both sit at 0x802000 and SIZE at 0x802008 is absolute, so main
    // wins with an offset of 10.
    ASSERT_TRUE(store.nearest(0x80200A, 1024, name, offset));
    EXPECT_EQ(name, "main") << "the absolute skipped, first in table order";
    EXPECT_EQ(offset, 10u);
    name = "kept";
    // 0x803000 is 0x1000 past main, over the limit of 1024, so the lookup fails and leaves name
    // untouched.
    EXPECT_FALSE(store.nearest(0x803000, 1024, name, offset));
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(store.nearest(0x801000, 1024, name, offset)) << "below every symbol";
    // describe builds name+$offset from the nearest symbol, omits a zero offset, and gives an
    // empty string when no symbol is within range.
    EXPECT_EQ(store.describe(0x802000, 1024), "main");
    EXPECT_EQ(store.describe(0x804010, 1024), "data+$10");
    EXPECT_EQ(store.describe(0x900000, 1024), "");
    // at matches only an exact address.
    ASSERT_NE(store.at(0x802000), nullptr);
    EXPECT_EQ(store.at(0x802000)->name, "main");
    EXPECT_EQ(store.at(0x802002), nullptr);
}

TEST(SymbolStoreLookups, ResolveAndAnnotate)
{
    cx::SymbolStore store;
    // Without symbols, annotate returns the row unchanged.
    EXPECT_EQ(store.annotate("move.l $802000,d0"), "move.l $802000,d0");
    store.setSymbols({{"main", 0x802000, false}, {"data", 0x804000, false}});
    struct Case {
        const char *text;
        bool ok;
        uint32_t address;
    };
    // "$1802000" resolves to 0x802000, so bits above 24 are dropped. "main+zz" fails on its offset
    // and "nothing+4" on its symbol.
    const Case cases[] = {
        {"main", true, 0x802000},   {" data+10 ", true, 0x804010}, {"$1802000", true, 0x802000},
        {"0x4000", true, 0x4000},   {"", false, 0},                 {"nothing", false, 0},
        {"main+zz", false, 0},      {"nothing+4", false, 0},
    };
    for (const Case &c : cases) {
        uint32_t address = 0xDEAD;
        EXPECT_EQ(store.resolve(c.text, address), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address) << c.text;
        }
    }
    // Each address operand that exactly matches a symbol appends "  ; name" in operand order,
    // while $802002 matches none and adds nothing.
    EXPECT_EQ(store.annotate("move.l $802000,$804000"), "move.l $802000,$804000  ; main  ; data");
    EXPECT_EQ(store.annotate("bra $802002"), "bra $802002");
}

// A listing row names a symbol only for an operand that is an address: an
// absolute operand, a branch target or a PC-relative operand's target, on
// the 68000's rows and the RISC processors' alike. Immediates,
// displacements and data words name nothing, though a symbol has their
// value.
TEST(SymbolStoreLookups, AnnotateNamesOnlyAddresses)
{
    cx::SymbolStore store;
    // vectors is absolute yet still names $0.w, so annotation, unlike nearest, keeps absolutes.
    // $8000.w names shadow at 0xFF8000 because a short address is sign-extended.
    store.setSymbols({{"vectors", 0x0, true},
                      {"low", 0x10, false},
                      {"offset", 0x19A, false},
                      {"illegal", 0x4AFC, false},
                      {"table", 0x801E66, false},
                      {"main", 0x802000, false},
                      {"shadow", 0xFF8000, false},
                      {"gpu_loop", 0xF03010, false}});
    // Immediates such as #$802000 and displacements such as ($10,A0) name nothing even where a
    // symbol has that value. PC-relative rows name the target printed after the semicolon, and the
    // GPU's jr names its arrow target.
    const struct {
        const char *row;
        const char *names;
    } cases[] = {
        {"moveq   #$0, D0", ""},
        {"move.l  #$802000, D0", ""},
        {"link    A6, #-$10", ""},
        {"stop    #$4afc", ""},
        {"move.w  $0.w, D0", "  ; vectors"},
        {"move.w  D0, $8000.w", "  ; shadow"},
        {"jsr     $802000.l", "  ; main"},
        {"move.l  #$10, $802000.l", "  ; main"},
        {"bra     $802000", "  ; main"},
        {"dbra    D0, $802000", "  ; main"},
        {"move.w  ($10,A0), D1", ""},
        {"movep.w ($10,A0), D1", ""},
        {"move.w  ($10,PC,D0.w), D1", ""},
        {"move.l  (-$19a,PC), (A0)+; ($801e66)", "  ; table"},
        {"move.l  ($19a,PC), D0; ($802000)", "  ; main"},
        {"dc.w $4afc; ILLEGAL", ""},
        {"dc.w    $4afc; opcode 1010", ""},
        {"movei   #$00F03010, r1", ""},
        {"jr      NZ, -3 -> $F03010", "  ; gpu_loop"},
        {"load    (r14+$10), r20", ""},
    };
    // Each row is expected back unchanged with its names appended.
    for (const auto &c : cases)
        EXPECT_EQ(store.annotate(c.row), std::string(c.row) + c.names) << c.row;
}

}  // namespace
