// The Voice Modem, with the test playing the console (command words) and
// the peer modem (wire messages carried in netplay data packets).
#include "machine/event.h"
#include "tests/support/fake_netplay.h"
#include "tests/support/jlink_fixture.h"
#include "link/jlink_netpacket.h"
#include "link/uart.h"
#include "link/voicemodem.h"

#include <string>
#include <vector>

using namespace linktest;

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the Voice Modem from both sides at once. Command words go in through VMConsoleTx and
// replies are drained with VMConsoleRecv, while the peer's wire messages arrive as netplay data
// packets on a FakeNetHost and outgoing ones are read back from the packets it recorded. Each test
// starts with the modem selected as the link device and freshly reset, and ends with the cable
// selected and the modem reset again. Console replies come in three-byte groups led by 0xFF, and
// wire messages are two bytes, a type then a value.
class VoiceModemTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
        VMReset();
        host.Start(jlink_netpacket_callback, 1);
    }
    void TearDown() override
    {
        // Netplay stops before the device switch, and the final VMReset clears the queues and call
        // state the test left behind.
        JLinkNPStop();
        JLinkSetDevice(JLINK_DEVICE_CABLE);
        VMReset();
        LinkTest::TearDown();
    }

    // Splits a command word low byte first: 0x8100 goes out as 0x00 then 0x81.
    static void Cmd(uint16_t word)
    {
        VMConsoleTx((uint8_t)word);
        VMConsoleTx((uint8_t)(word >> 8));
    }
    // Everything queued for the console.
    static Bytes Console()
    {
        Bytes out;
        uint8_t b;
        // Reads until VMConsoleRecv reports none left, so an empty result means the modem sent no
        // reply, and the next call starts fresh.
        while (VMConsoleRecv(&b))
            out.push_back(b);
        return out;
    }
    // Wire bytes sent to the peer since the last call.
    Bytes Wire()
    {
        // Flushes first so that messages still buffered in netplay show up.
        JLinkNPFlush();
        Bytes out;
        // Only data packets count, and each loses its first byte, the packet type, so a packet
        // {DATA, RING, 0} adds RING, 0.
        for (const auto &p : host.SentOfType(JLINK_NP_DATA))
            out.insert(out.end(), p.bytes.begin() + 1, p.bytes.end());
        // Clearing the record makes each call report only what went out since the previous one.
        host.sent.clear();
        return out;
    }
    // Packs one two-byte wire message, type then value, into a netplay data packet from the peer.
    void FromPeer(uint8_t type, uint8_t value) { host.Deliver({JLINK_NP_DATA, type, value}, 2); }

    // Rings the peer from this side and lets it answer: the call is up.
    void CallUp()
    {
        // A dial word queues a digit and the dial poll 0x6800 rings the peer. The peer's ANSWERED
        // then brings the call up, and both queues are drained so the caller starts from empty.
        Cmd(0x8A21);
        Cmd(0x6800);
        FromPeer(VM_WIRE_ANSWERED, 0);
        Console();
        Wire();
    }

    fakefe::FakeNetHost host;
};

struct CommandCase
{
    const char *name;
    uint16_t word;
    Bytes console;
};

// Most words echo as 0xFF, high byte, low byte. Wake answers 0xFF, 0xB8, 0x00, and Nothing and
// DataWithoutCall answer nothing.
const CommandCase kCommands[] = {
    {"Wake", 0xFFFF, {0xFF, 0xB8, 0x00}},
    {"Nothing", 0xFFFE, {}},
    {"DialEcho", 0x8A25, {0xFF, 0x8A, 0x25}},
    {"StatusWithoutCall", 0x8100, {0xFF, 0x80, 0x00}},
    {"LineCheckConnected", 0x8C01, {0xFF, 0x8C, 0x01}},
    {"LineCheckOff", 0x8C00, {0xFF, 0x8C, 0x00}},
    {"HangUp", 0x9000, {0xFF, 0x90, 0x00}},
    {"Originate", 0x2C80, {0xFF, 0x2C, 0x80}},
    {"Answer", 0x2480, {0xFF, 0x24, 0x80}},
    {"DataWithoutCall", 0xF041, {}},
    {"UnknownEchoed", 0x1234, {0xFF, 0x12, 0x34}},
};

class VoiceModemCommandTest : public VoiceModemTest, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(VoiceModemCommandTest, AnswersWithoutACallAndSendsNothing)
{
    const CommandCase &c = GetParam();
    Cmd(c.word);
    EXPECT_EQ(Console(), c.console);
    // A burst end would release any buffered data, so an empty wire shows that none of these words
    // queued anything.
    VMTxBurstEnd();
    EXPECT_TRUE(Wire().empty());
}

