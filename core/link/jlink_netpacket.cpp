// Link over netplay packets: the session takeover of the link mode, the
// data packet queue, and the voice offer by hellos.
#include "link/jlink_netpacket.h"

#include <string.h>

#include "common/byteorder.h"
#include "link/jlink.h"
#include "link/voicechat.h"

// The two hooks after poll are left null. Start, receive, stop and poll drive this module.
const struct retro_netpacket_callback jlink_netpacket_callback = {
    JLinkNPStart, JLinkNPReceive, JLinkNPStop, JLinkNPPoll, nullptr, nullptr, JLINK_NP_PROTOCOL,
};

// Data and hellos go reliable with a flush hint. Voice goes unsequenced, so a voice packet may be
// lost or arrive out of order.
static const int kDataFlags = RETRO_NETPACKET_RELIABLE | RETRO_NETPACKET_FLUSH_HINT;
static const int kVoiceFlags = RETRO_NETPACKET_UNSEQUENCED;
static const uint32_t kOfferPeriodMs = 500;
static const uint32_t kDataOnlyPeriodMs = 2000;
static const uint32_t kDataOnlyAfterMs = 5000;

static int npActive = 0;
static retro_netpacket_send_t npSend = nullptr;
static retro_netpacket_poll_receive_t npPollReceive = nullptr;
static int npPrevMode = JLINK_MODE_OFF;
// Byte 0 holds the type tag and the queued payload follows. npTxLen counts the payload only.
static uint8_t npTxBuf[1 + JLINK_NP_MAX_DATA];
static uint32_t npTxLen = 0;

static int npVoiceWant = 0, npVoiceReady = 0, npVoiceDataOnly = 0;
// Both times are set with JLinkNowMsNonZero, so 0 can only mean "not yet".
static uint32_t npHelloStartMs = 0, npHelloLastMs = 0;  // 0: not yet
static uint32_t npLocalSenderId = 0;
static int npLocalSenderReady = 0;
// These are clients whose hello offered voice. Duplicates are skipped, and once the array is full
// new clients are dropped.
static uint16_t npAckedClients[JLINK_NP_MAX_VOICE_CLIENTS];
static int npAckedCount = 0;

static uint32_t LocalId(void)
{
    if (!npLocalSenderReady) {
        // The id is drawn once and kept across sessions. ReceiveHello uses it to ignore our own
        // broadcast.
        npLocalSenderId = JLinkDrawId();
        npLocalSenderReady = 1;
    }
    return npLocalSenderId;
}

static void SendHello(uint8_t flags)
{
    if (!npSend)
        return;
    // The hello layout is: type, 'V', 'C', version 1, flags, then the id as big-endian from byte
    // 5.
    uint8_t hello[JLINK_NP_HELLO_SIZE] = {JLINK_NP_HELLO, 'V', 'C', 1, flags};
    SetBE32(hello + 5, LocalId());
    npSend(kDataFlags, hello, sizeof hello, RETRO_NETPACKET_BROADCAST);
}

static void ClearHelloState(void)
{
    npHelloStartMs = npHelloLastMs = 0;
    npVoiceReady = npVoiceDataOnly = 0;
}

static void SendQueued(void)
{
    npTxBuf[0] = JLINK_NP_DATA;
    // npSend is not checked here, so callers must make sure it is set.
    npSend(kDataFlags, npTxBuf, 1 + npTxLen, RETRO_NETPACKET_BROADCAST);
    npTxLen = 0;
}

void JLinkNPStart(uint16_t client_id, retro_netpacket_send_t send_fn, retro_netpacket_poll_receive_t poll_receive_fn)
{
    if (!send_fn)
        return;
    // A second start keeps the mode that was open before the first.
    if (!npActive)
        npPrevMode = JLinkMode();
    // Whatever link mode was open is closed so netplay takes over. JLinkNPStop reopens it.
    JLinkClose();
    npAckedCount = 0;
    npSend = send_fn;
    npPollReceive = poll_receive_fn;
    npTxLen = 0;
    npActive = 1;
    ClearHelloState();
    VoiceChatSetNetSend(JLinkNPVoiceSendThunk);
    JLinkOpen(JLINK_MODE_NETPACKET);
    // If voice was already wanted before the session, the offer goes out now and starts the offer
    // timers.
    if (npVoiceWant) {
        SendHello(JLINK_NP_HELLO_VOICE);
        npHelloStartMs = npHelloLastMs = JLinkNowMsNonZero();
    }
}

void JLinkNPStop(void)
{
    npActive = 0;
    npSend = nullptr;
    npPollReceive = nullptr;
    npTxLen = 0;
    VoiceChatSetNetSend(nullptr);
    ClearHelloState();
    npAckedCount = 0;
    JLinkClose();
    // The earlier mode is reopened unless it was off or netpacket itself.
    if (npPrevMode != JLINK_MODE_OFF && npPrevMode != JLINK_MODE_NETPACKET)
        JLinkOpen(npPrevMode);
    npPrevMode = JLINK_MODE_OFF;
}

static void AddVoiceClient(uint16_t client)
{
    for (int i = 0; i < npAckedCount; i++)
        if (npAckedClients[i] == client)
            return;
    if (npAckedCount < JLINK_NP_MAX_VOICE_CLIENTS)
        npAckedClients[npAckedCount++] = client;
}

