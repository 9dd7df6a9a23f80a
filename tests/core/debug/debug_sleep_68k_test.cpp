// A 68000 asleep after STOP inside retro_run: a halt request stops it at
// once between instructions with the stopped state kept, a step runs until
// an interrupt wakes it or for one field, a resume leaves the machine as a
// run never halted, and a GDB client's query, interrupt, step, detach and
// departure are answered within a field. Programs sit at $802100 of the
// synthetic cartridge.
#include "debug/gdbstub.h"
#include "tests/core/debug/debug_target_fixture.h"
#include "tests/support/debug_host.h"
#include "tests/support/frame_crc.h"
#include "tests/support/gdb_client.h"
#include "tests/support/libretro_fixture.h"
#include "tests/support/synthetic_cart.h"

#include <string>
#include <vector>

namespace {

using debughost::RecordingHost;
using gdbclient::Frame;
using gdbclient::Hex;

// STOP #$2700 at $802100: masked, nothing wakes it. It sleeps at $802104.
const uint16_t kDeepSleep[] = {0x4E72, 0x2700, 0x60FA};
const uint32_t kDeepPc = 0x802104;

// The video interrupt wakes it: its level-2 handler at $802200 counts in
// $2000 and acknowledges; the main program sleeps with the mask at 0.
//   MOVE.L #$802200,$100.W / MOVE.W #1,$F000E0 / STOP #$2000 / BRA.S STOP
const uint16_t kLightSleep[] = {0x21FC, 0x0080, 0x2200, 0x0100, 0x33FC, 0x0001, 0x00F0, 0x00E0,
                                0x4E72, 0x2000, 0x60FA};
const uint32_t kLightPc = 0x802114;
const uint32_t kHandler = 0x802200;

struct Sample
{
    uint32_t frame, ram, halflines;
    uint32_t pc;
    bool stopped;
};

class Sleep68KTest : public libretrotest::LibretroTest
{
protected:
    void SetUp() override
    {
        LibretroTest::SetUp();
        debugtest::fakeNowMs = 0;
        debugtest::fakeSleeps.clear();
        GDBTargetSetClock(debugtest::FakeSeconds, debugtest::FakeSleep);
    }

    void TearDown() override
    {
        client.Close();
        GDBSockClose();
        GDBTargetClose();
        gdb_stub_enabled = false;
        gdb_stub_socket_open = false;
        GDBTargetSetClock(nullptr, nullptr);
        LibretroTest::TearDown();
    }

    // The program at $802100 and the handler at $802200 in the cartridge,
    // the 68000 at $802100, run until it sleeps.
    bool Sleeping(const uint16_t *program, size_t words)
    {
        for (size_t i = 0; i < words; i++)
            SetBE16(jaguarMainROM + 0x2100 + 2 * i, program[i]);
        const uint16_t handler[] = {0x5278, 0x2000, 0x33FC, 0x0101, 0x00F0, 0x00E0, 0x4E73};
        for (size_t i = 0; i < sizeof handler / sizeof handler[0]; i++)
            SetBE16(jaguarMainROM + 0x2200 + 2 * i, handler[i]);
        // Awake at $802100 with interrupts masked, as after a reset.
        regs.haltedByStop = 0;
        m68k_set_reg(17, 0x2700);
        m68k_set_reg(16, 0x802100);
        retro_run();
        return m68k_is_stopped() != 0;
    }

    static uint32_t Pc() { return m68k_get_reg(nullptr, 16); }
    static uint32_t Field() { return (uint32_t)TOMGetVP() + 1; }
    Sample Take() const
    {
        return {FrameCRC(), RamCRC(), tomHalflineCalls, Pc(), m68k_is_stopped() != 0};
    }

    // The stub open on a loopback port with the client connected and
    // accepted by the per-field poll.
    void OpenStub()
    {
        GDBSockSetBindMode(0);
        ASSERT_EQ(GDBSockOpen(0), 0);
        GDBTargetOpen();
        gdb_stub_enabled = true;
        gdb_stub_socket_open = true;
        ASSERT_TRUE(client.Connect(GDBSockBoundPort()));
        for (int i = 0; i < 2000 && !GDBSockHasClient(); i++) {
            GDBTargetServicePoll();
            gdbclient::SleepMs(1);
        }
        ASSERT_TRUE(GDBSockHasClient());
    }

