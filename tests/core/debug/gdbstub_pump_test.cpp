// The GDB stub's pump over a raw loopback client: framing on the wire,
// acknowledgements, packets split or joined by the transport, clients
// leaving, and which halts answer the client with a stop reply.
#include "tests/core/debug/gdb_stub_fixture.h"

#include "libretro/cx_frontend_ext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gdbclient::Frame;
using GdbPumpTest = gdbstubtest::GdbStubTest;

}  // namespace

TEST_F(GdbPumpTest, TwoPacketsInOneWriteAreAnsweredInOrderInOnePump)
{
    Attach();
    EXPECT_NE(fe.FindLog("[GDB] client attached\n", RETRO_LOG_INFO), nullptr);
    EXPECT_EQ(GDBSockHasClientAttachEvent(), 1);
    EXPECT_EQ(GDBSockHasClientAttachEvent(), 0) << "once";
    ASSERT_TRUE(client.Send(Frame("qfThreadInfo") + Frame("qsThreadInfo")));
    gdbclient::SleepMs(20);
    int resume = 0, step = 0;
    EXPECT_EQ(GDBPumpOnce(&resume, &step), 0);
    gdbclient::SleepMs(20);
    EXPECT_EQ(client.ReadAvailable(), "+" + Frame("m1") + "+" + Frame("l"));
}

TEST_F(GdbPumpTest, ASplitPacketIsAnsweredOnceComplete)
{
    Attach();
    const std::string whole = Frame("qfThreadInfo");
    EXPECT_EQ(Exchange(whole.substr(0, 5)), "");
    EXPECT_EQ(Exchange(whole.substr(5, whole.size() - 6)), "") << "one checksum digit missing";
    EXPECT_EQ(Exchange(whole.substr(whole.size() - 1)), "+" + Frame("m1"));
}

TEST_F(GdbPumpTest, AcknowledgementsAndStrayBytesBetweenPacketsAreIgnored)
{
    Attach();
    EXPECT_EQ(Exchange("+-\x03" + Frame("qC") + "+junk" + Frame("")), "+" + Frame("QC1") + "+$#00");
    EXPECT_EQ(gdbBp[0].haltNextPending, 0u) << "an interrupt nobody waits for halts nothing";
    EXPECT_EQ(Exchange("$qC#B4"), "+" + Frame("QC1")) << "upper-case checksum";

    EXPECT_EQ(Exchange(Frame("QStartNoAckMode")), "+" + Frame("OK"));
    EXPECT_EQ(Exchange(Frame("qC") + "$qC#FF" + "$g#zz"), Frame("QC1")) << "no acknowledgements";
}

// Whatever cannot be taken is answered "-" while acknowledgements are on, so
// the client never waits for its own time-out.
TEST_F(GdbPumpTest, APacketThatCannotBeTakenIsRefused)
{
    Attach();
    const struct
    {
        const char *what;
        std::string sent;
    } cases[] = {
        {"checksum mismatch", "$qC#FF"},
        {"checksum not hex", "$g#zz"},
        {"one checksum digit not hex", "$qC#b" + std::string("x")},
        {"payload over 4096 bytes", Frame(std::string(4097, 'q'))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Exchange(c.sent), "-") << c.what;
        EXPECT_EQ(Exchange(Frame("qC")), "+" + Frame("QC1")) << "after: " << c.what;
    }
}

// A client that gave up on a packet starts the next with "$": the unfinished
// one is dropped, never read as the start of the next one's payload.
TEST_F(GdbPumpTest, ADollarAlwaysStartsANewPacket)
{
    Attach();
    EXPECT_EQ(Exchange("$qfThr"), "");
    EXPECT_EQ(Exchange(Frame("qC")), "+" + Frame("QC1")) << "the unfinished packet went silently";
    EXPECT_EQ(Exchange("$qC#" + Frame("qC")), "+" + Frame("QC1")) << "no checksum digits";
    EXPECT_EQ(Exchange("$qC#b" + Frame("qC")), "+" + Frame("QC1")) << "one checksum digit";

    // Too long to be a packet: refused once, and the next packet is answered,
    // whether it comes in a later read or in the same one.
    const std::string unfinished = "$" + std::string(9000, 'C');
    EXPECT_EQ(Exchange(unfinished), "-");
    EXPECT_EQ(Exchange("$vCont?#49"), "+" + Frame("vCont;c;s"));
    EXPECT_EQ(Exchange(unfinished + "$vCont?#49"), "-+" + Frame("vCont;c;s"));
    EXPECT_EQ(fe.CountLogs("[GDB] dropped a packet longer than 4096 bytes"), 2u);

    EXPECT_EQ(Exchange(Frame("QStartNoAckMode")), "+" + Frame("OK"));
    EXPECT_EQ(Exchange(unfinished), "") << "no acknowledgements";
    EXPECT_EQ(Exchange("$vCont?#49"), Frame("vCont;c;s"));
}

