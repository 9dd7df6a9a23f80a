// The link over netplay packets, against the fake front-end's packet host:
// the session takes the link over and gives it back, link bytes travel in
// data packets of at most 512 bytes, and a hello exchange decides whether
// voice rides along.
#include "common/byteorder.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/fake_netplay.h"
#include "tests/support/jlink_fixture.h"
#include "link/jlink_netpacket.h"
#include "link/voicechat.h"

#include <vector>

using namespace linktest;
using fakefe::FakeNetHost;
using fakefe::NetPacket;

namespace {

const uint16_t kPeer = 2;

std::vector<uint8_t> Hello(uint8_t flags, uint32_t id)
{
    return {JLINK_NP_HELLO, 'V', 'C', 1, flags, (uint8_t)(id >> 24), (uint8_t)(id >> 16), (uint8_t)(id >> 8),
            (uint8_t)id};
}

uint32_t HelloId(const NetPacket &p) { return GetBE32(p.bytes.data() + 5); }

class NetpacketTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        JLinkNPStop();
        JLinkNPSetVoiceWant(0);
        VoiceChatReset();
        JLinkClose();
    }
    void TearDown() override
    {
        JLinkNPStop();
        JLinkNPSetVoiceWant(0);
        VoiceChatReset();
        LinkTest::TearDown();
    }

    void Start() { host.Start(jlink_netpacket_callback, 1); }
    void AdvanceMs(uint32_t ms) { fakeNowUsec += (uint64_t)ms * 1000; }

    FakeNetHost host;
};

TEST_F(NetpacketTest, CoreHandsItsPacketInterfaceToTheFrontEnd)
{
    fakefe::FakeFrontend fe;
    fe.Connect();
    EXPECT_EQ(fe.netpacket.start, JLinkNPStart);
    EXPECT_EQ(fe.netpacket.receive, JLinkNPReceive);
    EXPECT_EQ(fe.netpacket.stop, JLinkNPStop);
    EXPECT_EQ(fe.netpacket.poll, JLinkNPPoll);
    EXPECT_EQ(fe.netpacket.connected, nullptr);
    EXPECT_EQ(fe.netpacket.disconnected, nullptr);
    EXPECT_STREQ(fe.netpacket.protocol_version, "corv-netlink-2");
    retro_deinit();
}

TEST_F(NetpacketTest, SessionOpensModeFourAndCarriesBytesBothWays)
{
    Start();
    ASSERT_TRUE(JLinkNPActive());
    EXPECT_EQ(JLinkMode(), JLINK_MODE_NETPACKET);
    EXPECT_TRUE(JLinkConnected());

    JLinkSendByte(0x41);
    JLinkSendByte(0x42);
    EXPECT_TRUE(host.sent.empty());  // queued until a flush
    JLinkPoll();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].bytes, (std::vector<uint8_t>{JLINK_NP_DATA, 0x41, 0x42}));
    EXPECT_EQ(host.sent[0].flags, RETRO_NETPACKET_RELIABLE | RETRO_NETPACKET_FLUSH_HINT);
    EXPECT_EQ(host.sent[0].clientId, RETRO_NETPACKET_BROADCAST);
    JLinkPoll();
    EXPECT_EQ(host.sent.size(), 1u);  // an empty queue sends nothing

    host.Queue({JLINK_NP_DATA, 0x10, 0x20}, kPeer);
    JLinkPump();  // pumps the host's receive
    EXPECT_EQ(host.pumps, 1u);
    uint8_t b = 0;
    ASSERT_TRUE(JLinkRecvByte(&b));
    EXPECT_EQ(b, 0x10);
    ASSERT_TRUE(JLinkRecvByte(&b));
    EXPECT_EQ(b, 0x20);
}

