// Voice chat: mu-law and the voice packet, capture pacing and the gate, the
// jitter rings and the mix, the UDP and netplay carriers, and the
// microphone and option glue against the fake front-end.
#include "common/byteorder.h"
#include "tests/support/fake_frontend.h"
#include "tests/support/fake_netplay.h"
#include "tests/support/jlink_fixture.h"
#include "link/jlink_netpacket.h"
#include "machine/settings.h"
#include "link/voicechat.h"

#include <deque>
#include <string>
#include <vector>

using namespace linktest;

namespace {

using Bytes = std::vector<uint8_t>;

// The microphone and network hooks of the tests.
std::deque<int16_t> micQueue;
// Each call to the microphone hook appends the sample count it was asked for, so the pacing test
// can check every field's request and their sum.
std::vector<uint32_t> micAsks;
// Every packet handed to the network hook is copied here in send order, so the tests can read its
// flags, sequence number and sender id afterwards.
std::vector<Bytes> netSent;

// Serves the requested count from micQueue and pads with zeros once it runs dry. It always returns
// the full count, so capture never sees a short read: an empty queue simply yields silent frames.
int QueueMic(int16_t *samples, uint32_t count)
{
    micAsks.push_back(count);
    for (uint32_t i = 0; i < count; i++) {
        samples[i] = micQueue.empty() ? 0 : micQueue.front();
        if (!micQueue.empty())
            micQueue.pop_front();
    }
    return (int)count;
}

// Returning 1 reports the send as successful, so the sender counts the frame as transmitted.
int RecordNet(const uint8_t *p, uint32_t n)
{
    netSent.emplace_back(p, p + n);
    return 1;
}

// Appends exactly one frame of a constant level. With the frame rate set to 50000, one tick then
// consumes exactly this frame.
void FeedFrame(int16_t value) { micQueue.insert(micQueue.end(), VC_FRAME_SAMPLES, value); }

// The value is mu-law encoded once and repeated across the frame. The default 0 gives the silent
// body that the keep-alive packets use.
Bytes Packet(uint8_t flags, uint16_t seq, uint32_t id, int16_t value = 0)
{
    Bytes ulaw(VC_FRAME_SAMPLES, VoiceChatMuLawEncode(value));
    Bytes pkt(VC_PACKET_SIZE);
    VoiceChatEncodePkt(pkt.data(), pkt.size(), flags, seq, id, ulaw.data());
    return pkt;
}

class VoiceChatTest : public LinkTest
{
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // Netplay is stopped and voice is withdrawn before the unload, so no session or voice
        // offer leaks into the next test.
        JLinkNPStop();
        JLinkNPSetVoiceWant(0);
        voicechat_unload();  // also re-arms the microphone query other tests made
        // A fixed sender id. The gate test expects it in bytes 8 to 11 of each sent packet, and
        // the receive test uses it to build an "own echo" packet that must be rejected.
        VoiceChatSetSenderId(0x11111111);
        micQueue.clear();
        micAsks.clear();
        netSent.clear();
    }
    void TearDown() override
    {
        JLinkNPStop();
        voicechat_unload();
        LinkTest::TearDown();
    }
};

// G.711 mu-law written out from its segment table: biased magnitude in
// [256 << (e-1) .. 256 << e), 16 steps of 8 << e per segment.
int RefEncode(int x)
{
    // kSegEnd[e] is the top of segment e for the biased magnitude. Worked example for x = 1000:
    // biased is 1132, which passes 255, 511 and 1023, so e = 3. The mantissa is (1132 - 1024) / 64
    // = 1, and the code is 0xFF ^ 0x31 = 0xCE.
    static const int kSegEnd[8] = {255, 511, 1023, 2047, 4095, 8191, 16383, 32767};
    const bool negative = x < 0;
    int mag = negative ? -x : x;
    // The clip keeps biased at or below 32767, inside segment 7, where the mantissa is (32767 -
    // 16384) / 1024 = 15, so it still fits in four bits.
    if (mag > 32635)
        mag = 32635;
    const int biased = mag + 132;
    int e = 0;
    while (biased > kSegEnd[e])
        e++;
    const int mantissa = (biased - (kSegEnd[e] + 1) / 2) / (8 << e);
    // The sign, exponent and mantissa are stored complemented. That is why silence (0) encodes as
    // 0xFF.
    return 0xFF ^ ((negative ? 0x80 : 0) | (e << 4) | mantissa);
}

// This inverts the complement and rebuilds the step's level. For 0xCE: c = 0x31, e = 3, mantissa =
// 1, giving (8 + 132) * 8 - 132 = 988. For 0x80: c = 0x7F, giving (120 + 132) * 128 - 132 = 32124,
// the value asserted below.
int RefDecode(int code)
{
    const int c = 0xFF ^ code;
    const int e = (c >> 4) & 7, mantissa = c & 15;
    const int mag = (mantissa * 8 + 132) * (1 << e) - 132;
    return (c & 0x80) ? -mag : mag;
}

