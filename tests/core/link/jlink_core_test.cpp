// Link cable core: receive ring, send paths, hop timing, the field budget and
// its margin, bounded waits and the statistics line.
#include "tests/support/jlink_fixture.h"

#include <string>

namespace linktest {
namespace {

using LinkCore = LinkTest;

// A hop: the core sends, the reply arrives `usec` later through the netplay
// receive path (mode 4 needs no sockets).
void Hop(int64_t usec)
{
    // The send marks the start of the hop. The fake clock then moves by usec before the reply is
    // delivered, so the measured reply time is exactly usec. For example, Hop(4000) moves the
    // average from 0 to 500, which is 4000/8.
    JLinkSendByte(0x11);
    fakeNowUsec += usec;
    const uint8_t reply = 0x22;
    JLinkNPDeliver(&reply, 1);
    uint8_t b;
    // Reading the reply empties the ring again, so the next hop starts from an empty receive ring.
    JLinkRecvByte(&b);
}

TEST_F(LinkCore, RingKeepsTheFirst256InOrderAndDropsLaterBytes)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    // In loopback every sent byte lands in the core's own ring. The 257th byte finds the ring
    // full: it counts as sent but not as received.
    for (int i = 0; i < 257; i++)
        JLinkSendByte((uint8_t)(i * 7 + 3));
    EXPECT_EQ(JLinkRxPending(), 256u);
    EXPECT_EQ(JLinkTxTotal(), 257u);
    EXPECT_EQ(JLinkRxTotal(), 256u);
    // The bytes come out oldest first. Only the first 256 are there; the dropped 257th never
    // appears.
    for (int i = 0; i < 256; i++) {
        uint8_t b = 0;
        ASSERT_EQ(JLinkRecvByte(&b), 1);
        EXPECT_EQ(b, (uint8_t)(i * 7 + 3)) << i;
    }
    uint8_t b;
    EXPECT_EQ(JLinkRecvByte(&b), 0);
}

TEST_F(LinkCore, NetplayDeliveryStopsAtTheFullRing)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_NETPACKET), 1);
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)i;
    // Netplay delivery stops at 256 bytes. The remaining 44 of the 300 are discarded, not queued.
    JLinkNPDeliver(bytes.data(), bytes.size());
    EXPECT_EQ(JLinkRxPending(), 256u);
    EXPECT_EQ(JLinkRxTotal(), 256u);
    // A null buffer with a nonzero length adds nothing and leaves the receive total unchanged.
    JLinkNPDeliver(nullptr, 10);
    EXPECT_EQ(JLinkRxTotal(), 256u);
}

TEST_F(LinkCore, BytesSentWithTheLinkOffVanish)
{
    // Nothing has been opened, so the mode is still off. The byte is neither looped back nor
    // counted as sent.
    JLinkSendByte(0x55);
    EXPECT_EQ(JLinkRxPending(), 0u);
    EXPECT_EQ(JLinkTxTotal(), 0u);
    EXPECT_EQ(JLinkConnected(), 0);
}

TEST_F(LinkCore, VoiceModemTakesTheConsoleBytesInsteadOfTheWire)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    JLinkSendByte(0x42);  // to the modem, not the wire
    EXPECT_EQ(JLinkTxTotal(), 0u);
    // JLinkWireSendByte is the path for the device's own output. It bypasses the device diversion
    // and reaches the wire, so the loopback counts it once as sent and once as received.
    JLinkWireSendByte(0x43);  // the modem's own byte goes round the loop ...
    EXPECT_EQ(JLinkTxTotal(), 1u);
    EXPECT_EQ(JLinkRxTotal(), 1u);
    JLinkSetDevice(JLINK_DEVICE_CABLE);
    EXPECT_EQ(JLinkRxPending(), 0u);  // ... and straight into the modem, not the ring
}