INSTANTIATE_TEST_SUITE_P(VoiceModem, VoiceModemCommandTest, ::testing::ValuesIn(kCommands),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceModemTest, CommandWordsComeLowByteFirstThroughTheLink)
{
    JLinkSendByte(0x00);
    // A lone low byte produces nothing; the three reply bytes appear only when the high byte
    // completes 0x8100.
    EXPECT_EQ(JLinkRxPending(), 0u);
    JLinkSendByte(0x81);
    EXPECT_EQ(JLinkRxPending(), 3u);
    uint8_t b[3];
    for (uint8_t &x : b)
        ASSERT_TRUE(JLinkRecvByte(&x));
    EXPECT_EQ(Bytes(b, b + 3), (Bytes{0xFF, 0x80, 0x00}));
    EXPECT_EQ(JLinkTxTotal(), 0u);  // console bytes never reach the wire
}

TEST_F(VoiceModemTest, LineCheckReportsALinkThatIsDown)
{
    // With netplay stopped, the line check reports 0x00 where the connected case in kCommands
    // reports 0x01.
    JLinkNPStop();
    Cmd(0x8C01);
    EXPECT_EQ(Console(), (Bytes{0xFF, 0x8C, 0x00}));
}

TEST_F(VoiceModemTest, DialPollRingsThePeerOnceAndPassesItsDigits)
{
    Cmd(0x8A25);
    EXPECT_EQ(Console(), (Bytes{0xFF, 0x8A, 0x25}));
    EXPECT_TRUE(Wire().empty());
    Cmd(0x6800);
    EXPECT_EQ(Wire(), (Bytes{VM_WIRE_RING, 0}));
    EXPECT_EQ(Console(), (Bytes{0xFF, 0xFF, 0xFE}));
    FromPeer(VM_WIRE_DIGIT, 0x37);  // only the low 4 bits count
    Cmd(0x6800);
    EXPECT_TRUE(Wire().empty());  // already dialled out
    // The poll hands over the peer's digit as 0x68 followed by 0x37 & 15 = 7.
    EXPECT_EQ(Console(), (Bytes{0xFF, 0x68, 0x07}));
}

struct HeldDigitsCase
{
    const char *name;
    uint8_t peerMessage;
    Bytes wire;
};

// A peer RING is first answered with ANSWERED, then the held digits 3 and 7 follow in dial order;
// a peer ANSWERED releases just the digits.
const HeldDigitsCase kHeldDigits[] = {
    {"PeerRings", VM_WIRE_RING, {VM_WIRE_ANSWERED, 0, VM_WIRE_DIGIT, 3, VM_WIRE_DIGIT, 7}},
    {"PeerAnswers", VM_WIRE_ANSWERED, {VM_WIRE_DIGIT, 3, VM_WIRE_DIGIT, 7}},
};

class VoiceModemHeldDigitsTest : public VoiceModemTest, public ::testing::WithParamInterface<HeldDigitsCase>
{
};

TEST_P(VoiceModemHeldDigitsTest, AnswerSideKeepsDigitsUntilTheCallIsUp)
{
    // In answer mode, dialled digits stay on hold while no call exists, so the two dial words send
    // nothing yet.
    Cmd(0x2480);
    Cmd(0x8A23);
    Cmd(0x8A27);
    EXPECT_TRUE(Wire().empty());
    FromPeer(GetParam().peerMessage, 0);
    EXPECT_EQ(Wire(), GetParam().wire);
    Cmd(0x8100);  // the call is up
    Console();
    Cmd(0x8A29);
    EXPECT_EQ(Wire(), (Bytes{VM_WIRE_DIGIT, 9}));
}

INSTANTIATE_TEST_SUITE_P(VoiceModem, VoiceModemHeldDigitsTest, ::testing::ValuesIn(kHeldDigits),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceModemTest, RingShowsOnlyAfterWakeAndRepeatsEvery61Fields)
{
    FromPeer(VM_WIRE_RING, 0);
    for (int i = 0; i < 100; i++)
        VMFrameTick();
    EXPECT_TRUE(Console().empty());
    Cmd(0xFFFF);  // wake hangs up: the earlier ring is gone
    EXPECT_EQ(Console(), (Bytes{0xFF, 0xB8, 0x00}));
    EXPECT_TRUE(Wire().empty());

    FromPeer(VM_WIRE_RING, 0);
    std::vector<int> ringFields;
    for (int field = 1; field <= 130; field++) {
        VMFrameTick();
        // The ring reply is 0xFF, 0xB1, 0x00. It shows on the first field after the peer's RING
        // and again every 61 fields, giving fields 1, 62 and 123 within 130.
        if (Console() == Bytes{0xFF, 0xB1, 0x00})
            ringFields.push_back(field);
    }
    EXPECT_EQ(ringFields, (std::vector<int>{1, 62, 123}));

    // Answering sends ANSWERED and stops the ring repeating over the next 100 fields.
    Cmd(0x2480);  // answer
    EXPECT_EQ(Wire(), (Bytes{VM_WIRE_ANSWERED, 0}));
    Console();
    for (int i = 0; i < 100; i++)
        VMFrameTick();
    EXPECT_TRUE(Console().empty());
}