static void ReceiveHello(const uint8_t *p, size_t len, uint16_t client)
{
    if (len < JLINK_NP_HELLO_SIZE || p[1] != 'V' || p[2] != 'C' || p[3] != 1) {
        JLinkRefused(JLINK_REFUSE_NETPACKET, "netplay client %u: malformed hello of %zu bytes -- ignored",
                     (unsigned)client, len);
        return;
    }
    const uint8_t flags = p[4];
    const uint32_t id = GetBE32(p + 5);
    // A zero id, our own id, or voice not being wanted here all drop the hello without an answer.
    if (id == 0 || id == LocalId() || !npVoiceWant)
        return;
    // Only hellos that are not answers get a reply. A offers, B replies with ANSWER, and A does
    // not reply again.
    if (!(flags & JLINK_NP_HELLO_ANSWER))
        SendHello(JLINK_NP_HELLO_VOICE | JLINK_NP_HELLO_ANSWER);
    // The peer's hello that offers voice, or answers with it, makes voice ready and leaves
    // data-only mode.
    if (flags & JLINK_NP_HELLO_VOICE) {
        AddVoiceClient(client);
        npVoiceReady = 1;
        npVoiceDataOnly = 0;
    }
}

void JLinkNPReceive(const void *buf, size_t len, uint16_t client_id)
{
    if (!npActive || !buf || len == 0)
        return;
    const uint8_t *p = (const uint8_t *)buf;
    switch (p[0]) {
    case JLINK_NP_DATA:
        // A one-byte packet carries no payload and is skipped.
        if (len > 1)
            JLinkNPDeliver(p + 1, len - 1);
        break;
    case JLINK_NP_VOICE:
        if (len > 1)
            VoiceChatOnRaw(p + 1, (uint32_t)(len - 1 > UINT32_MAX ? UINT32_MAX : len - 1), nullptr);
        break;
    case JLINK_NP_HELLO: ReceiveHello(p, len, client_id); break;
    default:
        JLinkRefused(JLINK_REFUSE_NETPACKET, "netplay client %u: packet of unknown type %u (%zu bytes) -- ignored",
                     (unsigned)client_id, (unsigned)p[0], len);
        break;
    }
}

void JLinkNPVoiceTick(void)
{
    // Offers stop once a peer has offered voice back.
    if (!npActive || !npVoiceWant || npVoiceReady)
        return;
    const uint32_t now = JLinkNowMsNonZero();
    if (npHelloStartMs == 0)
        npHelloStartMs = now;
    uint32_t period = kOfferPeriodMs;
    // After 5 s without a voice hello, the state turns data-only and offers slow to one every 2 s
    // but keep going.
    if ((uint32_t)(now - npHelloStartMs) >= kDataOnlyAfterMs) {
        npVoiceDataOnly = 1;
        period = kDataOnlyPeriodMs;
    }
    if (npHelloLastMs == 0 || (uint32_t)(now - npHelloLastMs) >= period) {
        SendHello(JLINK_NP_HELLO_VOICE);
        npHelloLastMs = now;
    }
}

void JLinkNPPoll(void)
{
    JLinkNPVoiceTick();
    JLinkNPFlush();
}

int JLinkNPActive(void) { return npActive; }

void JLinkNPQueueByte(uint8_t byte)
{
    if (!npActive)
        return;
    // When the buffer is full, it is sent before the new byte is added. With no send function the
    // byte is dropped.
    if (npTxLen >= JLINK_NP_MAX_DATA) {
        if (!npSend)
            return;
        SendQueued();
    }
    npTxBuf[1 + npTxLen++] = byte;
}

void JLinkNPFlush(void)
{
    if (!npActive || !npSend || npTxLen == 0)
        return;
    SendQueued();
}

void JLinkNPPumpReceive(void)
{
    if (npActive && npPollReceive)
        npPollReceive();
}

// Turning voice off clears readiness and the client list. Peers are not told.
void JLinkNPSetVoiceWant(int want)
{
    npVoiceWant = want ? 1 : 0;
    if (!npVoiceWant) {
        ClearHelloState();
        npAckedCount = 0;
        return;
    }
    // Turning voice on during a session offers now unless an offer went out within the last 500
    // ms.
    if (!npActive || npVoiceReady)
        return;
    const uint32_t now = JLinkNowMsNonZero();
    if (npHelloStartMs == 0)
        npHelloStartMs = now;
    if (npHelloLastMs == 0 || (uint32_t)(now - npHelloLastMs) >= kOfferPeriodMs) {
        SendHello(JLINK_NP_HELLO_VOICE);
        npHelloLastMs = now;
    }
}

// The states are: 0 off or no session, 1 offering, 2 ready, 3 still offering slowly after 5 s.
int JLinkNPVoiceState(void)
{
    if (!npActive || !npVoiceWant)
        return 0;
    if (npVoiceReady)
        return 2;
    return npVoiceDataOnly ? 3 : 1;
}

int JLinkNPVoiceReady(void) { return npActive && npVoiceWant && npVoiceReady; }

int JLinkNPSendVoice(const uint8_t *packet, uint32_t length)
{
    // Voice is sent only once a peer's hello made it ready. A result of 1 means the packet was
    // handed to npSend, not that it arrived.
    if (!npActive || !npSend || !packet || length == 0 || length > JLINK_NP_MAX_VOICE || !npVoiceReady)
        return 0;
    uint8_t out[1 + JLINK_NP_MAX_VOICE];
    out[0] = JLINK_NP_VOICE;
    memcpy(out + 1, packet, length);
    npSend(kVoiceFlags, out, 1 + length, RETRO_NETPACKET_BROADCAST);
    return 1;
}

int JLinkNPVoiceSendThunk(const uint8_t *packet, uint32_t length) { return JLinkNPSendVoice(packet, length); }
