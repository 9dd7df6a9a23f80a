// Voice chat: settings, capture and gate, sending, receiving into the
// speaker streams, and mixing into the field's audio.
#include "link/voicechat.h"

#include <stdio.h>
#include <string.h>

#include "link/jlink.h"
#include "link/jlink_discover.h"

// Capture adds this each field and divides by the field rate in milli-Hz, so about 8000 / rate
// samples are pulled per field. At 60054: 8000000 / 60054 = 133, and the remainder 13182 is
// carried over, so some fields pull 134.
static const uint32_t kMicPullPerField = 8000000;  // 8000 Hz x 1000
// In voice-activity mode, this many quiet frames are still sent after the last frame at or above
// the threshold.
static const int kVadHangFrames = 8;
// Keepalives wait this long after the last voice frame, and this long after the previous
// keepalive.
static const uint32_t kKeepaliveMs = 500;
// Each popped 8 kHz sample is added unchanged to 6 consecutive output frames, with no
// interpolation.
static const uint32_t kMixGroup = 6;  // 48 kHz output frames per 8 kHz sample

static int vcEnabled, vcGate, vcMonitor;
static unsigned vcPttKey;
static int vcVolume = 50, vcVadThresh = 400;
// Capture divides by this value, so it is never allowed to become 0.
static uint32_t vcMicFpsMilli = 60054;
static VoiceChatMicReadFn vcMicRead;
static VoiceChatNetSendFn vcNetSend;

// This is the remainder of the samples-per-field division, carried from one field to the next.
static uint32_t vcMicPullAcc;
// One frame is assembled here; vcMicAccumN is the next write index, and FrameCaptured sets it back
// to 0.
static int16_t vcMicAccum[VC_FRAME_SAMPLES];
static uint32_t vcMicAccumN;
static int vcVadHang;
// This holds a copy of the last captured frame for local monitoring. vcMonCount is how many of its
// samples have not yet been mixed.
static int16_t vcMonRing[VC_FRAME_SAMPLES];
static uint32_t vcMonCount;
static uint32_t vcMicFrames, vcTxFrames;

// This is the sequence number of the next voice frame. Keepalives carry it but do not advance it.
static uint16_t vcTxSeq;
static uint32_t vcSenderId;
static int vcSenderIdReady;
static char vcPeerAddr[VC_PEER_ADDR_SIZE];
static uint32_t vcLastVoiceMs, vcLastKeepaliveMs;  // 0: never

// There is one jitter ring per remote speaker, and inUse marks a live slot. Slots are only freed
// by reset, by disabling, or by eviction in VoiceChatFindStream.
static VoiceChatStream vcStreams[VC_STREAMS];

static void ClearStreams(void) { memset(vcStreams, 0, sizeof vcStreams); }

// Restores default settings, drops both callbacks, the peer address, streams and counters. A new
// sender id is drawn on the next use.
void VoiceChatReset(void)
{
    vcEnabled = vcGate = vcMonitor = 0;
    vcPttKey = 0;
    vcVolume = 50;
    vcVadThresh = 400;
    vcMicFpsMilli = 60054;
    vcMicRead = nullptr;
    vcNetSend = nullptr;
    vcMicPullAcc = 0;
    vcMicAccumN = 0;
    vcVadHang = 0;
    vcMonCount = 0;
    vcMicFrames = vcTxFrames = 0;
    vcTxSeq = 0;
    vcSenderId = 0;
    vcSenderIdReady = 0;
    vcPeerAddr[0] = 0;
    vcLastVoiceMs = vcLastKeepaliveMs = 0;
    ClearStreams();
}

// Turning voice chat off discards received audio, the partial capture frame, the hang count and
// pending monitor samples. Settings and callbacks are kept.
void VoiceChatSetEnabled(int on)
{
    vcEnabled = on ? 1 : 0;
    if (!vcEnabled) {
        ClearStreams();
        vcMicAccumN = 0;
        vcVadHang = 0;
        vcMonCount = 0;
    }
}

int VoiceChatEnabled(void) { return vcEnabled; }
void VoiceChatSetGate(int mode) { vcGate = mode == 1 ? 1 : 0; }
void VoiceChatSetPTTKey(unsigned key) { vcPttKey = key; }
unsigned VoiceChatPTTKey(void) { return vcPttKey; }
void VoiceChatSetVolume(int percent) { vcVolume = percent > 100 ? 100 : percent < 0 ? 0 : percent; }
// The threshold is not clamped; 0 or below opens the voice-activity gate for every frame.
void VoiceChatSetVadThreshold(int level) { vcVadThresh = level; }
void VoiceChatSetMonitor(int on) { vcMonitor = on ? 1 : 0; }
int VoiceChatMonitor(void) { return vcMonitor; }
void VoiceChatSetMicRead(VoiceChatMicReadFn fn) { vcMicRead = fn; }
void VoiceChatSetNetSend(VoiceChatNetSendFn fn) { vcNetSend = fn; }