TEST_F(GdbPumpTest, ASecondClientIsClosedAndTheAttachedOneAnsweredOn)
{
    Attach();
    ASSERT_EQ(Exchange(Frame("Z0,2000,2")), "+" + Frame("OK"));
    gdbclient::Client second;
    ASSERT_TRUE(second.Connect(port));
    bool closed = false;
    for (int i = 0; i < 1000 && !closed; i++) {
        EXPECT_EQ(gdbstubtest::PumpFor(1), 0);
        closed = second.ClosedByPeer(0);
    }
    EXPECT_TRUE(closed) << "closed within a second";
    EXPECT_NE(fe.FindLog("[GDB] REFUSED connection from 127.0.0.1:", RETRO_LOG_WARN), nullptr);
    EXPECT_EQ(fe.CountLogs("[GDB] client attached"), 1u);
    EXPECT_EQ(Exchange(Frame("qC")), "+" + Frame("QC1")) << "the attached client is served on";
    EXPECT_TRUE(GDBTargetBreakHeldBy(GDB_OWNER_CLIENT, 0, 0x2000)) << "and keeps its session";
}

TEST_F(GdbPumpTest, AFullSizePacketAfterAnAcknowledgementIsKept)
{
    Attach();
    std::string hex;
    for (int i = 0; i < 0x7fa; i++) {
        char b[3];
        snprintf(b, sizeof b, "%02x", (i * 7) & 255);
        hex += b;
    }
    const std::string write = "M100000,7fa:" + hex;
    ASSERT_EQ(write.size(), 4096u);
    EXPECT_EQ(Exchange("+" + Frame(write)), "+" + Frame("OK"));
    EXPECT_EQ(Exchange(Frame("m100000,7fa")), "+" + Frame(hex));

    // One byte more is refused with a log line; what follows is answered.
    const std::string tooLong = "M100000,7fa:" + hex + "0";
    EXPECT_EQ(Exchange("+" + Frame(tooLong) + Frame("qC")), "-+" + Frame("QC1"));
    EXPECT_NE(fe.FindLog("[GDB] dropped a packet longer than 4096 bytes\n", RETRO_LOG_WARN), nullptr);
    // The same when the oversized packet's end arrives in a later read.
    EXPECT_EQ(Exchange("$" + std::string(6000, 'x')), "-");
    EXPECT_EQ(Exchange(std::string(100, 'x') + "#00" + Frame("qfThreadInfo")), "+" + Frame("m1"));
}

TEST_F(GdbPumpTest, ClientsLeavingAndComingBack)
{
    Attach();
    ASSERT_EQ(Exchange(Frame("Z0,2000,2")), "+" + Frame("OK"));
    ASSERT_EQ(GDBTargetBreakSet(0, 0x2100), 0);  // the host's
    client.Close();
    EXPECT_EQ(gdbstubtest::PumpFor(200), 1) << "a broken connection";
    EXPECT_EQ(gdbBp[0].count, 1u) << "only the client's breakpoint went";
    EXPECT_TRUE(GDBTargetBreakHeldBy(GDB_OWNER_HOST, 0, 0x2100));
    EXPECT_EQ(fe.CountLogs("[GDB] client detached"), 0u);
    EXPECT_NE(fe.FindLog("[GDB] client disconnected without detaching\n", RETRO_LOG_INFO), nullptr)
        << "a client gone without D is logged as such";

    Attach();
    EXPECT_EQ(fe.CountLogs("[GDB] client attached"), 2u);
    EXPECT_EQ(Exchange(Frame("QStartNoAckMode")), "+" + Frame("OK"));
    EXPECT_EQ(Exchange(Frame("D")), Frame("OK"));
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_NE(fe.FindLog("[GDB] client detached\n", RETRO_LOG_INFO), nullptr);
    EXPECT_EQ(gdbSession.noAck, 0u) << "a new client starts with acknowledgements";

    Attach();
    EXPECT_EQ(Exchange(Frame("k")), "+") << "no reply to k";
    EXPECT_TRUE(client.ClosedByPeer());
    EXPECT_FALSE(GDBSockHasClient());
    EXPECT_TRUE(GDBTargetBreakHeldBy(GDB_OWNER_HOST, 0, 0x2100));
    EXPECT_EQ(fe.CountLogs("[GDB] client disconnected without detaching"), 1u) << "D and k are detaches";
}