TEST_F(VoiceModemTest, CallCarriesDataBurstsAndHangUps)
{
    Cmd(0xFFFF);
    CallUp();
    Cmd(0x8100);
    // During a call one status word yields two replies, six bytes in all.
    EXPECT_EQ(Console(), (Bytes{0xFF, 0x86, 0xD0, 0xFF, 0xA4, 0xFC}));
    Cmd(0xF041);
    Cmd(0xF042);
    EXPECT_TRUE(Console().empty());
    VMTxBurstEnd();
    VMTxBurstEnd();  // no second burst end without data
    EXPECT_EQ(Wire(), (Bytes{VM_WIRE_DATA, 0x41, VM_WIRE_DATA, 0x42, VM_WIRE_BURST_END, 0}));

    FromPeer(VM_WIRE_DATA, 0x99);
    FromPeer(VM_WIRE_BURST_END, 0);
    // Peer data shows as 0xFF, 0xF0, value, and the peer's burst end as 0xFF, 0xF3, 0x01.
    EXPECT_EQ(Console(), (Bytes{0xFF, 0xF0, 0x99, 0xFF, 0xF3, 0x01}));

    FromPeer(VM_WIRE_HANGUP, 0);
    EXPECT_EQ(Console(), (Bytes{0xFF, 0xA4, 0x01}));
    Cmd(0x9000);  // nothing left to hang up on the wire
    EXPECT_TRUE(Wire().empty());
    EXPECT_EQ(Console(), (Bytes{0xFF, 0x90, 0x00}));
}

TEST_F(VoiceModemTest, LocalHangUpTellsThePeer)
{
    CallUp();
    Cmd(0x9000);
    EXPECT_EQ(Wire(), (Bytes{VM_WIRE_HANGUP, 0}));
    Cmd(0xF041);  // the call is down
    VMTxBurstEnd();
    EXPECT_TRUE(Wire().empty());
}

TEST_F(VoiceModemTest, QueuesDropWhatDoesNotFit)
{
    // 342 replies of 3 bytes would need 1026 bytes. The queue stops at 1023, so the last reply is
    // dropped whole rather than cut.
    for (int i = 0; i < 342; i++)
        Cmd(0x1234);
    EXPECT_EQ(VMConsoleRxPending(), 1023u);  // 341 whole messages
    uint8_t b;
    for (int i = 0; i < 3; i++)
        VMConsoleRecv(&b);
    // Reading one reply frees 3 bytes, leaving 1020 pending, so the next reply fits again.
    Cmd(0x1234);
    EXPECT_EQ(VMConsoleRxPending(), 1023u);

    VMReset();
    // 33 digits arrive but the digit queue holds 32, so 40 polls yield only 32 replies with 0x68
    // in the middle byte.
    for (int i = 0; i < 33; i++)
        FromPeer(VM_WIRE_DIGIT, (uint8_t)(i & 15));
    int digits = 0;
    for (int i = 0; i < 40; i++) {
        Cmd(0x6800);
        const Bytes m = Console();
        if (m.size() == 3 && m[1] == 0x68)
            digits++;
    }
    EXPECT_EQ(digits, 32);
}

TEST_F(VoiceModemTest, UnknownWireMessagesAreIgnored)
{
    Cmd(0xFFFF);
    Console();
    // Each unknown type is still read together with its value, so the stream stays aligned in
    // pairs and nothing reaches either side.
    for (uint8_t type : {0, 7, 0x80, 0xFF})
        FromPeer(type, 0x12);
    EXPECT_TRUE(Console().empty());
    EXPECT_TRUE(Wire().empty());
    FromPeer(VM_WIRE_DATA, 0x33);  // still in step: type, then value
    EXPECT_EQ(Console(), (Bytes{0xFF, 0xF0, 0x33}));
}

TEST_F(VoiceModemTest, UartTalksToTheModem)
{
    InitializeEventList();
    UARTReset();
    // One event at a time: the console reads each byte before the next lands
    // (within 10000 events; false when none remain or that many passed).
    auto fireUntilReceived = [] {
        for (int events = 0; !(UARTReadWord(0xF10032) & UART_ST_RX_FULL); events++) {
            if (eventCountJERRY == 0 || events == 10000)
                return false;
            HandleNextEvent(EVENT_JERRY);
        }
        return true;
    };
    // The command word 0x8100 goes in low byte first through 0xF10030, the same address the reply
    // bytes are read back from.
    UARTWriteWord(0xF10030, 0x00);
    UARTWriteWord(0xF10030, 0x81);
    Bytes got;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(fireUntilReceived()) << i;
        got.push_back((uint8_t)UARTReadWord(0xF10030));
    }
    EXPECT_EQ(got, (Bytes{0xFF, 0x80, 0x00}));
    // Reading each byte before firing toward the next keeps the overrun bit clear.
    EXPECT_FALSE(UARTReadWord(0xF10032) & UART_ST_OVERRUN);
    UARTReset();
    InitializeEventList();
}

}  // namespace