TEST_F(NetpacketTest, The513thQueuedByteSendsAFullPacketAndStartsTheNext)
{
    Start();
    for (int i = 0; i < 512; i++)
        JLinkNPQueueByte((uint8_t)i);
    EXPECT_TRUE(host.sent.empty());
    JLinkNPQueueByte(0xEE);
    ASSERT_EQ(host.sent.size(), 1u);
    ASSERT_EQ(host.sent[0].bytes.size(), 513u);
    EXPECT_EQ(host.sent[0].bytes[0], JLINK_NP_DATA);
    EXPECT_EQ(host.sent[0].bytes[1], 0);
    EXPECT_EQ(host.sent[0].bytes[512], (uint8_t)511);
    JLinkNPFlush();
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1].bytes, (std::vector<uint8_t>{JLINK_NP_DATA, 0xEE}));
}

TEST_F(NetpacketTest, SessionGivesTheTcpHostModeBackAndLeavesAnOffLinkOff)
{
    const int port = FreePort(SOCK_STREAM);
    JLinkSetTCPEndpoint("127.0.0.1", port);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 1);
    Start();
    EXPECT_EQ(JLinkMode(), JLINK_MODE_NETPACKET);
    TestTcp probe;
    EXPECT_FALSE(probe.Connect(port));  // the host socket is closed during the session
    probe.Close();
    host.Stop();
    EXPECT_FALSE(JLinkNPActive());
    EXPECT_EQ(JLinkMode(), JLINK_MODE_TCP_SERVER);
    TestTcp client;
    EXPECT_TRUE(JoinCoreServer(client, port));
    JLinkClose();

    Start();
    host.Stop();
    EXPECT_EQ(JLinkMode(), JLINK_MODE_OFF);
}

TEST_F(NetpacketTest, BadPacketsAndInactiveSessionsAreIgnored)
{
    JLinkNPReceive("\x01\x41", 2, kPeer);  // no session
    JLinkNPQueueByte(0x41);
    JLinkNPFlush();
    EXPECT_EQ(JLinkRxPending(), 0u);
    JLinkNPStart(1, nullptr, nullptr);  // no send function
    EXPECT_FALSE(JLinkNPActive());

    JLinkNPSetVoiceWant(1);
    Start();
    host.sent.clear();
    struct Bad
    {
        const char *name;
        std::vector<uint8_t> bytes;
    };
    const Bad kBad[] = {
        {"empty", {}},
        {"data without bytes", {JLINK_NP_DATA}},
        {"voice without bytes", {JLINK_NP_VOICE}},
        {"short hello", {JLINK_NP_HELLO, 'V', 'C', 1, 1, 0, 0, 7}},
        {"hello with other letters", {JLINK_NP_HELLO, 'V', 'D', 1, 1, 0, 0, 0, 7}},
        {"hello of version 2", {JLINK_NP_HELLO, 'V', 'C', 2, 1, 0, 0, 0, 7}},
        {"hello with id 0", {JLINK_NP_HELLO, 'V', 'C', 1, 1, 0, 0, 0, 0}},
        {"unknown type", {9, 1, 2, 3}},
    };
    for (const Bad &b : kBad) {
        host.Deliver(b.bytes, kPeer);
        EXPECT_EQ(JLinkRxPending(), 0u) << b.name;
        EXPECT_TRUE(host.sent.empty()) << b.name;
        EXPECT_EQ(JLinkNPVoiceState(), 1) << b.name;
    }
    host.cb.receive(nullptr, 5, kPeer);
}

TEST_F(NetpacketTest, TwoEndsThatWantVoiceAnswerEachOtherOnceAndReachStateTwo)
{
    JLinkNPSetVoiceWant(1);
    Start();
    const auto opening = host.SentOfType(JLINK_NP_HELLO);
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].bytes.size(), (size_t)JLINK_NP_HELLO_SIZE);
    EXPECT_EQ(opening[0].bytes[4], JLINK_NP_HELLO_VOICE);
    EXPECT_EQ(opening[0].flags, RETRO_NETPACKET_RELIABLE | RETRO_NETPACKET_FLUSH_HINT);
    EXPECT_NE(HelloId(opening[0]), 0u);
    EXPECT_EQ(JLinkNPVoiceState(), 1);
    EXPECT_FALSE(JLinkNPVoiceReady());

    // The other end's own offer: answered once, with the answer bit.
    host.sent.clear();
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE, 0x12345678), kPeer);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].bytes[4], JLINK_NP_HELLO_VOICE | JLINK_NP_HELLO_ANSWER);
    EXPECT_EQ(HelloId(host.sent[0]), HelloId(opening[0]));
    EXPECT_EQ(JLinkNPVoiceState(), 2);
    EXPECT_TRUE(JLinkNPVoiceReady());

    // Its answer to our offer is never answered again, and the offer stops.
    host.sent.clear();
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE | JLINK_NP_HELLO_ANSWER, 0x12345678), kPeer);
    for (int field = 0; field < 600; field++) {
        AdvanceMs(17);
        JLinkNPVoiceTick();
        JLinkNPPoll();
    }
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(JLinkNPVoiceState(), 2);

    JLinkNPSetVoiceWant(0);
    EXPECT_EQ(JLinkNPVoiceState(), 0);
}