    // Sends, then runs fields until the client got `want` or `fields` ran;
    // everything the client got.
    std::string RunUntilReply(const std::string &bytes, const std::string &want, int fields = 3)
    {
        EXPECT_TRUE(client.Send(bytes));
        gdbclient::SleepMs(5);
        std::string got;
        for (int i = 0; i < fields && got.find(want) == std::string::npos; i++) {
            retro_run();
            gdbclient::SleepMs(5);
            got += client.ReadAvailable();
        }
        return got;
    }

    gdbclient::Client client;
};

// A halt requested of a sleeping 68000 comes in the field it is asked in,
// at the instruction after STOP, with the sleep kept and reported; the
// field then completes and the 68000 still sleeps.
TEST_F(Sleep68KTest, ABreakHaltsASleepingProcessorAtOnce)
{
    START_WITH_CART();
    ASSERT_TRUE(Sleeping(kDeepSleep, 3)) << "STOP #$2700 puts the 68000 to sleep";
    ASSERT_EQ(Pc(), kDeepPc);
    RecordingHost host;
    int detail = -1;
    bool stoppedInHalt = false;
    uint32_t halflinesAtHalt = 0;
    host.onPump = [&](int, uint32_t) {
        detail = GDBTargetHaltDetail();
        stoppedInHalt = m68k_is_stopped() != 0;
        halflinesAtHalt = tomHalflineCalls;
    };
    host.Attach();
    GDBTargetHaltNext(0);
    const uint32_t before = tomHalflineCalls;
    const size_t frames = fe.frames.size();
    retro_run();
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].target, 0);
    EXPECT_EQ(host.calls[0].pc, kDeepPc);
    EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAK);
    EXPECT_EQ(detail, GDB_DETAIL_ASLEEP);
    EXPECT_TRUE(stoppedInHalt);
    EXPECT_LT(halflinesAtHalt - before, Field()) << "within the field it was asked in";
    EXPECT_EQ(fe.frames.size(), frames + 1) << "the field completes after the halt";
    EXPECT_TRUE(m68k_is_stopped()) << "the resume leaves it asleep";
    EXPECT_EQ(gdbArmed68K, 0);
    EXPECT_EQ(m68kStoppedHookOn, 0) << "nothing pending: the sleeping slices look no more";
    EXPECT_EQ(GDBTargetHaltDetail(), 0) << "no halt, no detail";
    EXPECT_NE(fe.FindLog("[GDB] halt: target=0 reason=3 pc=$802104 (the 68000 sleeps after STOP)\n"), nullptr);
}

// The debugger table reports the sleep while the halt lasts.
TEST_F(Sleep68KTest, TheTableSaysTheProcessorSleeps)
{
    START_WITH_CART();
    CXDebugSetLoaded(1);
    ASSERT_TRUE(Sleeping(kDeepSleep, 3));
    const cx_debug_iface &t = *CXDebugIface();
    ASSERT_GE(t.size, 208u);
    int reason = 0, detail = -1;
    cx_debug_host host = {24, 0, nullptr, nullptr};
    static int *seenReason, *seenDetail;
    seenReason = &reason;
    seenDetail = &detail;
    host.pump = [](void *, int, uint32_t) {
        *seenReason = CXDebugIface()->halt_reason();
        *seenDetail = CXDebugIface()->halt_detail();
        return 1;
    };
    ASSERT_EQ(t.attach(&host), 1);
    EXPECT_EQ(t.halt_detail(), 0) << "nothing halted";
    t.halt_next(0);
    retro_run();
    EXPECT_EQ(reason, CX_DEBUG_HALT_BREAK);
    EXPECT_EQ(detail, CX_DEBUG_DETAIL_ASLEEP);
    t.detach();
    CXDebugReset();
}