TEST_F(LinkCore, LoopbackEchoesAndNeverReportsStatistics)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    EXPECT_EQ(JLinkConnected(), 1);
    char line[256];
    // The loop runs 700 fields of 16667 us, about 11.7 s, which covers more than two 5-second
    // statistics intervals. Loopback still never produces a line, and it never feeds the reply
    // average.
    for (int field = 0; field < 700; field++) {
        JLinkFrameTick();
        JLinkSendByte((uint8_t)field);
        uint8_t b = 0;
        ASSERT_EQ(JLinkRecvByte(&b), 1);
        EXPECT_EQ(b, (uint8_t)field);
        EXPECT_EQ(JLinkStatsPoll(line, sizeof line), 0) << field;
        fakeNowUsec += 16667;
    }
    EXPECT_EQ(Timing().replyEwmaUsec, 0);
}

TEST_F(LinkCore, HopsMoveTheAverageByAnEighthAndLongOnesNot)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_NETPACKET), 1);
    // The first hop starts from an average of 0: 0 + (4000 - 0)/8 = 500.
    Hop(4000);
    EXPECT_EQ(Timing().replyEwmaUsec, 500);
    // The 60000 us reply is over the 50 ms limit, so it is not folded into the average. The
    // statistics test further down shows it is still counted, as 50 ms.
    Hop(60000);  // beyond 50 ms: counted, but the average stays
    EXPECT_EQ(Timing().replyEwmaUsec, 500);
    Hop(500 - 80);  // (420 - 500) / 8 = -10
    EXPECT_EQ(Timing().replyEwmaUsec, 490);
}

struct TimeoutCase
{
    int64_t hop;
    int32_t timeout;
};

// Hops of h settle the average at h - 7 (integer eighths); the timeout is
// twice that plus 2 ms, kept within 4..15 ms.
TEST_F(LinkCore, ReplyTimeoutFollowsTheAverageHop)
{
    // Traced: a hop of 0 gives an average of 0 and a timeout of 2000, raised to 4000. A hop of
    // 1000 gives 993, then 2*993 + 2000 = 3986, raised to 4000. A hop of 3000 gives 2993, then
    // 7986. A hop of 7000 gives 6993, then 15986, cut to 15000.
    const TimeoutCase cases[] = {{0, 4000}, {1000, 4000}, {3000, 7986}, {7000, 15000}};
    for (const TimeoutCase &c : cases) {
        ASSERT_EQ(JLinkOpen(JLINK_MODE_NETPACKET), 1);
        // 200 hops at 1/8 steps bring the average to its resting value, whatever the previous case
        // left behind.
        for (int i = 0; i < 200; i++)
            Hop(c.hop);
        EXPECT_EQ(Timing().replyEwmaUsec, c.hop > 7 ? c.hop - 7 : 0) << c.hop;
        // The timeout is read only after a field tick, not straight after the hops.
        JLinkFrameTick();
        EXPECT_EQ(Timing().replyTimeoutUsec, c.timeout) << c.hop;
    }
}

struct BudgetCase
{
    int64_t emu;
    int32_t budget;
};

// 1000000 / 60.054449 = 16651.5 -> a period of 16651 us; the budget is the
// period less the emulation average, a 3000 us reserve and the margin, and
// nothing below 1000 us.
TEST_F(LinkCore, FieldBudgetComesFromPeriodAndEmulationTime)
{
    // Traced with the period 16651: 16651 - 9000 - 3000 = 4651. With 12900 the result is 751,
    // which is below 1000 and becomes 0 (it is not raised to 1000). With 12651 the result is
    // exactly 1000 and is kept. With 12652 it is 999 and becomes 0.
    const BudgetCase cases[] = {{9000, 4651}, {12900, 0}, {12651, 1000}, {12652, 0}};
    for (const BudgetCase &c : cases) {
        ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
        const uint64_t start = fakeNowUsec;
        JLinkFrameTick();
        fakeNowUsec += c.emu;
        JLinkFrameEnd(60.054449);
        EXPECT_EQ(Timing().framePeriodUsec, 16651);
        // Each reopen starts the emulation average afresh, so the single field's time is taken
        // whole rather than blended with the previous case.
        EXPECT_EQ(Timing().emuEwmaUsec, c.emu);
        // The next tick comes exactly one period after the first. The field counts as on time, so
        // the margin stays 0 and does not enter the budget.
        fakeNowUsec = start + 16651;
        JLinkFrameTick();
        EXPECT_EQ(Timing().waitBudgetUsec, c.budget) << c.emu;
        EXPECT_EQ(Timing().frameBudgetUsec, c.budget) << c.emu;
        // A gap of more than four periods counts as a pause, so the next case's first tick does
        // not count as an overrun.
        fakeNowUsec += 100000;
    }
}

