// Network input the link refuses is said in the log, one line per kind every
// 5 s with the ones held back counted: netplay packets of unknown type or a
// malformed hello, link bytes past a full receive ring, datagrams of no
// known kind, voice from a host that is not the peer, malformed voice.
#include "link/jlink_netpacket.h"
#include "link/voicechat.h"
#include "tests/support/content_helpers.h"
#include "tests/support/jlink_fixture.h"

#include <string>
#include <vector>

namespace linktest {
namespace {

using content_test::CapturedLog;

size_t CountLines(const std::string &part)
{
    size_t n = 0;
    for (const auto &l : CapturedLog())
        n += l.level == RETRO_LOG_WARN && l.text.find(part) != std::string::npos;
    return n;
}

class LinkRefuseTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        JLinkRefusedReset();
    }
    void TearDown() override
    {
        JLinkNPStop();
        VoiceChatSetEnabled(0);
        VoiceChatReset();
        LinkTest::TearDown();
    }
    content_test::LogCapture log;
};

TEST_F(LinkRefuseTest, OneLinePerKindEveryFiveSecondsWithTheHeldBackCounted)
{
    for (int i = 0; i < 3; i++)
        JLinkRefused(JLINK_REFUSE_DATAGRAM, "thing %d refused", i);
    JLinkRefused(JLINK_REFUSE_VOICE, "voice refused");
    fakeNowUsec += 4999000;
    JLinkRefused(JLINK_REFUSE_DATAGRAM, "thing 3 refused");
    fakeNowUsec += 1000;
    JLinkRefused(JLINK_REFUSE_DATAGRAM, "thing 4 refused");

    std::vector<std::string> lines;
    for (const auto &l : CapturedLog())
        lines.push_back(l.text);
    EXPECT_EQ(lines, (std::vector<std::string>{"[link] thing 0 refused\n", "[link] voice refused\n",
                                               "[link] thing 4 refused (and 3 more like it since the last report)\n"}));
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_DATAGRAM), 5u);
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_VOICE), 1u);
    EXPECT_EQ(JLinkRefusedCount(JLINK_REFUSE_KINDS), 0u);
}

void Ignore(int, const void *, size_t, uint16_t) {}

TEST_F(LinkRefuseTest, NetplayPacketsOfUnknownTypeOrMalformedHelloAreReported)
{
    JLinkNPSetVoiceWant(1);
    JLinkNPStart(1, Ignore, nullptr);
    const uint8_t unknown[] = {9, 1, 2};
    JLinkNPReceive(unknown, sizeof unknown, 4);
    EXPECT_EQ(CountLines("[link] netplay client 4: packet of unknown type 9 (3 bytes) -- ignored"), 1u);
    fakeNowUsec += 5000000;
    const uint8_t shortHello[] = {JLINK_NP_HELLO, 'V', 'C', 1, 1};
    JLinkNPReceive(shortHello, sizeof shortHello, 5);
    EXPECT_EQ(CountLines("[link] netplay client 5: malformed hello of 5 bytes -- ignored"), 1u);
    EXPECT_EQ(JLinkNPVoiceState(), 1) << "nothing taken from the malformed hello";
}

TEST_F(LinkRefuseTest, LinkBytesPastAFullRingAreCountedInTheLog)
{
    JLinkNPStart(1, Ignore, nullptr);
    std::vector<uint8_t> packet(1 + JLINK_RING_SIZE + 44, 0x5A);
    packet[0] = JLINK_NP_DATA;
    JLinkNPReceive(packet.data(), packet.size(), 2);
    EXPECT_EQ(JLinkRxPending(), (uint32_t)JLINK_RING_SIZE);
    EXPECT_EQ(CountLines("[link] receive ring full: 44 link bytes of a netplay packet dropped"), 1u);
}

TEST_F(LinkRefuseTest, DatagramsOfNoKnownKindAndVoiceFromStrangersAreReported)
{
    VoiceChatSetEnabled(1);
    const uint8_t junk[] = {'C', 'X', 'Z', 'Z', 1};
    JLinkDiscRawDispatch(junk, sizeof junk, "192.0.2.7", 4000);
    EXPECT_EQ(CountLines("[link] datagram of 5 bytes from 192.0.2.7:4000 is of no known kind -- ignored"), 1u);

    uint8_t voice[VC_PACKET_SIZE];
    uint8_t ulaw[VC_FRAME_SAMPLES];
    memset(ulaw, 0xFF, sizeof ulaw);
    ASSERT_EQ(VoiceChatEncodePkt(voice, sizeof voice, 0, 1, 0x1234, ulaw), (size_t)VC_PACKET_SIZE);
    JLinkDiscRawDispatch(voice, sizeof voice, "192.0.2.8", 4001);
    EXPECT_EQ(CountLines("[link] voice datagram from 192.0.2.8:4001, which is not the link's peer -- ignored"), 1u);
    EXPECT_EQ(VoiceChatJitterCount(), 0u);

    const uint8_t shortHello[] = {'C', 'X', 'N', 'G', 1, 0};
    fakeNowUsec += 5000000;
    JLinkDiscRawDispatch(shortHello, sizeof shortHello, "192.0.2.9", 4002);
    EXPECT_EQ(CountLines("[link] malformed wire-speed hello of 6 bytes from 192.0.2.9:4002 -- ignored"), 1u);

    fakeNowUsec += 5000000;
    VoiceChatOnRaw(voice, VC_PACKET_SIZE - 1, "192.0.2.10");
    EXPECT_EQ(CountLines("[link] voice packet of 171 bytes from 192.0.2.10 is malformed -- ignored"), 1u);
}

TEST_F(LinkRefuseTest, DatagramWithoutAHandlerIsReported)
{
    const uint8_t junk[] = {1, 2, 3};
    EXPECT_EQ(JLinkDiscHandleDatagram(junk, sizeof junk, "192.0.2.1", 9, 1000), 0);
    EXPECT_EQ(CountLines("[link] datagram of 3 bytes from 192.0.2.1:9 is no beacon -- ignored"), 1u);
}

}  // namespace
}  // namespace linktest