TEST(VoiceChatCodec, MuLawMatchesTheSegmentTable)
{
    // Stepping by 97 covers the whole int16 range, both signs and every segment, while keeping the
    // loop short. Every decode code is checked exhaustively.
    for (int x = -32768; x <= 32767; x += 97)
        ASSERT_EQ(VoiceChatMuLawEncode((int16_t)x), RefEncode(x)) << x;
    for (int code = 0; code < 256; code++)
        ASSERT_EQ(VoiceChatMuLawDecode((uint8_t)code), RefDecode(code)) << code;
    // Well-known points: silence, the extremes, and the clip.
    EXPECT_EQ(VoiceChatMuLawEncode(0), 0xFF);
    EXPECT_EQ(VoiceChatMuLawEncode(32767), 0x80);
    EXPECT_EQ(VoiceChatMuLawEncode(-32768), 0x00);
    // 32636 lies above the 32635 clip, so it must encode the same as full scale.
    EXPECT_EQ(VoiceChatMuLawEncode(32636), VoiceChatMuLawEncode(32767));
    EXPECT_EQ(VoiceChatMuLawDecode(0x80), 32124);
    EXPECT_EQ(VoiceChatMuLawDecode(0x00), -32124);
    EXPECT_EQ(VoiceChatMuLawDecode(0xFF), 0);
}

TEST(VoiceChatCodec, PacketRoundTripsAndRejectsMalformedOnes)
{
    Bytes ulaw(VC_FRAME_SAMPLES);
    for (int i = 0; i < VC_FRAME_SAMPLES; i++)
        ulaw[i] = (uint8_t)i;
    Bytes pkt(VC_PACKET_SIZE + 1);
    // A buffer one byte short is refused with 0, which is how the encoder signals that nothing was
    // written.
    EXPECT_EQ(VoiceChatEncodePkt(pkt.data(), VC_PACKET_SIZE - 1, 0, 1, 2, ulaw.data()), 0u);
    ASSERT_EQ(VoiceChatEncodePkt(pkt.data(), pkt.size(), 1, 0xBEEF, 0xCAFEF00D, ulaw.data()), 172u);
    EXPECT_EQ(Bytes(pkt.begin(), pkt.begin() + 12), (Bytes{'C', 'X', 'V', 'C', 1, 1, 0xBE, 0xEF, 0xCA, 0xFE, 0xF0, 0x0D}));

    uint8_t flags = 0;
    uint16_t seq = 0;
    uint32_t id = 0;
    Bytes out(VC_FRAME_SAMPLES);
    ASSERT_EQ(VoiceChatDecodePkt(pkt.data(), VC_PACKET_SIZE, &flags, &seq, &id, out.data()), 1);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(seq, 0xBEEF);
    EXPECT_EQ(id, 0xCAFEF00Du);
    EXPECT_EQ(out, ulaw);

    struct Bad
    {
        const char *name;
        size_t length;
        size_t corruptAt;
    };
    // corruptAt 0 means "length only". Both 171 and 173 bytes are refused, so decoding needs the
    // exact size. XOR 0x40 spoils one byte of the magic (offset 3) or the version (offset 4).
    const Bad kBad[] = {{"171 bytes", 171, 0}, {"173 bytes", 173, 0}, {"magic", 172, 3}, {"version", 172, 4}};
    for (const Bad &b : kBad) {
        Bytes copy = pkt;
        if (b.corruptAt)
            copy[b.corruptAt] ^= 0x40;
        EXPECT_EQ(VoiceChatDecodePkt(copy.data(), b.length, &flags, &seq, &id, out.data()), 0) << b.name;
    }
    EXPECT_EQ(VoiceChatFrameEnergy(nullptr, 0), 0u);
    const int16_t mixed[4] = {-4, 4, -3, 2};
    // The energy is the mean absolute value, truncated: (4 + 4 + 3 + 2) / 4 = 13 / 4 = 3. An empty
    // or null frame gives 0.
    EXPECT_EQ(VoiceChatFrameEnergy(mixed, 4), 3u);  // 13 / 4
}

// 8000 Hz divided by the NTSC rate of 60.054 Hz is about 133.21 samples per field. A carried
// remainder makes each request 133 or 134. Over 1000 fields the total must equal floor(8e9 /
// 60054) = 133213, so the fraction is carried and never rounded up.
TEST_F(VoiceChatTest, CaptureReads133Or134SamplesPerFieldAt60054mHz)
{
    VoiceChatSetEnabled(1);
    VoiceChatSetMicRead(QueueMic);
    const int kFields = 1000;
    for (int i = 0; i < kFields; i++)
        VoiceChatFrameTick(0);
    ASSERT_EQ(micAsks.size(), (size_t)kFields);
    uint64_t total = 0;
    for (uint32_t n : micAsks) {
        EXPECT_TRUE(n == 133 || n == 134) << n;
        total += n;
    }
    EXPECT_EQ(total, 8000000ull * kFields / 60054);
    // Only complete frames count. Samples left over from the last partial frame are not yet a mic
    // frame.
    EXPECT_EQ(VoiceChatMicFrames(), total / VC_FRAME_SAMPLES);
    EXPECT_EQ(VoiceChatTxFrames(), 0u);  // silence never opens the gate

    // The rate is in millihertz: 50000 means 50 Hz, so each field asks 8000 / 50 = 160 samples.
    VoiceChatSetMicFrameRate(50000);  // 160 a field from now on
    micAsks.clear();
    VoiceChatFrameTick(0);
    VoiceChatFrameTick(0);
    EXPECT_EQ(micAsks, (std::vector<uint32_t>{160, 160}));
}

struct GateCase
{
    const char *name;
    // 0 selects the level-based gate and 1 selects push-to-talk. An empty pushed list means the
    // key stays up on every tick.
    int gate;
    std::vector<int16_t> levels;  // one frame each
    std::vector<int> pushed;
    std::vector<int> sent;  // frames that went out
};