TEST_F(LinkCore, FieldRateOutsideItsRangeKeepsThePeriod)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    // Rates below 20 or above 130, and zero, are rejected. JLinkFrameEnd still returns the rate it
    // was given, and the period stays at its 16667 default.
    for (double rate : {19.9, 130.1, 0.0}) {
        JLinkFrameTick();
        EXPECT_EQ(JLinkFrameEnd(rate), rate);
        EXPECT_EQ(Timing().framePeriodUsec, 16667);
    }
    JLinkFrameTick();
    JLinkFrameEnd(50.0);
    // An accepted rate replaces the period: 1000000/50 = 20000.
    EXPECT_EQ(Timing().framePeriodUsec, 20000);
}

TEST_F(LinkCore, EmulationAverageMovesByAnEighthOfTheDeviation)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    const int64_t fields[] = {8000, 16000, 0};
    // The first sample is taken whole rather than averaged in from zero.
    const int64_t averages[] = {8000, 9000, 7875};  // 8000 + 8000/8; 9000 - 9000/8
    for (int i = 0; i < 3; i++) {
        JLinkFrameTick();
        fakeNowUsec += fields[i];
        JLinkFrameEnd(60.0);
        EXPECT_EQ(Timing().emuEwmaUsec, averages[i]) << i;
        fakeNowUsec += 20000;
    }
}

struct MarginCase
{
    int32_t waited;  // waited in the first field
    int64_t dt;      // from its start to the next field's start
    int32_t margin;
};

// Period 16667: overrun above 22222 (4/3), on time up to 20833 (5/4), a
// pause from 66668 (4x).
TEST_F(LinkCore, MarginGrowsOnlyAfterAnOverrunOfAFieldThatWaited)
{
    // Traced against period 16667: with a wait of 2000 and a gap of 23000 (above 22222), the
    // margin becomes 1000. The same gap with no wait gives 0. A gap of exactly 22222 is not above
    // the limit. 20000 is on time. 66668 is a pause and leaves the margin alone.
    const MarginCase cases[] = {
        {2000, 23000, 1000}, {0, 23000, 0}, {2000, 22222, 0}, {2000, 20000, 0}, {2000, 66668, 0},
    };
    for (const MarginCase &c : cases) {
        ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
        const uint64_t start = fakeNowUsec;
        JLinkFrameTick();
        if (c.waited) {
            // A bounded wait that ends without the peer leaving returns 0, unlike the -1 returned
            // when the peer is gone. It also marks the field as one that waited.
            EXPECT_EQ(JLinkWaitFor(c.waited), 0);
        }
        fakeNowUsec = start + c.dt;
        JLinkFrameTick();
        EXPECT_EQ(Timing().slotExtraUsec, c.margin) << c.dt << " " << c.waited;
        // The one-second gap counts as a pause, so each case's first tick leaves the margin
        // untouched.
        fakeNowUsec += 1000000;
    }
}