// The carried remainder is zeroed so the new rate starts with no leftover fraction.
void VoiceChatSetMicFrameRate(uint32_t milliHz)
{
    if (milliHz == 0 || milliHz == vcMicFpsMilli)
        return;
    vcMicFpsMilli = milliHz;
    vcMicPullAcc = 0;
}

uint32_t VoiceChatMicFrames(void) { return vcMicFrames; }
uint32_t VoiceChatTxFrames(void) { return vcTxFrames; }

void VoiceChatSetPeerAddr(const char *addr)
{
    // The address is truncated to 45 characters; null becomes empty, which means no peer.
    snprintf(vcPeerAddr, sizeof vcPeerAddr, "%s", addr ? addr : "");
}

const char *VoiceChatPeerAddr(void) { return vcPeerAddr; }

void VoiceChatSetSenderId(uint32_t id)
{
    // VoiceChatJitterPush files its frames under sender 0, so the local id is kept non-zero.
    vcSenderId = id ? id : 1;
    vcSenderIdReady = 1;
}

uint32_t VoiceChatSenderId(void)
{
    if (!vcSenderIdReady)
        VoiceChatSetSenderId(JLinkDrawId());
    return vcSenderId;
}

static bool TCPLink(void)
{
    const int mode = JLinkMode();
    return mode == JLINK_MODE_TCP_SERVER || mode == JLINK_MODE_TCP_CLIENT;
}

// The net-send callback takes priority when installed. Otherwise the packet goes as UDP to the
// peer address, or to the TCP client's host, on the discovery port. It fails with no destination
// or with the discovery socket inactive. The sequence number has already advanced when a send
// fails.
int VoiceChatSendFrame(uint8_t flags, const int16_t *samples)
{
    uint8_t ulaw[VC_FRAME_SAMPLES];
    for (int i = 0; i < VC_FRAME_SAMPLES; i++)
        ulaw[i] = VoiceChatMuLawEncode(samples ? samples[i] : 0);
    const bool keepalive = (flags & VC_FLAG_KEEPALIVE) != 0;
    const uint16_t seq = vcTxSeq;
    // Keepalives take no sequence number, so the receiver sees no gap because of them.
    if (!keepalive)
        vcTxSeq++;
    uint8_t pkt[VC_PACKET_SIZE];
    VoiceChatEncodePkt(pkt, sizeof pkt, flags, seq, VoiceChatSenderId(), ulaw);
    if (vcNetSend) {
        if (!vcNetSend(pkt, sizeof pkt))
            return 0;
    } else {
        const char *dest = vcPeerAddr;
        if (!*dest && JLinkMode() == JLINK_MODE_TCP_CLIENT)
            dest = JLinkGetTCPHost();
        if (!*dest || !JLinkDiscActive())
            return 0;
        JLinkDiscSendTo(pkt, sizeof pkt, dest, JLinkDiscPort());
    }
    // This count includes keepalives. On the UDP path, a packet counts as sent once handed to
    // JLinkDiscSendTo.
    vcTxFrames++;
    if (!keepalive)
        vcLastVoiceMs = JLinkNowMsNonZero();
    return 1;
}

// This runs when vcMicAccum is full. Example: a loud frame sets the hang count to 8. The next 8
// quiet frames are sent, counting it down to 0, and the ninth quiet frame is not sent.
static void FrameCaptured(int pushed)
{
    vcMicFrames++;
    const uint32_t level = VoiceChatFrameEnergy(vcMicAccum, VC_FRAME_SAMPLES);
    bool open;
    if (vcGate == 1) {
        open = pushed != 0;
    } else if (vcVadThresh <= 0 || level >= (uint32_t)vcVadThresh) {
        open = true;
        vcVadHang = kVadHangFrames;
    } else {
        open = vcVadHang > 0;
        if (vcVadHang > 0)
            vcVadHang--;
    }
    // The monitor gets every frame whatever the gate decides, replacing any unplayed rest of the
    // previous one.
    if (vcMonitor) {
        memcpy(vcMonRing, vcMicAccum, sizeof vcMonRing);
        vcMonCount = VC_FRAME_SAMPLES;
    }
    if (open)
        VoiceChatSendFrame(0, vcMicAccum);
    vcMicAccumN = 0;
}

