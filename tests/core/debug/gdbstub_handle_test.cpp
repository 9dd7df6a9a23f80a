// The GDB packet handler over the real debug targets of a powered machine,
// and over fake operation records where a record or an operation is missing.
#include "tests/core/debug/gdb_stub_fixture.h"

#include "debug/gdbhex.h"
#include "machine/jaguar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The handler's reply text, its resume and step flags, and whether the session marked the packet
// as needing no reply at all.
struct HandleResult
{
    std::string reply;
    int resume = 0;
    int step = 0;
    bool silent = false;
};

// Every call reuses one static 4096-byte buffer, so capacity must not exceed 4096. A result of
// zero or less gives an empty reply. A smaller capacity tests what the handler does when its reply
// would not fit.
HandleResult Handle(const std::string &packet, int capacity = 4096)
{
    static char reply[4096];
    HandleResult r;
    const int n = GDBHandlePacket(&gdbSession, packet.data(), (int)packet.size(), reply, capacity, &r.resume, &r.step);
    r.reply.assign(reply, n > 0 ? (size_t)n : 0);
    r.silent = gdbSession.silent != 0;
    return r;
}

std::string Reply(const std::string &packet) { return Handle(packet).reply; }

using gdbclient::Hex;

// Turns each pair of hex digits into one byte, and a trailing odd digit is dropped.
std::string Unhex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        uint32_t v = 0;
        GDBParseHexU32(hex.data() + i, 2, &v);
        out += (char)v;
    }
    return out;
}

class GdbHandleTest : public debugtest::DebugTargetTest
{
protected:
    // Starts from the powered machine of the base fixture and opens the stub's targets. Monitor
    // output is then recorded in consoleSent instead of going to a socket, and it is cleared first
    // so that each test sees only its own packets.
    void SetUp() override
    {
        DebugTargetTest::SetUp();
        GDBTargetOpen();
        gdbstubtest::consoleSent.clear();
        gdbSession.output = gdbstubtest::RecordConsole;
    }
};

}  // namespace

// Packets the stub does not support get the empty reply. That reply is still sent, so silent stays
// false, and nothing resumes. A T packet with a hex thread id answers OK, while a non-hex id gets
// the empty reply.
TEST_F(GdbHandleTest, FixedAnswers)
{
    const struct
    {
        const char *packet;
        const char *reply;
    } cases[] = {
        {"qSupported", "PacketSize=1000;QStartNoAckMode+;swbreak+;hwbreak+;qXfer:features:read+;vContSupported+"},
        {"qSupported:multiprocess+;xmlRegisters=i386",
         "PacketSize=1000;QStartNoAckMode+;swbreak+;hwbreak+;qXfer:features:read+;vContSupported+"},
        {"qfThreadInfo", "m1"},
        {"qsThreadInfo", "l"},
        {"qC", "QC1"},
        {"vCont?", "vCont;c;s"},
        {"T1", "OK"},
        {"T-1", "OK"},
        {"Tx", ""},
        {"Hx0", ""},
        {"vMustReplyEmpty", ""},
        {"qTStatus", ""},
        {"vCont", ""},
        {"vContX", ""},
        {"X1000,0:", ""},
    };
    for (const auto &c : cases) {
        const HandleResult r = Handle(c.packet);
        EXPECT_EQ(r.reply, c.reply) << c.packet;
        EXPECT_FALSE(r.silent) << c.packet << ": the empty reply is still sent";
        EXPECT_EQ(r.resume, 0) << c.packet;
    }
    // The reply is 87 characters long. PacketSize 1000 is hex for 4096, the size of the reply
    // buffer.
    EXPECT_EQ(Reply("qSupported").size(), 87u);
    EXPECT_EQ(Reply("QStartNoAckMode"), "OK");
    // After QStartNoAckMode the session records that no acknowledgements are exchanged.
    EXPECT_EQ(gdbSession.noAck, 1u);
}