TEST_F(LinkCore, MarginShrinksAfter60OnTimeFieldsAndItsFloorAfter3600)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    JLinkFrameTick();
    JLinkWaitFor(2000);
    fakeNowUsec += 23000;
    JLinkFrameTick();
    // One overrun of a field that waited sets the margin to 1000 and its floor to 500.
    ASSERT_EQ(Timing().slotExtraUsec, 1000);
    ASSERT_EQ(Timing().slotFloorUsec, 500);
    auto onTime = [](int fields) {
        for (int i = 0; i < fields; i++) {
            fakeNowUsec += 16667;
            JLinkFrameTick();
        }
    };
    onTime(59);
    EXPECT_EQ(Timing().slotExtraUsec, 1000);
    onTime(1);
    // The 60th consecutive on-time field lowers the margin from 1000 to its floor of 500.
    EXPECT_EQ(Timing().slotExtraUsec, 500);
    onTime(120);  // held at the floor
    EXPECT_EQ(Timing().slotExtraUsec, 500);
    // 59 + 1 + 120 = 180 on-time fields have already passed since the overrun. This brings the
    // count to 3599, so the next field is the 3600th.
    onTime(3599 - 180);
    EXPECT_EQ(Timing().slotFloorUsec, 500);
    onTime(1);
    EXPECT_EQ(Timing().slotFloorUsec, 0);
    // With the floor now 0, another 60 on-time fields take the margin down to 0.
    onTime(60);
    EXPECT_EQ(Timing().slotExtraUsec, 0);
}

TEST_F(LinkCore, MarginAndFloorAreCapped)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    // Each pass waits, then lets 23000 us pass, so the next tick sees an overrun of a field that
    // waited. The 13 ticks see 12 overruns, yet the margin stops at 8000 and the floor at 4000.
    for (int i = 0; i < 12; i++) {
        JLinkFrameTick();
        JLinkWaitFor(1000);
        fakeNowUsec += 23000;
    }
    JLinkFrameTick();
    EXPECT_EQ(Timing().slotExtraUsec, 8000);
    EXPECT_EQ(Timing().slotFloorUsec, 4000);
}

TEST_F(LinkCore, WaitingDisabledGivesNoBudget)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    JLinkFrameTick();
    // With the default period and no emulation time yet, the budget is positive.
    EXPECT_GT(Timing().waitBudgetUsec, 0);
    JLinkSetWaitEnabled(0);
    JLinkFrameTick();
    // Once waiting is disabled, the next tick sets the budget to 0.
    EXPECT_EQ(Timing().waitBudgetUsec, 0);
}

struct EndpointCase
{
    const char *host;
    int port;
    std::string wantHost;
    int wantPort;
};

TEST_F(LinkCore, EndpointKeepsOldValuesForBadInput)
{
    const std::string longHost(200, 'h');
    const EndpointCase cases[] = {
        {"10.0.0.1", 5000, "10.0.0.1", 5000}, {"", 6000, "10.0.0.1", 6000},   {nullptr, 0, "10.0.0.1", 6000},
        {"peer", 70000, "peer", 6000},        {"peer", -1, "peer", 6000},     {"peer", 65535, "peer", 65535},
        {"x", 1, "x", 1},                     {longHost.c_str(), 2, std::string(127, 'h'), 2},
    };
    for (const EndpointCase &c : cases) {
        JLinkSetTCPEndpoint(c.host, c.port);
        EXPECT_EQ(JLinkGetTCPHost(), c.wantHost);
        EXPECT_EQ(JLinkGetTCPPort(), c.wantPort);
    }
}

TEST_F(LinkCore, ModeNamesAndUnknownModes)
{
    const char *names[] = {"disabled", "loopback", "tcp_server", "tcp_client", "netpacket", "unknown"};
    for (int m = 0; m < 6; m++)
        EXPECT_STREQ(JLinkModeName(m), names[m]);
    EXPECT_STREQ(JLinkModeName(-1), "unknown");
    // Mode 5 has a name ("unknown") but cannot be opened. The failed open leaves the link off.
    EXPECT_EQ(JLinkOpen(5), 0);
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
}