// A step of a sleeping 68000 runs the machine: with nothing to wake it, for
// exactly one field and then halts where it was; woken by the video
// interrupt, at the handler's first instruction.
TEST_F(Sleep68KTest, AStepRunsUntilAnInterruptWakesItOrForOneField)
{
    struct Case
    {
        const char *name;
        const uint16_t *program;
        size_t words;
        uint32_t sleepPc, stepPc;
        int stepDetail;
        bool stoppedAfter;  // at the step's halt
    };
    const Case cases[] = {
        {"nothing wakes it", kDeepSleep, 3, kDeepPc, kDeepPc, GDB_DETAIL_ASLEEP | GDB_DETAIL_SLEEP_STEP, true},
        {"the video interrupt wakes it", kLightSleep, 11, kLightPc, kHandler, GDB_DETAIL_SLEEP_STEP, false},
    };
    START_WITH_CART();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sleeping(c.program, c.words));
        ASSERT_EQ(Pc(), c.sleepPc);
        RecordingHost host({2, 1});  // step, then resume
        std::vector<int> details;
        std::vector<uint32_t> halflines;
        std::vector<bool> stopped;
        host.onPump = [&](int, uint32_t) {
            details.push_back(GDBTargetHaltDetail());
            halflines.push_back(tomHalflineCalls);
            stopped.push_back(m68k_is_stopped() != 0);
        };
        host.Attach();
        GDBTargetHaltNext(0);
        for (int i = 0; i < 3 && host.calls.size() < 2; i++)
            retro_run();
        ASSERT_EQ(host.calls.size(), 2u);
        EXPECT_EQ(host.calls[0].pc, c.sleepPc);
        EXPECT_EQ(details[0], GDB_DETAIL_ASLEEP);
        EXPECT_EQ(host.calls[1].pc, c.stepPc);
        EXPECT_EQ(host.calls[1].reason, GDB_REASON_STEP);
        EXPECT_EQ(details[1], c.stepDetail);
        EXPECT_LE(halflines[1] - halflines[0], Field()) << "at most one field";
        if (c.stoppedAfter) {
            EXPECT_GE(halflines[1] - halflines[0], Field()) << "a whole field for an interrupt to come";
        }
        EXPECT_EQ(stopped[1], c.stoppedAfter);
        host.Detach();
    }
}

// Halting a sleeping 68000 and going on changes nothing the machine does:
// the fields after it match those of a run that was never halted.
TEST_F(Sleep68KTest, AHaltAndResumeLeaveTheMachineAsARunNeverHalted)
{
    START_WITH_CART();
    ASSERT_TRUE(Sleeping(kLightSleep, 11));
    std::vector<uint8_t> state(retro_serialize_size());
    ASSERT_TRUE(retro_serialize(state.data(), state.size()));
    std::vector<Sample> plain;
    for (int i = 0; i < 6; i++) {
        retro_run();
        plain.push_back(Take());
    }
    ASSERT_NE(plain.front().ram, plain.back().ram) << "the interrupts keep counting";

    ASSERT_TRUE(retro_unserialize(state.data(), state.size()));
    RecordingHost host({0, 0, 0, 1});  // held for three passes, then resumed
    host.Attach();
    GDBTargetHaltNext(0);
    std::vector<Sample> halted;
    for (int i = 0; i < 6; i++) {
        retro_run();
        halted.push_back(Take());
    }
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[0].pc, kLightPc);
    for (size_t i = 0; i < plain.size(); i++) {
        SCOPED_TRACE("field " + std::to_string(i));
        EXPECT_EQ(halted[i].frame, plain[i].frame);
        EXPECT_EQ(halted[i].ram, plain[i].ram);
        EXPECT_EQ(halted[i].halflines - halted[0].halflines, plain[i].halflines - plain[0].halflines);
        EXPECT_EQ(halted[i].pc, plain[i].pc);
        EXPECT_EQ(halted[i].stopped, plain[i].stopped);
    }
}