static void Capture(int pushed)
{
    // With many samples per field, n is clamped to VC_MAX_PULL, and the excess is dropped rather
    // than carried.
    vcMicPullAcc += kMicPullPerField;
    uint32_t n = vcMicPullAcc / vcMicFpsMilli;
    vcMicPullAcc %= vcMicFpsMilli;
    if (n > VC_MAX_PULL)
        n = VC_MAX_PULL;
    if (n == 0)
        return;
    int16_t samples[VC_MAX_PULL];
    int got = vcMicRead(samples, n);
    // After a failed or empty read, this field's samples are not asked for again.
    if (got <= 0)
        return;
    if ((uint32_t)got > n)
        got = (int)n;  // never trust a reader for more than was asked
    // Several frames may complete within one pull. Each one uses this field's push-to-talk state.
    for (int i = 0; i < got; i++) {
        vcMicAccum[vcMicAccumN++] = samples[i];
        if (vcMicAccumN == VC_FRAME_SAMPLES)
            FrameCaptured(pushed);
    }
}

// Runs only beside a TCP link with the discovery socket active. The unsigned subtractions keep the
// 500 ms tests correct when the millisecond clock wraps. The timestamp is updated even if the send
// failed.
static void KeepAlive(void)
{
    if (!JLinkDiscActive() || !TCPLink())
        return;
    const uint32_t now = JLinkNowMsNonZero();
    if (vcLastVoiceMs != 0 && (uint32_t)(now - vcLastVoiceMs) < kKeepaliveMs)
        return;
    if (vcLastKeepaliveMs != 0 && (uint32_t)(now - vcLastKeepaliveMs) < kKeepaliveMs)
        return;
    VoiceChatSendFrame(VC_FLAG_KEEPALIVE, nullptr);
    vcLastKeepaliveMs = now;
}

void VoiceChatFrameTick(int pushToTalkDown)
{
    if (!vcEnabled)
        return;
    // Without a known peer, a TCP client sends voice to its link host.
    if (!vcPeerAddr[0] && JLinkMode() == JLINK_MODE_TCP_CLIENT)
        VoiceChatSetPeerAddr(JLinkGetTCPHost());
    if (vcMicRead)
        Capture(pushToTalkDown);
    KeepAlive();
}

void VoiceChatOnRaw(const uint8_t *packet, uint32_t length, const char *sourceAddr)
{
    uint8_t flags = 0;
    uint16_t seq = 0;
    uint32_t id = 0;
    uint8_t ulaw[VC_FRAME_SAMPLES];
    if (!vcEnabled)
        return;
    if (!VoiceChatDecodePkt(packet, length, &flags, &seq, &id, ulaw)) {
        JLinkRefused(JLINK_REFUSE_VOICE, "voice packet of %u bytes from %s is malformed -- ignored", length,
                     sourceAddr && *sourceAddr ? sourceAddr : "the netplay session");
        return;
    }
    // Packets carrying this side's own sender id are dropped.
    if (id == VoiceChatSenderId())
        return;
    // Any valid packet, keepalives included, makes its source the address that voice is sent to.
    if (sourceAddr && *sourceAddr)
        VoiceChatSetPeerAddr(sourceAddr);
    if (flags & VC_FLAG_KEEPALIVE)
        return;
    int16_t samples[VC_FRAME_SAMPLES];
    for (int i = 0; i < VC_FRAME_SAMPLES; i++)
        samples[i] = VoiceChatMuLawDecode(ulaw[i]);
    VoiceChatJitterPushFrom(samples, seq, id);
}

// ---------------------------------------------------------------------------
// Speaker streams

VoiceChatStream *VoiceChatFindStream(uint32_t senderId, int create)
{
    const uint32_t now = JLinkNowMs();
    for (VoiceChatStream &s : vcStreams) {
        if (s.inUse && s.senderId == senderId) {
            s.lastHeardMs = now;
            return &s;
        }
    }
    if (!create)
        return nullptr;
    VoiceChatStream *pick = nullptr;
    for (VoiceChatStream &s : vcStreams) {
        if (!s.inUse) {
            pick = &s;
            break;
        }
    }
    if (!pick) {
        // Replace the speaker heard least recently (ages in wrapping ms).
        const uint32_t age0 = now - vcStreams[0].lastHeardMs;
        const uint32_t age1 = now - vcStreams[1].lastHeardMs;
        const uint32_t age2 = now - vcStreams[2].lastHeardMs;
        if (age2 > age0 && age2 > age1)
            pick = &vcStreams[2];
        else if (age1 > age0)
            pick = &vcStreams[1];
        else
            pick = &vcStreams[0];
    }
    memset(pick, 0, sizeof *pick);
    pick->inUse = 1;
    pick->senderId = senderId;
    pick->lastHeardMs = now;
    return pick;
}