TEST_F(LinkCore, CloseResetsTheLinkButKeepsItsConfiguration)
{
    JLinkSetTCPEndpoint("10.9.8.7", 4444);
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_NETPACKET), 1);
    // The device goes back to the cable so that Hop's bytes reach the wire and the replies reach
    // the ring.
    JLinkSetDevice(JLINK_DEVICE_CABLE);
    for (int i = 0; i < 50; i++)
        Hop(9000);
    JLinkFrameTick();
    JLinkFrameEnd(50.0);
    // The wire speed-up is raised here so that close has something to reset it from.
    UARTSetWireSpeedupEffective(4);
    ASSERT_GT(Timing().replyTimeoutUsec, 4000);
    // The device changes after opening, so the assertion after close checks the last setting, not
    // the one in force at open.
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    JLinkClose();
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
    EXPECT_EQ(JLinkRxPending(), 0u);
    EXPECT_EQ(JLinkTxTotal(), 0u);
    EXPECT_EQ(Timing().replyEwmaUsec, 0);
    // Close resets the reply average and the timeout, and it puts the speed-up back to 1. It keeps
    // the device, the endpoint and the 20000 period from the 50 Hz field.
    EXPECT_EQ(Timing().replyTimeoutUsec, 4000);
    EXPECT_EQ(UARTWireSpeedup(), 1u);
    EXPECT_EQ(JLinkDevice(), JLINK_DEVICE_VOICEMODEM);
    EXPECT_STREQ(JLinkGetTCPHost(), "10.9.8.7");
    EXPECT_EQ(Timing().framePeriodUsec, 20000);
}

struct StateCase
{
    uint32_t head, count;
    uint32_t wantHead, wantCount;
};

TEST_F(LinkCore, RingStateRoundTripsAndClampsHostileValues)
{
    ASSERT_EQ(JLinkOpen(JLINK_MODE_LOOPBACK), 1);
    for (int i = 0; i < 10; i++)
        JLinkSendByte((uint8_t)(0xA0 + i));
    uint8_t b;
    JLinkRecvByte(&b);
    JLinkRecvByte(&b);
    uint8_t block[JLINK_STATE_SIZE];
    ASSERT_EQ(JLinkStateSave(block), (size_t)JLINK_STATE_SIZE);
    // Ten sends and two reads leave the head at 2 and the count at 8. Ring slot i is stored at
    // block offset 8 + i, so slot 2 holds 0xA2, the third byte sent.
    EXPECT_EQ(block[0], 2);  // head, little-endian
    EXPECT_EQ(block[4], 8);  // count
    EXPECT_EQ(block[8 + 2], 0xA2);
    JLinkClose();
    // After close has emptied the ring, loading the block restores the eight pending bytes,
    // starting with 0xA2.
    ASSERT_EQ(JLinkStateLoad(block), (size_t)JLINK_STATE_SIZE);
    EXPECT_EQ(JLinkRxPending(), 8u);
    ASSERT_EQ(JLinkRecvByte(&b), 1);
    EXPECT_EQ(b, 0xA2);

    // Traced: a head of 255 and a count of 256 are kept. A head of 256 becomes 0 and 0xFFFFFFFF
    // also becomes 0, so an out-of-range head resets to 0 rather than wrapping. Any count above
    // 256 becomes 256.
    const StateCase cases[] = {{255, 256, 255, 256}, {256, 1, 0, 1}, {0xFFFFFFFF, 0xFFFFFFFF, 0, 256}, {3, 257, 3, 256}};
    for (const StateCase &c : cases) {
        // The 0x5A fill gives the loaded ring defined contents. Only the head and count bytes are
        // then overwritten.
        memset(block, 0x5A, sizeof block);
        for (int i = 0; i < 4; i++) {
            block[i] = (uint8_t)(c.head >> (8 * i));
            block[4 + i] = (uint8_t)(c.count >> (8 * i));
        }
        JLinkStateLoad(block);
        uint8_t saved[JLINK_STATE_SIZE];
        JLinkStateSave(saved);
        EXPECT_EQ(saved[0] | saved[1] << 8 | saved[2] << 16 | (uint32_t)saved[3] << 24, c.wantHead);
        EXPECT_EQ(saved[4] | saved[5] << 8 | saved[6] << 16 | (uint32_t)saved[7] << 24, c.wantCount);
        uint32_t read = 0;
        // The cap of 1000 keeps this loop finite whatever count was loaded.
        while (JLinkRecvByte(&b) && read < 1000)
            read++;
        EXPECT_EQ(read, c.wantCount);
    }
}