// gThread is reset to 1 before each case, so a refused selection shows up as 1 staying in place.
// Thread 2 or 3 gives a register dump of 272 hex characters (34 registers of 8 digits each), and
// the others give 144 (18 registers). Threads 0, empty and -1 are stored as given but act as
// thread 1, as qC shows. Nine digits or non-hex digits are refused with E01.
TEST_F(GdbHandleTest, ThreadIdsSelectTheTarget)
{
    const struct
    {
        const char *select;
        const char *reply;
        int gThread;
        size_t registerChars;
        const char *qc;
    } cases[] = {
        {"Hg2", "OK", 2, 272, "QC2"},         {"Hg3", "OK", 3, 272, "QC3"},
        {"Hg4", "OK", 4, 144, "QC4"},         {"Hg0", "OK", 0, 144, "QC1"},
        {"Hg", "OK", 0, 144, "QC1"},          {"Hg-1", "OK", -1, 144, "QC1"},
        {"Hg1", "OK", 1, 144, "QC1"},         {"Hg123456789", "E01", 1, 144, "QC1"},
        {"Hgzz", "E01", 1, 144, "QC1"},
    };
    for (const auto &c : cases) {
        gdbSession.gThread = 1;
        EXPECT_EQ(Reply(c.select), c.reply) << c.select;
        EXPECT_EQ(gdbSession.gThread, c.gThread) << c.select;
        EXPECT_EQ(Reply("g").size(), c.registerChars) << c.select;
        EXPECT_EQ(Reply("qC"), c.qc) << c.select;
    }
    // Hc sets only the thread used for continue, which is stored as -1 for all threads.
    EXPECT_EQ(Reply("Hc-1"), "OK");
    EXPECT_EQ(gdbSession.cThread, -1);
    EXPECT_EQ(gdbSession.gThread, 1) << "Hc leaves the general thread";
}

TEST_F(GdbHandleTest, RegistersWriteAndReadBack)
{
    // The first 8 hex characters are D0. Writing the whole 144-character block back replaces D0
    // and is read back unchanged.
    std::string regs = Reply("g");
    ASSERT_EQ(regs.size(), 144u);
    regs.replace(0, 8, "12345678");  // D0
    EXPECT_EQ(Reply("G" + regs), "OK");
    EXPECT_EQ(Reply("g").substr(0, 8), "12345678");
    // A register block shorter than the full dump is refused with E01 and is not partly written.
    EXPECT_EQ(Reply("G" + regs.substr(0, 100)), "E01") << "short";
}