// A client leaving, by D or by a broken connection, takes the halt or step
// it asked for and no longer waits for; a halt the program asked for (F9,
// Tools > Break) stays pending and halts the next instruction.
TEST_F(GdbPumpTest, AClientLeavingDropsItsPendingHaltButNotTheProgramsOwn)
{
    const struct
    {
        const char *name;
        bool programs;  // else the client's "?" while running asked for it
        bool detach;    // else the connection breaks
    } cases[] = {
        {"the program's halt, D", true, true},
        {"the program's halt, a broken connection", true, false},
        {"the client's halt, D", false, true},
        {"the client's halt, a broken connection", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Attach();
        if (c.programs) {
            GDBTargetHaltNext(0);
        } else {
            ASSERT_EQ(Exchange(Frame("?")), "+");
        }
        ASSERT_EQ(gdbBp[0].haltNextPending, 1u);
        if (c.detach) {
            EXPECT_EQ(Exchange(Frame("D")), "+" + Frame("OK"));
        } else {
            client.Close();
            EXPECT_EQ(gdbstubtest::PumpFor(200), 1);
        }
        ASSERT_FALSE(GDBSockHasClient());
        debughost::RecordingHost host({1});
        host.Attach();
        RunFakeLoop(0, {0x802000});
        if (c.programs) {
            EXPECT_EQ(gdbArmed68K, 0) << "the pending halt was taken";
            ASSERT_EQ(host.calls.size(), 1u) << "the program's halt came";
            EXPECT_EQ(host.calls[0].reason, GDB_REASON_BREAK);
            EXPECT_EQ(host.calls[0].pc, 0x802000u);
        } else {
            EXPECT_EQ(host.calls.size(), 0u) << "nobody waits for the client's halt";
        }
        EXPECT_EQ(gdbBp[0].haltNextPending, 0u);
    }
}

// A halt the client was told of, ended by the program (its Continue) or by
// the halt time-out, leaves the client believing the machine halted: its
// next interrupt, "?", step or continue is answered as after its own
// continue, by the halt it arms or the program's next one.
TEST_F(GdbPumpTest, AfterTheProgramEndsAHaltTheClientWasToldOfItsNextRequestIsAnswered)
{
    const struct
    {
        const char *name;
        bool timeOut;          // else the program's Continue ends the told halt
        std::string request;   // the client's next bytes
        std::string received;  // what they get at once
        bool programBreak;     // the program halts the machine then
        std::string stop;      // the stop reply of the next halt
    } cases[] = {
        {"an interrupt after Continue", false, "\x03", "", false, Frame("T02thread:1;")},
        {"an interrupt after a time-out", true, "\x03", "", false, Frame("T02thread:1;")},
        {"a halt query", false, Frame("?"), "+", false, Frame("T05thread:1;")},
        {"a step", false, Frame("s"), "+", false, Frame("T05thread:1;")},
        {"a continue", false, Frame("c"), "+", true, Frame("T05thread:1;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Attach();
        ASSERT_EQ(Exchange(Frame("c")), "+") << "the client continues and waits";
        // The program breaks in (F9): the client is told.
        debughost::RecordingHost host({c.timeOut ? 0 : 1});
        host.Attach();
        GDBTargetHaltNext(0);
        EXPECT_EQ(HaltAndRead(0, 0x802000), Frame("T05thread:1;"));
        ASSERT_EQ(gdbHaltedTarget, -1) << "the halt ended without the client";
        EXPECT_EQ(gdbArmed68K, 0);

        host.answers = {1};
        ASSERT_TRUE(client.Send(c.request));
        std::string got;
        for (int i = 0; i < 20; i++) {
            GDBTargetServicePoll();  // the poll of each field
            gdbclient::SleepMs(1);
        }
        got = client.ReadAvailable();
        EXPECT_EQ(got, c.received);
        if (c.programBreak)
            GDBTargetHaltNext(0);
        ASSERT_EQ(gdbBp[0].haltNextPending, 1u) << "a halt is due";
        EXPECT_EQ(HaltAndRead(0, 0x802002), c.stop);
        Exchange(Frame("D"));
        ASSERT_FALSE(GDBSockHasClient());
        host.Detach();
    }
}

TEST_F(GdbPumpTest, HaltQueryWhileRunningIsAnsweredByTheHaltItArms)
{
    Attach();
    EXPECT_EQ(Exchange(Frame("?")), "+") << "nothing until the halt";
    ASSERT_EQ(gdbArmed68K, 1);
    EXPECT_EQ(HaltAndRead(0, 0x802000), Frame("T05thread:1;"));
    EXPECT_NE(fe.FindLog("[GDB] halt-timeout"), nullptr);

    // The client is idle now: a front-end break sends it nothing.
    GDBTargetHaltNext(0);
    EXPECT_EQ(HaltAndRead(0, 0x802002), "");
}

TEST_F(GdbPumpTest, HaltQueryDuringAHaltAnswersAtOnce)
{
    Attach();
    GDBTargetHaltNext(0);
    EXPECT_EQ(HaltAndRead(0, 0x802000, Frame("?")), "+" + Frame("S05"));
}

TEST_F(GdbPumpTest, ContinueDuringAHaltResumesAndTheNextHaltAnswers)
{
    Attach();
    ASSERT_EQ(Exchange(Frame("Z0,802004,2")), "+" + Frame("OK"));
    GDBTargetHaltNext(0);
    // The continue ends the boot halt at once: no time-out line.
    EXPECT_EQ(HaltAndRead(0, 0x802000, Frame("c")), "+");
    EXPECT_EQ(fe.FindLog("[GDB] halt-timeout"), nullptr);
    EXPECT_EQ(HaltAndRead(0, 0x802004), Frame("T05thread:1;"));
}

TEST_F(GdbPumpTest, StepDuringAHaltStopsAtTheNextInstruction)
{
    Attach();
    GDBTargetHaltNext(0);
    EXPECT_EQ(HaltAndRead(0, 0x802000, Frame("s")), "+");
    EXPECT_EQ(gdbBp[0].haltNextPending, 1u);
    EXPECT_EQ(gdbBp[0].haltNextReason, (uint32_t)GDB_REASON_STEP);
    EXPECT_EQ(HaltAndRead(0, 0x802002), Frame("T05thread:1;"));
}

TEST_F(GdbPumpTest, AnInterruptWhileTheClientWaitsStopsTheMachine)
{
    Attach();
    EXPECT_EQ(Exchange(Frame("c")), "+") << "a continue while running: dropped, the client waits";
    EXPECT_EQ(gdbArmed68K, 0);
    EXPECT_EQ(Exchange("\x03"), "");
    ASSERT_EQ(gdbBp[0].haltNextPending, 1u);
    EXPECT_EQ(HaltAndRead(0, 0x802000), Frame("T02thread:1;"));
}

TEST_F(GdbPumpTest, GpuHaltsSayWhereBeforeTheStopReply)
{
    Attach();
    ASSERT_EQ(Exchange(Frame("Hg2") + Frame("Z0,f03010,2") + Frame("c")), "+" + Frame("OK") + "+" + Frame("OK") + "+");
    const std::string hex = gdbclient::Hex("GPU halted at $F03010 -- see monitor regs gpu\n");
    EXPECT_EQ(HaltAndRead(1, 0xF03010), Frame("O" + hex) + Frame("T05thread:1;"));
}

TEST_F(GdbPumpTest, WatchStopsNameTheWatchKindAndAddress)
{
    const struct
    {
        const char *insert;
        uint32_t address, size;
        int isWrite;
        const char *reply;
    } cases[] = {
        {"Z2,1000,2", 0x1001, 1, 1, "T05watch:1001;thread:1;"},
        {"Z3,1000,2", 0x1000, 2, 0, "T05rwatch:1000;thread:1;"},
        {"Z4,1000,2", 0x1000, 2, 1, "T05awatch:1000;thread:1;"},
    };
    Attach();
    for (const auto &c : cases) {
        ASSERT_EQ(Exchange(Frame(c.insert) + Frame("c")), "+" + Frame("OK") + "+") << c.insert;
        ASSERT_EQ(GDBMemWatchHit(c.address, c.size, c.isWrite), 1) << c.insert;
        EXPECT_EQ(HaltAndRead(0, 0x802000), Frame(c.reply)) << c.insert;
        std::string remove = c.insert;
        remove[0] = 'z';
        ASSERT_EQ(Exchange(Frame(remove)), "+" + Frame("OK"));
    }
    // A watch only the host set halts the client with a plain stop.
    ASSERT_EQ(GDBTargetWatchSet(0x1000, 2, GDB_WATCH_WRITE), 0);
    ASSERT_EQ(Exchange(Frame("c")), "+");
    ASSERT_EQ(GDBMemWatchHit(0x1000, 2, 1), 1);
    EXPECT_EQ(HaltAndRead(0, 0x802000), Frame("T05thread:1;"));
}

TEST_F(GdbPumpTest, MonitorOutputReachesTheClientBeforeOK)
{
    Attach();
    const std::string hex = "72656773";  // regs
    const std::string got = Exchange(Frame("qRcmd," + hex));
    ASSERT_EQ(got.rfind("+$O", 0), 0u) << got;
    EXPECT_EQ(got.substr(got.size() - 6), Frame("OK"));
    EXPECT_NE(got.find("36384b2050433d24"), std::string::npos) << "68K PC=$";
}

// The front-end hears each change of the stub: listening with no client (a
// halt then waits for a debugger), a client attached, the client gone by a
// broken connection or a detach, and the stub closed; each with the address
// and port it listens on.
TEST_F(GdbPumpTest, TheFrontEndHearsWhenADebuggerCanAttachIsAttachedOrTheStubCloses)
{
    struct Heard {
        int32_t state;
        uint32_t port;
        std::string address;
        bool operator==(const Heard &o) const { return state == o.state && port == o.port && address == o.address; }
    };
    std::vector<Heard> heard;
    fe.Handle(CX_ENV_HANDSHAKE, [](void *data) {
        ((CXExtHandshake *)data)->flags = CX_EXT_CAP_PARTICIPATE;
        return true;
    });
    fe.Handle(CX_ENV_EVENT, [&](void *data) {
        const CXExtEvent *e = (const CXExtEvent *)data;
        if (e->kind == CX_EVENT_GDB_STUB)
            heard.push_back({e->value, e->a, e->text ? e->text : "(none)"});
        return true;
    });
    CXExtInit(fakefe::FakeFrontend::Environment, "test");
    struct ExtOff {
        ~ExtOff() { CXExtDeinit(); }
    } extOff;
    // Opened again now that the front-end listens.
    GDBTargetOpen();
    const std::string at = "127.0.0.1:" + std::to_string(port);
    const uint32_t p = (uint32_t)port;
    EXPECT_EQ(heard, (std::vector<Heard>{{CX_GDB_STUB_LISTENING, p, at}}));

    Attach();
    client.Close();
    EXPECT_EQ(gdbstubtest::PumpFor(200), 1);
    Attach();
    EXPECT_EQ(Exchange(Frame("D")), "+" + Frame("OK"));
    EXPECT_TRUE(client.ClosedByPeer());
    GDBSockClose();
    GDBTargetClose();
    GDBTargetClose();  // closed already: nothing more to tell
    const std::vector<Heard> expected = {
        {CX_GDB_STUB_LISTENING, p, at}, {CX_GDB_STUB_CLIENT, p, at},    {CX_GDB_STUB_LISTENING, p, at},
        {CX_GDB_STUB_CLIENT, p, at},    {CX_GDB_STUB_LISTENING, p, at}, {CX_GDB_STUB_CLOSED, 0, ""},
    };
    EXPECT_EQ(heard, expected);
}
