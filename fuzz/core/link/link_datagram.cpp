// UDP datagrams on the discovery port as LAN hosts send them: "CORV"
// beacons into the host table, "CXNG" wire-speed hellos and "CXVC" voice
// datagrams through the link's handler, anything else refused. The input
// is a list of datagrams: a source byte (host and port), a length byte,
// then that many bytes.
#include "link/jlink.h"
#include "link/jlink_discover.h"
#include "link/voicechat.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        VoiceChatReset();
        VoiceChatSetEnabled(1);
        JLinkDiscSetRawHandler(JLinkDiscRawDispatch);
        return true;
    }();
    (void)ready;
    JLinkDiscPeersReset();
    uint32_t now = 1000;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const uint8_t source = data[pos];
        size_t len = data[pos + 1];
        pos += 2;
        if (len > size - pos)
            len = size - pos;
        char addr[32];
        snprintf(addr, sizeof addr, "192.0.2.%u", source & 0x0F);
        const int port = 42170 + (source >> 4);
        JLinkDiscHandleDatagram(data + pos, len, addr, port, now);
        // Voice chat also takes the datagram as the link's peer would send it.
        if (source & 0x80)
            VoiceChatOnRaw(data + pos, (uint32_t)len, addr);
        pos += len;
        now += 700 * (source & 7);
        JLinkDiscPeerExpire(now);
    }
    const int n = JLinkDiscPeerCount();
    if (n < 0 || n > JLINK_DISC_MAX_PEERS)
        abort();
    for (int i = 0; i < n; i++) {
        const JLinkDiscPeer *p = JLinkDiscPeerAt(i);
        if (strnlen(p->name, sizeof p->name) == sizeof p->name || p->port < 1 || p->port > 65535)
            abort();
        for (const char *c = p->name; *c; c++)
            if (*c < 0x20 || *c > 0x7E)
                abort();
    }
    int16_t mix[2 * 160];
    VoiceChatMixInto(mix, 160);
    return 0;
}
