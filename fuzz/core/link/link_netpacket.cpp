// Netplay packets as peers send them, through the link's receive function:
// data (type 1), voice (type 2, a "CXVC" packet behind the type byte) and
// hello (type 3) packets, and any other first byte. The input is a list of
// packets: a client id byte, a length byte, then that many bytes.
#include "link/jlink.h"
#include "link/jlink_netpacket.h"
#include "link/voicechat.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static uint32_t sent;

static void Send(int flags, const void *buf, size_t len, uint16_t client_id)
{
    (void)flags, (void)client_id;
    if (!buf || len == 0 || len > 1 + JLINK_NP_MAX_DATA)
        abort();
    sent++;
}

static void Drain(void)
{
    uint8_t b;
    for (int i = 0; i < 2 * JLINK_RING_SIZE && JLinkRecvByte(&b); i++) {
    }
    int16_t mix[2 * 160];
    VoiceChatMixInto(mix, 160);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        VoiceChatReset();
        VoiceChatSetEnabled(1);
        JLinkNPSetVoiceWant(1);
        JLinkNPStart(0, Send, nullptr);
        return true;
    }();
    (void)ready;
    if (!JLinkNPActive())
        abort();
    JLinkSetDevice(size && (data[0] & 0x80) ? JLINK_DEVICE_VOICEMODEM : JLINK_DEVICE_CABLE);
    size_t pos = size ? 1 : 0;
    while (pos + 2 <= size) {
        const uint16_t client = data[pos];
        size_t len = data[pos + 1];
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        JLinkNPReceive(data + pos, len, client);
        pos += len;
        if (client & 0x40)
            Drain();
    }
    JLinkNPPoll();
    Drain();
    return 0;
}