// Writes after the last buffered sample, wrapping around; null writes silence. The caller must
// ensure fill + 160 <= 1280, because fill is not checked here.
static void Append(VoiceChatStream &s, const int16_t *samples)
{
    for (int i = 0; i < VC_FRAME_SAMPLES; i++)
        s.ring[(s.readIdx + s.fill + i) % VC_RING_SAMPLES] = samples ? samples[i] : 0;
    s.fill += VC_FRAME_SAMPLES;
}

void VoiceChatJitterPushFrom(const int16_t *samples, uint16_t seq, uint32_t senderId)
{
    if (!samples)
        return;
    VoiceChatStream *s = VoiceChatFindStream(senderId, 1);
    if (s->seqKnown) {
        // The distance is taken in 16 bits. Example: nextSeq 10 and seq 9 give 65535, so the frame
        // is dropped; seq 13 gives 3, so three silent frames are inserted first.
        const uint16_t d = (uint16_t)(seq - s->nextSeq);
        if (d >= 0x8000)
            return;  // late or repeated
        // Gap filling stops once the ring is full, and nextSeq still jumps to seq + 1 below.
        for (uint16_t i = 0; i < d && s->fill + VC_FRAME_SAMPLES <= VC_RING_SAMPLES; i++) {
            Append(*s, nullptr);
            s->nextSeq++;
        }
    }
    // When the ring is full, the oldest frame is discarded, keeping at most 8 frames of delay.
    if (s->fill + VC_FRAME_SAMPLES > VC_RING_SAMPLES) {
        s->readIdx = (s->readIdx + VC_FRAME_SAMPLES) % VC_RING_SAMPLES;
        s->fill -= VC_FRAME_SAMPLES;
    }
    Append(*s, samples);
    s->nextSeq = (uint16_t)(seq + 1);
    s->seqKnown = 1;
}

void VoiceChatJitterPush(const int16_t *samples, uint16_t seq) { VoiceChatJitterPushFrom(samples, seq, 0); }

static int16_t PopFrom(VoiceChatStream &s)
{
    // An empty ring yields silence and leaves the read index where it is.
    if (s.fill == 0)
        return 0;
    const int16_t v = s.ring[s.readIdx];
    s.readIdx = (s.readIdx + 1) % VC_RING_SAMPLES;
    s.fill--;
    return v;
}

int VoiceChatJitterPop(int16_t *out)
{
    // Only sender 0's stream is read, the one VoiceChatJitterPush fills.
    VoiceChatStream *s = VoiceChatFindStream(0, 0);
    if (!s || s->fill == 0)
        return 0;
    const int16_t v = PopFrom(*s);
    if (out)
        *out = v;
    return 1;
}

uint32_t VoiceChatJitterCount(void)
{
    uint32_t n = 0;
    for (const VoiceChatStream &s : vcStreams)
        if (s.inUse)
            n += s.fill;
    return n;
}

int VoiceChatActiveSpeakers(void)
{
    int n = 0;
    for (const VoiceChatStream &s : vcStreams)
        n += s.inUse ? 1 : 0;
    return n;
}

int VoiceChatHasSpeaker(uint32_t senderId)
{
    for (const VoiceChatStream &s : vcStreams)
        if (s.inUse && s.senderId == senderId)
            return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Mixing

static inline int16_t Saturate(int32_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

void VoiceChatMixInto(int16_t *buffer, uint32_t frames)
{
    // With volume 0 and the monitor on, the loop still runs: it adds nothing but drains the
    // streams.
    if (!buffer || !vcEnabled || (vcVolume == 0 && !vcMonitor))
        return;
    // Example: 800 frames make 134 groups, the last one covering frames 798-799. That pops 134
    // samples per stream.
    for (uint32_t f = 0; f < frames; f += kMixGroup) {
        int32_t mix = 0;
        for (VoiceChatStream &s : vcStreams)
            if (s.inUse)
                mix += PopFrom(s) * vcVolume / 100;
        if (vcMonitor && vcMonCount > 0) {
            mix += vcMonRing[VC_FRAME_SAMPLES - vcMonCount] * vcVolume / 100;
            vcMonCount--;
        }
        const uint32_t end = f + kMixGroup < frames ? f + kMixGroup : frames;
        for (uint32_t i = f; i < end; i++) {
            // The buffer is interleaved stereo. Both channels get the same mix, saturated to 16
            // bits.
            buffer[2 * i] = Saturate(buffer[2 * i] + mix);
            buffer[2 * i + 1] = Saturate(buffer[2 * i + 1] + mix);
        }
    }
    // Monitor samples left over are discarded. With 800 frames, 134 of the 160 play and 26 are
    // lost.
    if (vcMonitor)
        vcMonCount = 0;
}