// Link cores over TCP, with a test console on the other end.
class LinkOverTcp : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // SetUp connects the core as a TCP client to a test listener on a free port. peer is the
        // accepted console end.
        ASSERT_TRUE(OpenCoreClient(listener, peer, FreePort(SOCK_STREAM)));
    }

    void EchoHop(int64_t usec) { ASSERT_TRUE(linktest::EchoHop(peer, usec)); }

    TestListener listener;
    TestTcp peer;
};

TEST_F(LinkOverTcp, StatisticsEveryFiveSecondsOnlyWithHops)
{
    char line[256];
    // The first poll opens the 5-second interval and returns no line.
    EXPECT_EQ(JLinkStatsPoll(line, sizeof line), 0);  // starts the interval
    const uint64_t start = fakeNowUsec;
    for (int i = 0; i < 20; i++)
        EchoHop(2500);
    // At one microsecond short of five seconds the interval is not over. At one microsecond past
    // it, the line appears.
    fakeNowUsec = start + 4999999;
    EXPECT_EQ(JLinkStatsPoll(line, sizeof line), 0);
    fakeNowUsec = start + 5000001;
    ASSERT_EQ(JLinkStatsPoll(line, sizeof line), 1);
    const std::string text = line;
    // 20 hops in 5.000001 s -> 3 per second; 2.5 ms each, none inside a wait.
    EXPECT_EQ(text.rfind("link stats 5s: hops/s=3 hop=2.5ms wait/hop=0.0ms slipped=100% (20/20) timeouts=0", 0), 0u)
        << text;
    uint32_t hps = 0, hop = 0, slipped = 0, timeouts = 9;
    // JLinkStatsLast reports the hop time in tens of microseconds, so 250 is the 2.5 ms of the
    // line. timeouts starts at 9 to show that the call overwrites it.
    JLinkStatsLast(&hps, &hop, &slipped, &timeouts);
    EXPECT_EQ(hps, 3u);
    EXPECT_EQ(hop, 250u);
    EXPECT_EQ(slipped, 20u);
    EXPECT_EQ(timeouts, 0u);
    // The next interval has no hops: no line, the snapshot stays.
    fakeNowUsec += 6000000;
    EXPECT_EQ(JLinkStatsPoll(line, sizeof line), 0);
    // Null pointers are accepted for the values the caller does not want.
    JLinkStatsLast(&hps, nullptr, nullptr, nullptr);
    EXPECT_EQ(hps, 3u);
}

TEST_F(LinkOverTcp, LongReplyCountsAsFiftyMilliseconds)
{
    char line[256];
    JLinkStatsPoll(line, sizeof line);
    EchoHop(60000);
    // The 60000 us reply leaves the average at 0 but enters the statistics clamped to 50 ms.
    EXPECT_EQ(Timing().replyEwmaUsec, 0);
    fakeNowUsec += 5000000;
    ASSERT_EQ(JLinkStatsPoll(line, sizeof line), 1);
    EXPECT_NE(std::string(line).find(" hop=50.0ms "), std::string::npos) << line;
}