// gdb's attach asks "?": the halt it arms on a sleeping 68000 answers in the
// field that reads it. An interrupt byte after a continue does the same, and
// a step asked while the game runs (gdb still thinking it halted) comes
// back after a field, saying why the pc did not move.
TEST_F(Sleep68KTest, AGdbClientIsAnsweredWithinAFieldWhileTheProcessorSleeps)
{
    START_WITH_CART();
    ASSERT_TRUE(Sleeping(kDeepSleep, 3));
    ASSERT_NO_FATAL_FAILURE(OpenStub());
    RecordingHost host({1});
    host.Attach();
    // Each halt is let go by the host (the program's Continue).
    std::string got = RunUntilReply(Frame("?"), "#", 1);
    EXPECT_EQ(got, "+" + Frame("T05thread:1;")) << "one field";
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].pc, kDeepPc);

    got = RunUntilReply(Frame("g"), "#", 1);
    ASSERT_EQ(got.size(), 1u + 4u + 144u) << got;
    EXPECT_EQ(got.substr(2 + 16 * 8 + 8, 8), "00802104") << "the pc, read between fields: " << got;

    EXPECT_EQ(RunUntilReply(Frame("c"), "#", 1), "+") << "a continue while running waits";
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(RunUntilReply("\x03", "T02", 1),
              Frame("O" + Hex("68000 sleeps after STOP: halted between instructions\n")) + Frame("T02thread:1;"));
    EXPECT_EQ(host.calls.size(), 2u);

    got = RunUntilReply(Frame("s"), "T05", 3);
    EXPECT_EQ(got, "+" + Frame("O" + Hex("68000 still sleeps after STOP: no interrupt woke it in a field\n")) +
                       Frame("T05thread:1;"));
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[2].reason, GDB_REASON_STEP);
    EXPECT_EQ(host.calls[2].pc, kDeepPc);

    char regs[64];
    snprintf(regs, sizeof regs, "68K PC=$%06X SR=$2700 sleeping after STOP\n", kDeepPc);
    got = RunUntilReply(Frame("qRcmd," + Hex("regs")), "OK", 1);
    EXPECT_EQ(got, "+" + Frame("O" + Hex(regs)) + Frame("OK"));
}

// Bad input while the 68000 sleeps: garbage, a bad checksum, a detach
// during a step and a client gone in the middle of a halt leave the game
// running and the stub answering.
TEST_F(Sleep68KTest, ABadClientLeavesTheGameRunning)
{
    START_WITH_CART();
    ASSERT_TRUE(Sleeping(kDeepSleep, 3));
    ASSERT_NO_FATAL_FAILURE(OpenStub());
    RecordingHost host({1});
    host.Attach();

    EXPECT_EQ(RunUntilReply("junk\x03+-$qC#FF" + Frame("qC"), "QC", 1), "-+" + Frame("QC1"));
    EXPECT_TRUE(host.calls.empty()) << "an interrupt nobody waits for halts nothing";

    // A step, and a detach before its field is over: the client's step goes
    // with it, and nothing holds the game.
    ASSERT_TRUE(client.Send(Frame("s")));
    gdbclient::SleepMs(5);
    retro_run();
    gdbclient::SleepMs(5);
    EXPECT_EQ(client.ReadAvailable(), "+") << "no reply before the step's halt";
    EXPECT_TRUE(host.calls.empty()) << "a step of a sleeping 68000 takes a field";
    EXPECT_EQ(RunUntilReply(Frame("D"), "OK", 1), "+" + Frame("OK"));
    EXPECT_TRUE(client.ClosedByPeer());
    const size_t frames = fe.frames.size();
    for (int i = 0; i < 3; i++)
        retro_run();
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(fe.frames.size(), frames + 3);
    EXPECT_EQ(gdbArmed68K, 0);

    // A new client halts the game and leaves in the middle of the halt.
    ASSERT_TRUE(client.Connect(GDBSockBoundPort()));
    host.answers = {0};  // the program keeps it halted
    int passes = 0;
    std::string seen;
    host.onPump = [&](int, uint32_t) {
        if (++passes == 3) {
            seen = client.ReadAvailable();
            client.Close();
        }
    };
    ASSERT_TRUE(client.Send(Frame("?")));
    gdbclient::SleepMs(5);
    retro_run();
    EXPECT_EQ(seen, "+" + Frame("T05thread:1;"));
    EXPECT_GE(passes, 3) << "the halt ended when the client went";
    EXPECT_FALSE(GDBSockHasClient());
    host.onPump = nullptr;
    const size_t calls = host.calls.size();
    for (int i = 0; i < 3; i++)
        retro_run();
    EXPECT_EQ(host.calls.size(), calls) << "the game runs on";
    EXPECT_TRUE(m68k_is_stopped());

    // And the stub still answers the next client.
    ASSERT_TRUE(client.Connect(GDBSockBoundPort()));
    EXPECT_EQ(RunUntilReply(Frame("qC"), "QC", 2), "+" + Frame("QC1"));
}

}  // namespace