TEST_F(NetpacketTest, PeerWithoutVoiceGetsHellosEvery500msThenEvery2sAndStateThree)
{
    JLinkNPSetVoiceWant(1);
    const uint64_t startUsec = fakeNowUsec;
    Start();
    std::vector<uint32_t> sentAtMs;
    size_t seen = 0;
    auto collect = [&] {
        auto hellos = host.SentOfType(JLINK_NP_HELLO);
        for (; seen < hellos.size(); seen++)
            sentAtMs.push_back((uint32_t)((fakeNowUsec - startUsec) / 1000));
    };
    collect();
    for (int ms = 0; ms < 9000; ms += 10) {
        AdvanceMs(10);
        JLinkNPVoiceTick();
        collect();
        if (ms == 4000) {
            EXPECT_EQ(JLinkNPVoiceState(), 1);
        }
    }
    // From 5 s on the period is 2 s, counted from the last hello (4.5 s).
    const std::vector<uint32_t> expected = {0, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 6500, 8500};
    EXPECT_EQ(sentAtMs, expected);
    EXPECT_EQ(JLinkNPVoiceState(), 3);
    EXPECT_FALSE(JLinkNPVoiceReady());

    // A late answer still brings voice up.
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE | JLINK_NP_HELLO_ANSWER, 0x0BADF00D), kPeer);
    EXPECT_EQ(JLinkNPVoiceState(), 2);
}

TEST_F(NetpacketTest, HelloCarryingTheOwnIdChangesNothing)
{
    JLinkNPSetVoiceWant(1);
    Start();
    const uint32_t own = HelloId(host.SentOfType(JLINK_NP_HELLO).at(0));
    host.sent.clear();
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE, own), kPeer);
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE | JLINK_NP_HELLO_ANSWER, own), kPeer);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(JLinkNPVoiceState(), 1);
}

TEST_F(NetpacketTest, VoiceGoesOutOnlyToAnAnsweredPeerAndOnlyInSize)
{
    JLinkNPSetVoiceWant(1);
    Start();
    std::vector<uint8_t> pkt(VC_PACKET_SIZE, 0x55);
    EXPECT_EQ(JLinkNPSendVoice(pkt.data(), (uint32_t)pkt.size()), 0);  // nobody answered yet
    host.Deliver(Hello(JLINK_NP_HELLO_VOICE, 0x12345678), kPeer);
    host.sent.clear();

    EXPECT_EQ(JLinkNPSendVoice(pkt.data(), 0), 0);
    EXPECT_EQ(JLinkNPSendVoice(pkt.data(), VC_PACKET_SIZE + 1), 0);
    EXPECT_EQ(JLinkNPSendVoice(nullptr, VC_PACKET_SIZE), 0);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(JLinkNPVoiceSendThunk(pkt.data(), (uint32_t)pkt.size()), 1);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].flags, RETRO_NETPACKET_UNSEQUENCED);
    EXPECT_EQ(host.sent[0].clientId, RETRO_NETPACKET_BROADCAST);
    ASSERT_EQ(host.sent[0].bytes.size(), 173u);
    EXPECT_EQ(host.sent[0].bytes[0], JLINK_NP_VOICE);
    EXPECT_EQ(host.sent[0].bytes[172], 0x55);

    host.Stop();
    EXPECT_EQ(JLinkNPSendVoice(pkt.data(), (uint32_t)pkt.size()), 0);
}

}  // namespace