TEST_F(LinkOverTcp, ReplyWaitIsBoundedByBudgetAndTimeout)
{
    JLinkFrameTick();  // budget 16667 - 3000 = 13667, timeout 4000
    ASSERT_EQ(Timing().waitBudgetUsec, 13667);
    char line[256];
    JLinkStatsPoll(line, sizeof line);  // the interval starts with the field
    // Traced with a budget of 13667 and a timeout of 4000: three full timeouts use 12000, the
    // fourth wait gets the remaining 1667, and the fifth finds no budget and does not sleep.
    const int32_t expectedWaits[] = {4000, 4000, 4000, 1667, 0};
    for (int32_t expected : expectedWaits) {
        JLinkSendByte(0x01);
        fakeSleptUsec = 0;
        JLinkAwaitReply();
        EXPECT_EQ((int32_t)fakeSleptUsec, expected);
    }
    EXPECT_EQ(Timing().waitBudgetUsec, 0);
    // The field ends, and one echo hop after the 5-second mark gives the interval the hop it needs
    // before a line is produced.
    JLinkFrameEnd(60.0);
    fakeNowUsec += 5000001;
    EchoHop(100);
    ASSERT_EQ(JLinkStatsPoll(line, sizeof line), 1);
    // Three time-outs with budget to spare; the short last wait and the send
    // without any budget are budget cuts. 13667 us waited for one hop.
    const std::string text = line;
    // 13667 us waited over one hop is shown as 13.6, so the tenths are truncated, not rounded.
    EXPECT_NE(text.find(" wait/hop=13.6ms "), std::string::npos) << text;
    EXPECT_NE(text.find(" timeouts=3 budget_cut=2 "), std::string::npos) << text;
}

TEST_F(LinkOverTcp, ReplyThatIsAlreadyThereEndsTheWaitAtOnce)
{
    JLinkFrameTick();
    JLinkSendByte(0x01);
    ASSERT_EQ(peer.ReadN(1).size(), 1u);
    ASSERT_TRUE(peer.Send({0x02}));
    // Real time lets the reply byte reach the core's socket before the wait starts, so the wait
    // finds it at once.
    RealSleepMs(20);
    fakeSleptUsec = 0;
    JLinkAwaitReply();
    EXPECT_EQ(fakeSleptUsec, 0u);
    EXPECT_EQ(JLinkRxPending(), 1u);
}

TEST_F(LinkOverTcp, PeerThatLeavesEndsTheWaitAtOnce)
{
    JLinkFrameTick();
    JLinkSendByte(0x01);
    // Closing the console end, then pausing in real time, lets the core see the connection end
    // before it waits.
    peer.Close();
    RealSleepMs(20);
    fakeSleptUsec = 0;
    EXPECT_EQ(JLinkWaitFor(4000), -1);
    EXPECT_EQ(fakeSleptUsec, 0u);
    EXPECT_EQ(JLinkConnected(), 0);
}

TEST_F(LinkOverTcp, IdleWaitsBackOffUntilAByteArrives)
{
    std::vector<int32_t> backoffs;
    for (int round = 0; round < 7; round++) {
        JLinkFrameTick();
        // Ticks skip the idle wait while idleSkip is above 0, so each round ticks until the skip
        // has counted down.
        while (Timing().idleSkip > 0) {
            fakeNowUsec += 16667;
            JLinkFrameTick();
        }
        JLinkAwaitIdle();
        backoffs.push_back(Timing().idleBackoff);
        fakeNowUsec += 16667;
    }
    // The back-off doubles after each idle wait that finds nothing, and it stops at 32.
    EXPECT_EQ(backoffs, (std::vector<int32_t>{1, 2, 4, 8, 16, 32, 32}));
    ASSERT_TRUE(peer.Send({0x07}));
    uint8_t b;
    ASSERT_TRUE(CoreReceives(&b));
    // One received byte resets both the back-off and the skip count to 0.
    EXPECT_EQ(Timing().idleBackoff, 0);
    EXPECT_EQ(Timing().idleSkip, 0);
}

TEST_F(LinkOverTcp, NoIdleWaitWithTheVoiceModem)
{
    JLinkSetDevice(JLINK_DEVICE_VOICEMODEM);
    JLinkFrameTick();
    fakeSleptUsec = 0;
    JLinkAwaitIdle();
    // With the voice modem attached, the idle wait neither sleeps nor starts a back-off.
    EXPECT_EQ(fakeSleptUsec, 0u);
    EXPECT_EQ(Timing().idleBackoff, 0);
}

}  // namespace
}  // namespace linktest