TEST_F(GdbHandleTest, MemoryPackets)
{
    // M takes an address, a byte count and twice that many hex digits. The bytes written here are
    // read back in whole or in part below.
    EXPECT_EQ(Reply("M1000,4:cafe1234"), "OK");
    const struct
    {
        const char *packet;
        const char *reply;
    } cases[] = {
        {"m1000,4", "cafe1234"},  {"m1002,2", "1234"},    {"m1000,0", "E01"},       {"m1000", "E01"},
        {"m123456789,1", "E01"},  {"m,1", "E01"},         {"m1000,", "E01"},        {"m1000,123456789", "E01"},
        {"mxyz,1", "E01"},        {"m1000,801", "E01"},   // 2049 bytes do not fit 4096 characters
        {"M1000,2:abc", "E01"},   {"M1000,2:abcdef", "E01"}, {"M1000,2", "E01"},    {"M1000:ab", "E01"},
        {"Mffffff,2:0000", "E01"}, {"M1000,1:zz", "E01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Reply(c.packet), c.reply) << c.packet;
    // The packet length includes the NUL, so the parser meets it as a character and rejects it
    // instead of ending the field early.
    EXPECT_EQ(Reply(std::string("m1000,4\0", 8)), "E01") << "a NUL is no digit";
    // 0x800 is 2048 bytes, which fill the reply buffer with exactly 4096 hex characters.
    EXPECT_EQ(Reply("m1000,800").size(), 4096u) << "a whole reply buffer of bytes";
    EXPECT_EQ(Reply("m1000,4"), "cafe1234") << "failed writes changed nothing";
}

TEST_F(GdbHandleTest, BreakpointAndWatchPackets)
{
    // On the 68000, Z2 arms the one watch shared by the whole stub, with its address, length and a
    // kind mask for write access.
    EXPECT_EQ(Reply("Z2,1000,4"), "OK");
    EXPECT_TRUE(gdbWatchArmed);
    EXPECT_EQ(gdbWatchAddr, 0x1000u);
    EXPECT_EQ(gdbWatchLen, 4u);
    EXPECT_EQ(gdbWatchKindMask, (uint32_t)GDB_WATCH_WRITE);
    // Only one watch exists, so a second watch at another address is refused while the first is
    // armed.
    EXPECT_EQ(Reply("Z3,2000,4"), "E01") << "one watch address";
    EXPECT_EQ(Reply("z2,1000,4"), "OK");
    EXPECT_FALSE(gdbWatchArmed);

    EXPECT_EQ(Reply("Hg2"), "OK");
    // A watch packet on the GPU gets the empty reply, meaning not supported, and does not arm the
    // watch.
    EXPECT_EQ(Reply("Z2,1000,4"), "") << "the GPU has no watchpoint";
    EXPECT_FALSE(gdbWatchArmed);
    // Breakpoints go to the table of the processor selected with Hg: index 0 for the 68000 and 1
    // for the GPU.
    EXPECT_EQ(Reply("Z0,f03000,2"), "OK");
    EXPECT_EQ(gdbBp[1].count, 1u) << "on the GPU";
    EXPECT_EQ(Reply("Hg1"), "OK");

    EXPECT_EQ(Reply("Z0,2000,2"), "OK");
    // Setting the same address twice is accepted but takes only one slot.
    EXPECT_EQ(Reply("Z0,2000,2"), "OK");
    EXPECT_EQ(gdbBp[0].count, 1u);
    // Z0 and Z1 use the same slots, and the ";X1,0" condition suffix is accepted. Once the table
    // is full a new address gets E01 until one is removed, while an address already held is
    // accepted again.
    for (uint32_t i = 1; i < GDB_BREAK_SLOTS; i++) {
        char packet[32];
        snprintf(packet, sizeof packet, "Z1,%x,2;X1,0", 0x2000 + 2 * i);
        ASSERT_EQ(Reply(packet), "OK") << packet;
    }
    EXPECT_EQ(Reply("Z0,3000,2"), "E01") << "the 65th address";
    EXPECT_EQ(Reply("z0,2000,2"), "OK");
    EXPECT_EQ(Reply("Z0,3000,2"), "OK");
    EXPECT_EQ(Reply("z0,3000,2"), "OK");

    // Every processor's instructions are 16-bit words at even addresses: a
    // breakpoint at an odd one would never be reached. A watchpoint may
    // watch any byte.
    const struct
    {
        const char *thread;
        int target;
        const char *packet;
        const char *reply;
    } alignment[] = {
        {"Hg1", 0, "Z0,802041,2", "E01"}, {"Hg1", 0, "Z1,802041,2", "E01"}, {"Hg1", 0, "Z0,802042,2", "OK"},
        {"Hg2", 1, "Z0,f03011,2", "E01"}, {"Hg2", 1, "Z1,f03011,2", "E01"}, {"Hg2", 1, "Z0,f03012,2", "OK"},
        {"Hg3", 2, "Z0,f1b001,2", "E01"}, {"Hg3", 2, "Z0,f1b002,2", "OK"},  {"Hg1", 0, "Z2,1001,1", "OK"},
    };
    // The slot count must grow by one exactly when the reply is OK. Watch packets are skipped
    // because they never touch a breakpoint table.
    for (const auto &c : alignment) {
        ASSERT_EQ(Reply(c.thread), "OK");
        const uint32_t count = gdbBp[c.target].count;
        EXPECT_EQ(Reply(c.packet), c.reply) << c.thread << " " << c.packet;
        if (std::string(c.packet).compare(0, 2, "Z2") != 0) {
            EXPECT_EQ(gdbBp[c.target].count, count + (c.reply[0] == 'O' ? 1u : 0u)) << c.packet;
        }
    }
    EXPECT_TRUE(gdbWatchArmed);
    EXPECT_EQ(gdbWatchAddr, 0x1001u);
    EXPECT_EQ(Reply("Hg1"), "OK");

    const struct
    {
        const char *packet;
        const char *reply;
    } malformed[] = {
        {"Z5,1000,2", ""}, {"Zx,1000,2", ""}, {"Z", ""}, {"Z0", "E01"}, {"Z0;1000,2", "E01"},
        {"Z0,1000", "E01"}, {"Z0,1000,", "E01"}, {"Z0,123456789,2", "E01"}, {"z0,,2", "E01"},
    };
    for (const auto &c : malformed)
        EXPECT_EQ(Reply(c.packet), c.reply) << c.packet;
}

TEST_F(GdbHandleTest, TargetDescriptions)
{
    int length = 0;
    const std::string doc68k = GDBTarget68KXML(&length);
    const std::string gpu = GDBGpuTargetXML(nullptr, &length);
    // qXfer takes a hex offset and length. The annex name is not checked, so any name returns the
    // selected target's document.
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:0,fff"), "l" + doc68k);
    // 0x412 is 1042, the length of the 68000 document, so the reply is "l" with no data.
    EXPECT_EQ(Reply("qXfer:features:read:anything:412,fff"), "l") << "offset at the document's length";
    // 0x10,0x10 selects characters 16 to 31. The reply starts with "m" because more of the
    // document follows.
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:10,10"), "m" + doc68k.substr(16, 16));
    // From offset 0x402 (1026) only the last 16 characters are left, so "l" marks the end.
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:402,fff"), "l" + doc68k.substr(0x402));
    // With a capacity of 9, one character goes to the "m" marker and 8 to the document.
    EXPECT_EQ(Handle("qXfer:features:read:target.xml:0,fff", 9).reply, "m" + doc68k.substr(0, 8));
    for (const char *bad : {"qXfer:features:read:target.xml", "qXfer:features:read:target.xml:,10",
                            "qXfer:features:read:target.xml:0", "qXfer:features:read:target.xml:0,",
                            "qXfer:features:read:t:123456789,1"})
        EXPECT_EQ(Reply(bad), "E00") << bad;
    EXPECT_EQ(Reply("Hg2"), "OK");
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:0,fff"), "l" + gpu);
}

TEST_F(GdbHandleTest, MonitorCommandsAnswerWithConsolePackets)
{
    // Monitor commands arrive as hex. An empty command, an odd digit count, a non-hex digit and
    // 512 digits are all refused with E01, and none of them writes console output.
    for (const std::string &bad : {std::string("qRcmd,"), std::string("qRcmd,726"), std::string("qRcmd,7g"),
                                  "qRcmd," + std::string(512, '6')})
        EXPECT_EQ(Reply(bad), "E01") << bad;
    EXPECT_TRUE(gdbstubtest::consoleSent.empty());

    EXPECT_EQ(Reply("qRcmd," + Hex("regs")), "OK");
    ASSERT_EQ(gdbstubtest::consoleSent.size(), 1u);
    ASSERT_EQ(gdbstubtest::consoleSent[0][0], 'O');
    // Text goes out in console packets made of "O" and the text in hex, and the reply itself is
    // just OK.
    EXPECT_EQ(Unhex(gdbstubtest::consoleSent[0].substr(1)).rfind("68K PC=$", 0), 0u);

    // A long text comes in packets of at most 1024 bytes, in order.
    gdbstubtest::consoleSent.clear();
    static char expected[16384];
    // The monitor command called directly, with a null session, gives the text the stub should
    // relay. More than 2048 bytes means at least three packets.
    const int n = GDBMonitorCmd(nullptr, "trace 1024", expected, (int)sizeof expected);
    ASSERT_GT(n, 2048);
    EXPECT_EQ(Reply("qRcmd," + Hex("trace 1024")), "OK");
    std::string text;
    for (const std::string &p : gdbstubtest::consoleSent) {
        ASSERT_EQ(p[0], 'O');
        EXPECT_LE(p.size(), 1u + 2 * 1024);
        text += Unhex(p.substr(1));
    }
    EXPECT_EQ(text, std::string(expected, (size_t)n));
    // Packets hold 1024 bytes each, so the count is n divided by 1024, rounded up. For example, n
    // = 2500 needs 3.
    EXPECT_EQ(gdbstubtest::consoleSent.size(), (size_t)(n + 1023) / 1024);

    // Without an output function the text is the reply itself.
    gdbSession.output = nullptr;
    EXPECT_EQ(Unhex(Reply("qRcmd," + Hex("regs"))).rfind("68K PC=$", 0), 0u);
    // Without an output function the text is returned in hex and cut to fit the capacity: 64 hex
    // characters carry 32 bytes.
    EXPECT_EQ(Handle("qRcmd," + Hex("trace 1024"), 64).reply.size(), 64u) << "half the capacity in bytes";
    // A command that produces no text still answers OK.
    EXPECT_EQ(Reply("qRcmd," + Hex("disasm gpu f03000 0")), "OK") << "no text";
}

TEST_F(GdbHandleTest, ResumeDetachAndKill)
{
    const struct
    {
        const char *packet;
        int resume, step;
    } resumes[] = {
        {"c", 1, 0},          {"c802000", 1, 0},      {"s", 1, 1},           {"s802000", 1, 1},
        {"vCont;c", 1, 0},    {"vCont;c;s", 1, 1},    {"vCont;s:1;c", 1, 1}, {"vCont;c:1", 1, 0},
        {"vCont;s:-1", 1, 1}, {"vCont;c:0;s:01", 1, 1},
    };
    for (const auto &c : resumes) {
        gdbSession.stopOwed = 0;
        const HandleResult r = Handle(c.packet);
        EXPECT_EQ(r.resume, c.resume) << c.packet;
        EXPECT_EQ(r.step, c.step) << c.packet;
        EXPECT_TRUE(r.silent) << c.packet << ": no reply";
        EXPECT_EQ(gdbSession.stopOwed, 1u) << c.packet << ": the client waits for a stop";
    }

    // Actions vCont? does not offer, and threads other than the one the
    // stub reports (thread 1; 0 any, -1 all), are refused: nothing runs.
    for (const char *packet : {"vCont;x", "vCont;t", "vCont;C05", "vCont;S05:1", "vCont;c:99", "vCont;s:2",
                               "vCont;c:3;s", "vCont;c:-2", "vCont;c:", "vCont;c:zz", "vCont;c:123456789", "vCont;",
                               "vCont;c;", "vCont;cs", "vCont;c1"}) {
        gdbSession.stopOwed = 0;
        const HandleResult r = Handle(packet);
        EXPECT_EQ(r.reply, "E01") << packet;
        EXPECT_EQ(r.resume, 0) << packet;
        EXPECT_FALSE(r.silent) << packet;
        EXPECT_EQ(gdbSession.stopOwed, 0u) << packet << ": nothing to wait for";
    }

    // D, D;pid, vKill and vKill;pid set state 1 and answer OK. k sets state 2 and sends nothing.
    // Trailing characters turn any of these into an unsupported packet, which leaves the state at
    // 0.
    const struct
    {
        const char *packet;
        const char *reply;
        uint32_t state;
        bool silent;
    } endings[] = {
        {"D", "OK", 1, false}, {"D;1", "OK", 1, false}, {"Dx", "", 0, false},        {"vKill", "OK", 1, false},
        {"vKill;1", "OK", 1, false}, {"vKillx", "", 0, false}, {"k", "", 2, true}, {"kx", "", 0, false},
    };
    for (const auto &c : endings) {
        gdbSession.state = 0;
        const HandleResult r = Handle(c.packet);
        EXPECT_EQ(r.reply, c.reply) << c.packet;
        EXPECT_EQ(gdbSession.state, c.state) << c.packet;
        EXPECT_EQ(r.silent, c.silent) << c.packet;
    }
}

// With a target halted ("?" while gdbHaltedTarget is 0), the answer is S05 and the owed stop reply
// is cleared.
TEST_F(GdbHandleTest, HaltQueryAnswersAtOnceOnlyDuringAHalt)
{
    gdbHaltedTarget = 0;
    gdbSession.stopOwed = 1;
    EXPECT_EQ(Reply("?"), "S05");
    EXPECT_EQ(gdbSession.stopOwed, 0u);
    gdbHaltedTarget = -1;

    // While running, "?" is answered later by the halt it arms on the 68000, with reason break, so
    // nothing is sent now.
    const HandleResult r = Handle("?");
    EXPECT_EQ(r.reply, "");
    EXPECT_TRUE(r.silent) << "the halt it arms answers";
    EXPECT_EQ(gdbSession.stopOwed, 1u);
    EXPECT_EQ(gdbBp[0].haltNextPending, 1u);
    EXPECT_EQ(gdbBp[0].haltNextReason, (uint32_t)GDB_REASON_BREAK);
}

// Fake records: a target without a record or without an operation answers
// with the empty reply.
namespace {
// Writes the four bytes "abcd" when they fit, and fails with -1 when the capacity is below 4.
int FakeReadRegs(void *, char *out, int capacity) { return capacity >= 4 ? (memcpy(out, "abcd", 4), 4) : -1; }
// Sets the length to 0 and returns an empty document.
const char *FakeEmptyXml(void *, int *length) { return *length = 0, ""; }
}  // namespace

TEST_F(GdbHandleTest, MissingRecordsAndOperationsGiveTheEmptyReply)
{
    // Only the register read (first) and the description (seventh) operations are filled; every
    // other operation is null.
    static const GDBTargetOps kRegsOnly = {FakeReadRegs, nullptr, nullptr, nullptr,
                                           nullptr,      nullptr, FakeEmptyXml, nullptr};
    // The session is rebuilt with one record, which goes to the 68000. The GPU's slot stays empty,
    // as the next line shows.
    GDBSessionInit(&gdbSession, &kRegsOnly, nullptr);
    EXPECT_EQ(gdbSession.ops[1], nullptr);
    EXPECT_EQ(Reply("g"), "abcd");
    // Each of these needs an operation the record lacks, so each gets the empty reply instead of
    // an error.
    for (const char *p : {"G00000000", "m1000,2", "M1000,1:00", "Z0,1000,2", "z0,1000,2", "qRcmd,7265677300"})
        EXPECT_EQ(Reply(p), "") << p;
    int length = 0;
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:0,fff"), "l" + std::string(GDBTarget68KXML(&length)))
        << "an empty document on the 68000 falls back to the built-in one";
    EXPECT_EQ(Reply("Hg2"), "OK");
    for (const char *p : {"g", "m1000,2", "qXfer:features:read:target.xml:0,fff"})
        EXPECT_EQ(Reply(p), "") << p << " without a GPU record";
    // The GPU now has a record, but its empty document is answered as empty: only the 68000 falls
    // back to the built-in description.
    GDBSessionSetTargetOps(&gdbSession, 1, &kRegsOnly, nullptr);
    EXPECT_EQ(Reply("qXfer:features:read:target.xml:0,fff"), "") << "no fallback for the GPU";
    GDBSessionSetTargetOps(&gdbSession, 7, &kRegsOnly, nullptr);  // ignored
    // "QC1" is 3 characters, which does not fit a capacity of 2, so no reply is written. The E01
    // that m1000,0 would produce does not fit either.
    EXPECT_EQ(Handle("qC", 2).reply, "") << "replies only when they fit";
    EXPECT_EQ(Handle("m1000,0", 2).reply, "");
}