// The level gate opens at an energy of 400 and stays shut at 399. After the last voiced frame it
// keeps sending eight more frames, so the ninth and tenth silent frames are dropped. The 450 frame
// restarts that hang. Under push-to-talk only the key matters: loud frames with the key up are not
// sent, while silent frames with the key held are.
const GateCase kGates[] = {
    {"VoiceThenEightHangFrames", 0, {400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
    {"BelowThreshold", 0, {399, 399}, {}, {0, 0}},
    {"HangRestartsOnVoice", 0, {500, 0, 0, 450, 0}, {}, {1, 1, 1, 1, 1}},
    {"PushToTalk", 1, {30000, 0, 0, 30000}, {0, 1, 1, 0}, {0, 1, 1, 0}},
};

class VoiceChatGateTest : public VoiceChatTest, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(VoiceChatGateTest, GateDecidesWhichFramesAreSent)
{
    const GateCase &c = GetParam();
    VoiceChatSetEnabled(1);
    VoiceChatSetGate(c.gate);
    VoiceChatSetMicRead(QueueMic);
    VoiceChatSetNetSend(RecordNet);
    // One whole frame per tick, so each level in the case maps to exactly one send decision.
    VoiceChatSetMicFrameRate(50000);
    std::vector<int> sent;
    for (size_t i = 0; i < c.levels.size(); i++) {
        FeedFrame(c.levels[i]);
        const size_t before = netSent.size();
        VoiceChatFrameTick(c.pushed.empty() ? 0 : c.pushed[i]);
        sent.push_back(netSent.size() > before ? 1 : 0);
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(VoiceChatMicFrames(), c.levels.size());
    // Voice frames carry consecutive sequence numbers.
    for (size_t i = 0; i < netSent.size(); i++) {
        // Byte 5 is the flags byte, and 0 marks voice rather than keep-alive. Sequence numbers
        // start at 0 and advance only for frames actually sent, so gated frames leave no gaps.
        EXPECT_EQ(netSent[i][5], 0);
        EXPECT_EQ(GetBE16(netSent[i].data() + 6), i);
        EXPECT_EQ(GetBE32(netSent[i].data() + 8), 0x11111111u);
    }
}

INSTANTIATE_TEST_SUITE_P(VoiceChat, VoiceChatGateTest, ::testing::ValuesIn(kGates),
                         [](const auto &info) { return std::string(info.param.name); });

// This drains the mix of all streams one sample at a time until the pop reports nothing left.
std::vector<int16_t> PopAll()
{
    std::vector<int16_t> out;
    int16_t s;
    while (VoiceChatJitterPop(&s))
        out.push_back(s);
    return out;
}

std::vector<int16_t> Frames(std::initializer_list<int16_t> values)
{
    std::vector<int16_t> out;
    for (int16_t v : values)
        out.insert(out.end(), VC_FRAME_SAMPLES, v);
    return out;
}

TEST_F(VoiceChatTest, JitterRingFillsGapsWithSilenceAndDropsLateFrames)
{
    VoiceChatSetEnabled(1);
    // Sequence 9 arriving after 6 fills 7 and 8 with silence. The later 8 is late and is dropped
    // rather than written into its silent slot, and the repeated 9 is dropped too. That leaves 5
    // frames in all.
    for (uint16_t seq : {5, 6, 9, 8, 9}) {
        std::vector<int16_t> f(VC_FRAME_SAMPLES, (int16_t)(seq * 100));
        VoiceChatJitterPush(f.data(), seq);
    }
    EXPECT_EQ(VoiceChatJitterCount(), 5u * VC_FRAME_SAMPLES);
    EXPECT_EQ(PopAll(), Frames({500, 600, 0, 0, 900}));

    // Nine frames into eight: the oldest goes.
    VoiceChatReset();
    VoiceChatSetEnabled(1);
    // The ring holds eight frames, so pushing the ninth evicts frame 1.
    for (uint16_t seq = 1; seq <= 9; seq++) {
        std::vector<int16_t> f(VC_FRAME_SAMPLES, (int16_t)seq);
        VoiceChatJitterPush(f.data(), seq);
    }
    EXPECT_EQ(VoiceChatJitterCount(), (uint32_t)VC_RING_SAMPLES);
    EXPECT_EQ(PopAll(), Frames({2, 3, 4, 5, 6, 7, 8, 9}));

    // A huge jump fills silence only as far as the ring goes, across the
    // 16-bit wrap.
    VoiceChatReset();
    VoiceChatSetEnabled(1);
    std::vector<int16_t> f(VC_FRAME_SAMPLES, 7);
    // From 65534 the next expected number is 65535. 30000 is 30001 ahead of it modulo 65536, far
    // more than the ring holds. So silence fills only up to capacity, with the new frame last.
    VoiceChatJitterPush(f.data(), 65534);
    VoiceChatJitterPush(f.data(), 30000);
    EXPECT_EQ(VoiceChatJitterCount(), (uint32_t)VC_RING_SAMPLES);
    const auto all = PopAll();
    EXPECT_EQ(all.back(), 7);
    EXPECT_EQ(all.front(), 0);
}

TEST_F(VoiceChatTest, FourthSpeakerReplacesTheOneHeardLeastRecently)
{
    VoiceChatSetEnabled(1);
    std::vector<int16_t> f(VC_FRAME_SAMPLES, 1);
    // Each sender id gets its own stream. Only three fit, and the oldest last-heard time decides
    // which one is evicted.
    for (uint32_t id : {1, 2, 3}) {
        VoiceChatJitterPushFrom(f.data(), 0, id);
        // The clock advances 10 ms per push, so every speaker has a distinct last-heard time.
        fakeNowUsec += 10000;
    }
    EXPECT_EQ(VoiceChatActiveSpeakers(), 3);
    VoiceChatJitterPushFrom(f.data(), 1, 1);  // speaker 1 heard again
    fakeNowUsec += 10000;
    VoiceChatJitterPushFrom(f.data(), 0, 4);
    EXPECT_EQ(VoiceChatActiveSpeakers(), 3);
    EXPECT_FALSE(VoiceChatHasSpeaker(2));
    EXPECT_TRUE(VoiceChatHasSpeaker(1));
    EXPECT_TRUE(VoiceChatHasSpeaker(3));
    EXPECT_TRUE(VoiceChatHasSpeaker(4));
    // The evicted slot is reset, so the new speaker holds only its one frame instead of inheriting
    // stream 2's samples.
    EXPECT_EQ(VoiceChatFindStream(4, 0)->fill, (uint32_t)VC_FRAME_SAMPLES);  // starts fresh
}

// Each jitter sample is used for six stereo output frames, scaled by the default volume of 50,
// which is inferred from the expected values. So 1001 * 50 / 100 = 500 in both channels. 32700 +
// 500 saturates at 32767. Sample 1 (-32768) covers output frames 6 to 11 as -16384, and frame 12
// starts sample 2. Thirteen frames thus consume three samples.
TEST_F(VoiceChatTest, MixAddsEachSampleToSixFramesAndSaturates)
{
    VoiceChatSetEnabled(1);
    std::vector<int16_t> f(VC_FRAME_SAMPLES, 0);
    f[0] = 1001;
    f[1] = -32768;
    VoiceChatJitterPushFrom(f.data(), 0, 42);
    std::vector<int16_t> buf(2 * 13, 0);
    buf[0] = 32700;
    buf[2 * 6 + 1] = -16000;
    VoiceChatMixInto(buf.data(), 13);
    EXPECT_EQ(buf[0], 32767);  // 32700 + 500
    EXPECT_EQ(buf[1], 500);
    for (int i = 1; i < 6; i++) {
        EXPECT_EQ(buf[2 * i], 500) << i;
        EXPECT_EQ(buf[2 * i + 1], 500) << i;
    }
    EXPECT_EQ(buf[2 * 6], -16384);      // -32768 x 50 / 100
    EXPECT_EQ(buf[2 * 6 + 1], -32384);  // -16000 - 16384
    EXPECT_EQ(buf[2 * 12], 0);          // third group: sample 0
    EXPECT_EQ(VoiceChatJitterCount(), (uint32_t)VC_FRAME_SAMPLES - 3);

    std::vector<int16_t> g(VC_FRAME_SAMPLES, -32768);
    VoiceChatJitterPushFrom(g.data(), 0, 43);
    // Volume is capped at 100, so full-scale -32768 plus -100 saturates at -32768 instead of
    // wrapping.
    VoiceChatSetVolume(250);  // 100 at most
    std::vector<int16_t> low(2 * 6, -100);
    VoiceChatMixInto(low.data(), 6);
    EXPECT_EQ(low[0], -32768);
}

// Each stream is scaled on its own before summing. 2 * 33 / 100 truncates to 0, and -3 * 33 / 100
// = -99 / 100 truncates toward zero to 0, so the buffer keeps its 10.
TEST_F(VoiceChatTest, EachSpeakerIsScaledAndTruncatedOnItsOwn)
{
    VoiceChatSetEnabled(1);
    VoiceChatSetVolume(33);
    for (uint32_t id : {1, 2, 3}) {
        std::vector<int16_t> f(VC_FRAME_SAMPLES, (int16_t)(id == 3 ? -3 : 2));
        VoiceChatJitterPushFrom(f.data(), 0, id);
    }
    std::vector<int16_t> buf(2 * 6, 10);
    VoiceChatMixInto(buf.data(), 6);
    EXPECT_EQ(buf[0], 10);  // 2*33/100 + 2*33/100 + (-3*33/100) = 0 + 0 + 0
}

TEST_F(VoiceChatTest, MixingDoesNothingWhenDisabledOrSilentAndHearsTheMonitorOnce)
{
    std::vector<int16_t> f(VC_FRAME_SAMPLES, 1000);
    VoiceChatSetEnabled(1);
    VoiceChatJitterPushFrom(f.data(), 0, 9);
    // At volume 0 the mix leaves the buffer alone and takes no samples from the stream.
    VoiceChatSetVolume(0);
    std::vector<int16_t> buf(2 * 6, 5);
    VoiceChatMixInto(buf.data(), 6);
    EXPECT_EQ(buf, std::vector<int16_t>(2 * 6, 5));
    EXPECT_EQ(VoiceChatJitterCount(), (uint32_t)VC_FRAME_SAMPLES);  // nothing taken
    // Disabling empties the streams as well as muting, so re-enabling starts with no speakers.
    VoiceChatSetEnabled(0);
    VoiceChatSetVolume(100);
    VoiceChatMixInto(buf.data(), 6);
    EXPECT_EQ(buf, std::vector<int16_t>(2 * 6, 5));
    EXPECT_EQ(VoiceChatActiveSpeakers(), 0);  // switching off emptied the streams

    VoiceChatSetEnabled(1);
    // With monitoring on, the frame just captured is mixed back at volume 100. Output frame 0 uses
    // ramp sample 0, which is 0, and frame 6 uses sample 1, which is 10. The second mix is silent
    // because the monitor frame is heard only once.
    VoiceChatSetMonitor(1);
    VoiceChatSetMicRead(QueueMic);
    VoiceChatSetMicFrameRate(50000);
    std::vector<int16_t> ramp(VC_FRAME_SAMPLES);
    for (int i = 0; i < VC_FRAME_SAMPLES; i++)
        ramp[i] = (int16_t)(i * 10);
    micQueue.assign(ramp.begin(), ramp.end());
    VoiceChatFrameTick(0);
    std::vector<int16_t> out(2 * 12, 0);
    VoiceChatMixInto(out.data(), 12);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 6], 10);
    std::vector<int16_t> next(2 * 12, 0);
    VoiceChatMixInto(next.data(), 12);
    EXPECT_EQ(next, std::vector<int16_t>(2 * 12, 0));  // heard once, within its field
}

TEST_F(VoiceChatTest, ReceivedPacketsAreFilteredAndDecoded)
{
    // Voice is still disabled, so even a well-formed packet creates no stream.
    VoiceChatOnRaw(Packet(0, 1, 0x222, 1000).data(), VC_PACKET_SIZE, nullptr);
    EXPECT_EQ(VoiceChatActiveSpeakers(), 0);  // disabled
    VoiceChatSetEnabled(1);

    struct Bad
    {
        const char *name;
        Bytes pkt;
        uint32_t length;
    };
    Bytes wrongVersion = Packet(0, 1, 0x222, 1000);
    wrongVersion[4] = 2;
    // Every rejected packet, including the echo carrying our own sender id, must leave the peer
    // address untouched as well as creating no stream.
    const Bad kBad[] = {
        {"own echo", Packet(0, 1, 0x11111111, 1000), VC_PACKET_SIZE},
        {"171 bytes", Packet(0, 1, 0x222, 1000), 171},
        {"wrong version", wrongVersion, VC_PACKET_SIZE},
    };
    for (const Bad &b : kBad) {
        VoiceChatOnRaw(b.pkt.data(), b.length, "10.0.0.9");
        EXPECT_EQ(VoiceChatActiveSpeakers(), 0) << b.name;
        EXPECT_STREQ(VoiceChatPeerAddr(), "") << b.name;
    }

    // A keep-alive records where it came from but carries no voice, so no stream is made.
    VoiceChatOnRaw(Packet(VC_FLAG_KEEPALIVE, 0, 0x222).data(), VC_PACKET_SIZE, "10.0.0.9");
    EXPECT_STREQ(VoiceChatPeerAddr(), "10.0.0.9");
    EXPECT_EQ(VoiceChatActiveSpeakers(), 0);  // a keep-alive carries no voice
    // A null address keeps the recorded peer. Sequence 3 starts the stream, so the next expected
    // number becomes 4.
    VoiceChatOnRaw(Packet(0, 3, 0x222, 1000).data(), VC_PACKET_SIZE, nullptr);
    ASSERT_TRUE(VoiceChatHasSpeaker(0x222));
    VoiceChatStream *s = VoiceChatFindStream(0x222, 0);
    EXPECT_EQ(s->fill, (uint32_t)VC_FRAME_SAMPLES);
    EXPECT_EQ(s->ring[s->readIdx], VoiceChatMuLawDecode(VoiceChatMuLawEncode(1000)));
    EXPECT_EQ(s->nextSeq, 4);
}

TEST_F(VoiceChatTest, SendingNeedsACarrier)
{
    VoiceChatSetEnabled(1);
    std::vector<int16_t> f(VC_FRAME_SAMPLES, 100);
    // With no send hook and no UDP peer the frame is refused and not counted.
    EXPECT_EQ(VoiceChatSendFrame(0, f.data()), 0);  // no sender, no UDP peer
    EXPECT_EQ(VoiceChatTxFrames(), 0u);
    VoiceChatSetPeerAddr("127.0.0.1");
    // A peer address alone is not enough, because the discovery socket that would carry the frame
    // is not open.
    EXPECT_EQ(VoiceChatSendFrame(0, f.data()), 0);  // discovery socket closed
    // An overlong address is cut to 45 characters, and null clears it to empty.
    VoiceChatSetPeerAddr(std::string(60, '7').c_str());
    EXPECT_EQ(strlen(VoiceChatPeerAddr()), 45u);
    VoiceChatSetPeerAddr(nullptr);
    EXPECT_STREQ(VoiceChatPeerAddr(), "");
}

// A TCP link host: the client's keep-alive, arriving before anyone speaks,
// tells the host where to send; other LAN hosts cannot take that over.
TEST_F(VoiceChatTest, KeepAliveFromTheLinkPeerSetsTheHostsDestinationAndStrangersAreIgnored)
{
    const int discPort = FreePort(SOCK_DGRAM);
    const int linkPort = FreePort(SOCK_STREAM);
    // The discovery socket takes its port from this environment variable, so the voice datagrams
    // below go to discPort.
    setenv("CX_DISC_PORT", std::to_string(discPort).c_str(), 1);
    JLinkSetTCPEndpoint("127.0.0.1", linkPort);
    ASSERT_EQ(JLinkOpen(JLINK_MODE_TCP_SERVER), 1);
    ASSERT_EQ(JLinkDiscStart(1, 0, linkPort), 1);
    TestTcp client;
    ASSERT_TRUE(JoinCoreServer(client, linkPort));
    TestUdp clientVoice, stranger, listener;
    ASSERT_TRUE(clientVoice.Bind());
    VoiceChatSetEnabled(1);

    // A stranger at another address speaks first: nothing changes.
    stranger.fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in other = Loopback(0);
    other.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
    ASSERT_EQ(bind(stranger.fd, (sockaddr *)&other, sizeof other), 0);
    const Bytes strangerPkt = Packet(0, 1, 0x5555, 9000);
    sockaddr_in to = Loopback(discPort);
    ASSERT_EQ(sendto(stranger.fd, strangerPkt.data(), strangerPkt.size(), 0, (sockaddr *)&to, sizeof to),
              (ssize_t)strangerPkt.size());
    // Two hundred polls must all stay false: the stranger's voice neither sets the destination nor
    // creates a speaker.
    EXPECT_FALSE(Eventually(
        [] {
            JLinkFrameTick();
            return VoiceChatPeerAddr()[0] != 0 || VoiceChatActiveSpeakers() != 0;
        },
        200));

    // The client's keep-alive.
    const Bytes ka = Packet(VC_FLAG_KEEPALIVE, 0, 0x2222);
    ASSERT_TRUE(clientVoice.SendTo(discPort, ka.data(), ka.size()));
    ASSERT_TRUE(Eventually([] {
        JLinkFrameTick();
        return VoiceChatPeerAddr()[0] != 0;
    }));
    EXPECT_STREQ(VoiceChatPeerAddr(), "127.0.0.1");
    EXPECT_EQ(VoiceChatActiveSpeakers(), 0);
    ASSERT_TRUE(listener.Bind(discPort, true));  // from now on catches what goes to 127.0.0.1

    // The host's first voice frame reaches the client's address.
    VoiceChatSetMicRead(QueueMic);
    VoiceChatSetMicFrameRate(50000);
    FeedFrame(2000);
    VoiceChatFrameTick(0);
    EXPECT_EQ(VoiceChatTxFrames(), 1u);
    std::vector<Bytes> got;
    Eventually([&] {
        for (auto &d : listener.Receive())
            got.push_back(d);
        return !got.empty();
    });
    ASSERT_EQ(got.size(), 1u);
    uint8_t flags = 9;
    uint32_t id = 0;
    // Null sequence and sample outputs are accepted here, since only the flags and id are checked.
    ASSERT_EQ(VoiceChatDecodePkt(got[0].data(), got[0].size(), &flags, nullptr, &id, nullptr), 1);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(id, 0x11111111u);

    // Its voice is played; the stranger's still is not.
    listener.Close();
    ASSERT_TRUE(clientVoice.SendTo(discPort, Packet(0, 0, 0x2222, 3000).data(), VC_PACKET_SIZE));
    ASSERT_TRUE(Eventually([] {
        JLinkFrameTick();
        return VoiceChatHasSpeaker(0x2222) != 0;
    }));
    EXPECT_FALSE(VoiceChatHasSpeaker(0x5555));
    close(stranger.fd);
    stranger.fd = -1;
}

TEST_F(VoiceChatTest, KeepAlivesGoOutEvery500msWhileQuiet)
{
    const int discPort = FreePort(SOCK_DGRAM);
    const int linkPort = FreePort(SOCK_STREAM);
    setenv("CX_DISC_PORT", std::to_string(discPort).c_str(), 1);
    TestListener server;
    TestTcp peer;
    ASSERT_TRUE(OpenCoreClient(server, peer, linkPort));
    ASSERT_EQ(JLinkDiscStart(1, 0, linkPort), 1);
    VoiceChatSetEnabled(1);
    int sent = 0;
    // Keep-alives are counted as sent frames. Field 30 reaches 500010 us and triggers the second
    // one. The last field is at 983353 us, short of the 1000 ms one.
    for (int field = 0; field < 60; field++) {  // 1 s of 16 ms fields
        const uint32_t before = VoiceChatTxFrames();
        VoiceChatFrameTick(0);
        sent += VoiceChatTxFrames() != before;
        fakeNowUsec += 16667;
    }
    EXPECT_EQ(sent, 2);  // at 0 and 500 ms (the next is due at 1000 ms)
    EXPECT_STREQ(VoiceChatPeerAddr(), "127.0.0.1");  // the client lends its host
}

// ---------------------------------------------------------------------------
// Front-end glue

class VoiceGlueTest : public VoiceChatTest
{
protected:
    void SetUp() override
    {
        VoiceChatTest::SetUp();
        savedNtsc = cxs.ntsc;
        cxs.ntsc = 1;  // the capture follows the NTSC field rate
        // Voice is switched on for every glue test; cases that need it off override this variable.
        fe.SetVariable("corvane_voice_chat", "enabled");
    }
    void TearDown() override
    {
        // The netplay host is stopped before deinit, so nothing is delivered into a torn-down
        // core.
        host.Stop();
        retro_deinit();
        cxs.ntsc = savedNtsc;
        VoiceChatTest::TearDown();
    }
    void Connect() { fe.Connect(); }
    void StartSession() { host.Start(fe.netpacket, 1); }

    uint8_t savedNtsc = 1;
    fakefe::FakeFrontend fe;
    fakefe::FakeMic mic;
    fakefe::FakeNetHost host;
};

TEST_F(VoiceGlueTest, MissingMicrophoneWarnsOncePerContent)
{
    Connect();  // no microphone offered
    StartSession();
    voicechat_apply_options();
    for (int i = 0; i < 5; i++)
        voicechat_field_tick();
    // The warning must match exactly and be logged once per content, however many fields tick.
    const char *kWarning = "[VOICE] frontend offers no microphone interface -- voice is receive-only (the data link "
                           "is unaffected).  Enable the microphone in Corvane's audio settings and choose a capture "
                           "device.\n";
    ASSERT_EQ(fe.CountLogs("no microphone interface"), 1u);
    EXPECT_EQ(fe.FindLog("no microphone interface")->text, kWarning);
    EXPECT_EQ(fe.FindLog("no microphone interface")->level, RETRO_LOG_WARN);

    voicechat_unload();
    // After the unload re-arms the microphone query, the same warning is logged again.
    voicechat_apply_options();
    EXPECT_EQ(fe.CountLogs("no microphone interface"), 2u);  // re-armed for the next content
}

struct MicCase
{
    const char *name;
    unsigned rate;
    bool failOpen, failSetState;
    std::vector<std::string> logs;
};

// The fake microphone reports rate as its actual rate, and any rate other than 8000 adds the
// off-pitch warning. A failed open leaves only its own line. A set_mic_state failure is logged
// before the open lines, and capture stays silent.
const MicCase kMics[] = {
    {"Opens", 8000, false, false,
     {"[VOICE] microphone opened, asked for 8000 Hz mono\n", "[VOICE] microphone active at 8000 Hz\n"}},
    {"OffPitch", 44100, false, false,
     {"[VOICE] microphone opened, asked for 8000 Hz mono\n",
      "[VOICE] microphone active at 44100 Hz, expected 8000 Hz -- voice will be off-pitch\n"}},
    {"NoDevice", 8000, true, false,
     {"[VOICE] open_mic failed -- receive-only voice chat (no capture device, or OS permission denied)\n"}},
    {"StaysSilent", 8000, false, true,
     {"[VOICE] set_mic_state failed -- capture will stay silent\n",
      "[VOICE] microphone opened, asked for 8000 Hz mono\n", "[VOICE] microphone active at 8000 Hz\n"}},
};

class VoiceMicTest : public VoiceGlueTest, public ::testing::WithParamInterface<MicCase>
{
};

TEST_P(VoiceMicTest, OpensTheMicrophoneOnlyWhileTheLinkNeedsIt)
{
    const MicCase &c = GetParam();
    mic.rate = c.rate;
    mic.failOpen = c.failOpen;
    mic.failSetState = c.failSetState;
    fe.microphone = &mic.iface;
    Connect();
    voicechat_apply_options();
    // Without a netplay session the link does not need voice, so the microphone stays closed.
    EXPECT_EQ(mic.opens, 0u);  // no link: not needed
    StartSession();
    for (int i = 0; i < 3; i++)
        voicechat_field_tick();
    std::vector<std::string> logs;
    // Only lines that start with the voice prefix are compared, and netplay state lines are left
    // out, so the cases check just the microphone messages.
    for (const auto &l : fe.logs)
        if (l.text.rfind("[VOICE] ", 0) == 0 && l.text.find("netplay") == std::string::npos)
            logs.push_back(l.text);
    EXPECT_EQ(logs, c.logs);
    EXPECT_EQ(mic.askedRate, 8000u);
    EXPECT_EQ(mic.IsOpen(), !c.failOpen);
    EXPECT_EQ(mic.opens, c.failOpen ? 0u : 1u);

    // Once the session ends, the next field tick closes the microphone.
    host.Stop();
    voicechat_field_tick();
    EXPECT_FALSE(mic.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(VoiceChat, VoiceMicTest, ::testing::ValuesIn(kMics),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceGlueTest, ReadFailureIsReportedOnceAndCaptureStops)
{
    mic.failRead = true;
    fe.microphone = &mic.iface;
    Connect();
    StartSession();
    voicechat_apply_options();
    for (int i = 0; i < 4; i++)
        voicechat_field_tick();
    // The first field at NTSC asks 133 samples. The failure is reported once, and no frames are
    // counted afterwards.
    EXPECT_EQ(fe.CountLogs("[VOICE] frontend read_mic failed for 133 samples -- no capture this session\n"), 1u);
    EXPECT_EQ(VoiceChatMicFrames(), 0u);
}

TEST_F(VoiceGlueTest, NetplayVoiceTalksOnceThePeerAnswersAndLogsEachState)
{
    fe.SetVariable("corvane_voice_chat_gate", "push_to_talk");
    fe.microphone = &mic.iface;
    Connect();
    StartSession();
    voicechat_apply_options();
    // One frame per field. The first tick's frame is quiet and taken with the key up.
    VoiceChatSetMicFrameRate(50000);  // one whole frame per field
    voicechat_field_tick();           // a quiet frame, key up
    EXPECT_EQ(fe.CountLogs("[VOICE] netplay session up -- offering voice to peers\n"), 1u);

    mic.Feed(2 * VC_FRAME_SAMPLES, 1234);
    // Key code 118 is the default push-to-talk key shown in the option table.
    fe.SetKey(118, true);  // "v" held
    voicechat_field_tick();
    EXPECT_EQ(VoiceChatMicFrames(), 2u);
    // The fed frame goes through the gate, but no peer has confirmed voice yet, so it is neither
    // sent nor counted. It still takes sequence 0.
    EXPECT_EQ(VoiceChatTxFrames(), 0u);  // nobody answered: not counted
    EXPECT_TRUE(host.SentOfType(JLINK_NP_VOICE).empty());

    // A hello that carries the voice flag and a four-byte id confirms voice. The next tick then
    // sends the second fed frame.
    Bytes hello = {JLINK_NP_HELLO, 'V', 'C', 1, JLINK_NP_HELLO_VOICE, 0x0A, 0x0B, 0x0C, 0x0D};
    host.Deliver(hello, 2);
    voicechat_field_tick();
    EXPECT_EQ(fe.CountLogs("[VOICE] peer confirmed voice -- talking over netplay\n"), 1u);
    const auto voice = host.SentOfType(JLINK_NP_VOICE);
    ASSERT_EQ(voice.size(), 1u);
    // Voice goes out unsequenced. 173 bytes is the one type byte plus the 172-byte packet, so
    // index 13 holds the first sample after the 12-byte header.
    EXPECT_EQ(voice[0].flags, RETRO_NETPACKET_UNSEQUENCED);
    ASSERT_EQ(voice[0].bytes.size(), 173u);
    EXPECT_EQ(voice[0].bytes[1 + 12], VoiceChatMuLawEncode(1234));
    EXPECT_EQ(GetBE16(voice[0].bytes.data() + 1 + 6), 1);  // the unsent frame still used sequence 0
    // Three frames were captured (the quiet one and two fed) and one was sent, since the
    // pre-confirmation frame was not.
    EXPECT_EQ(fe.CountLogs("[VOICE] transmitting -- 3 frames captured, 1 sent\n"), 1u);

    // The peer's voice arrives as a type-2 packet.
    Bytes in = {JLINK_NP_VOICE};
    const Bytes pkt = Packet(0, 7, 0x0A0B0C0D, -500);
    in.insert(in.end(), pkt.begin(), pkt.end());
    host.Deliver(in, 2);
    EXPECT_TRUE(VoiceChatHasSpeaker(0x0A0B0C0D));
    // Without its last byte the voice body is 171 bytes. It is rejected, and the speaker count
    // stays at one.
    in.pop_back();  // 171 bytes of voice
    host.Deliver(in, 3);
    EXPECT_EQ(VoiceChatActiveSpeakers(), 1);
}

TEST_F(VoiceGlueTest, NoAnswerWithinFiveSecondsIsReportedAsDataOnly)
{
    fe.microphone = &mic.iface;
    Connect();
    StartSession();
    voicechat_apply_options();
    // 400 fields of 16667 us come to about 6.7 s, past the five-second wait. The data-only notice
    // must appear exactly once.
    for (int field = 0; field < 400; field++) {
        voicechat_field_tick();
        fakeNowUsec += 16667;
    }
    EXPECT_EQ(fe.CountLogs("[VOICE] no peer has confirmed voice yet -- link is data-only, still offering (enable "
                           "Voice Chat on the other side too)\n"),
              1u);
}

struct OptionCase
{
    const char *name;
    const char *enabled, *gate, *key;
    int expectEnabled, expectState;
    unsigned expectKey;
};

// The expected keys are key codes, for example 118 for "v", 306 for left control and 32 for space.
// An unknown name falls back to 118. "disabled" still applies the key. Unreadable variables leave
// voice off with the default key.
const OptionCase kOptions[] = {
    {"DefaultKey", "enabled", "vad", "v", 1, 1, 118},
    {"C", "enabled", "vad", "c", 1, 1, 99},
    {"Space", "enabled", "push_to_talk", "space", 1, 1, 32},
    {"Tab", "enabled", "vad", "tab", 1, 1, 9},
    {"LeftCtrl", "enabled", "vad", "lctrl", 1, 1, 306},
    {"Grave", "enabled", "vad", "grave", 1, 1, 96},
    {"UnknownKey", "enabled", "vad", "f13", 1, 1, 118},
    {"Off", "disabled", "vad", "c", 0, 0, 99},
    {"Unreadable", nullptr, nullptr, nullptr, 0, 0, 118},
};

class VoiceOptionTest : public VoiceGlueTest, public ::testing::WithParamInterface<OptionCase>
{
};

TEST_P(VoiceOptionTest, OptionsMapOntoTheVoiceSettings)
{
    const OptionCase &c = GetParam();
    for (auto [key, value] : {std::pair{"corvane_voice_chat", c.enabled}, std::pair{"corvane_voice_chat_gate", c.gate},
                              std::pair{"corvane_voice_chat_ptt_key", c.key}}) {
        // A null value removes the variable, which is how the unreadable case is simulated.
        if (value)
            fe.SetVariable(key, value);
        else
            fe.ClearVariable(key);
    }
    fe.microphone = &mic.iface;
    Connect();
    StartSession();
    voicechat_apply_options();
    EXPECT_EQ(VoiceChatEnabled(), c.expectEnabled);
    EXPECT_EQ(VoiceChatPTTKey(), c.expectKey);
    EXPECT_EQ(JLinkNPVoiceState(), c.expectState);
    // A session is running, so the microphone is open exactly when the options enable voice.
    EXPECT_EQ(mic.IsOpen(), c.expectEnabled == 1);
}

INSTANTIATE_TEST_SUITE_P(VoiceChat, VoiceOptionTest, ::testing::ValuesIn(kOptions),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
