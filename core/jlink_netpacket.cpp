// Stand-in: sessions are accepted and ignored until the link over netplay is
// emulated.
#include "jlink_netpacket.h"

const struct retro_netpacket_callback jlink_netpacket_callback = {
    JLinkNPStart, JLinkNPReceive, JLinkNPStop, JLinkNPPoll, nullptr, nullptr, JLINK_NP_PROTOCOL,
};

void JLinkNPStart(uint16_t client_id, retro_netpacket_send_t send_fn, retro_netpacket_poll_receive_t poll_receive_fn) {}
void JLinkNPReceive(const void *buf, size_t len, uint16_t client_id) {}
void JLinkNPStop(void) {}
void JLinkNPPoll(void) {}
void JLinkNPSetVoiceWant(int want) {}
int JLinkNPActive(void) { return 0; }
void JLinkNPQueueByte(uint8_t byte) {}
void JLinkNPFlush(void) {}
void JLinkNPPumpReceive(void) {}
