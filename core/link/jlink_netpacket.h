// The link cable over the front-end's netplay packets: while a session runs
// the link is in mode 4; link bytes travel in data packets, voice chat in
// voice packets once a small hello exchange shows both ends want voice.
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#define JLINK_NP_PROTOCOL "corv-netlink-2"
#define JLINK_NP_MAX_DATA 512
#define JLINK_NP_MAX_VOICE 172
#define JLINK_NP_HELLO_SIZE 9
#define JLINK_NP_MAX_VOICE_CLIENTS 8

// Packet types (the first byte of every packet).
enum
{
    JLINK_NP_DATA = 1,
    JLINK_NP_VOICE = 2,
    JLINK_NP_HELLO = 3,
};

// Hello flags.
enum
{
    JLINK_NP_HELLO_VOICE = 1,
    JLINK_NP_HELLO_ANSWER = 2,
};

// The record handed to the front-end from retro_set_environment.
extern const struct retro_netpacket_callback jlink_netpacket_callback;

void JLinkNPStart(uint16_t client_id, retro_netpacket_send_t send_fn, retro_netpacket_poll_receive_t poll_receive_fn);
void JLinkNPReceive(const void *buf, size_t len, uint16_t client_id);
void JLinkNPStop(void);
// The front-end's per-poll callback: hello schedule, then a flush.
void JLinkNPPoll(void);
// A session is running.
int JLinkNPActive(void);
// Appends a link byte to the next data packet.
void JLinkNPQueueByte(uint8_t byte);
// Sends the queued link bytes as one packet.
void JLinkNPFlush(void);
// Lets the front-end deliver the packets that arrived.
void JLinkNPPumpReceive(void);
// Voice chat wants (or no longer wants) to ride on the session.
void JLinkNPSetVoiceWant(int want);
// Once per field: the hello schedule while voice is offered.
void JLinkNPVoiceTick(void);
// 0 no session or voice not wanted, 1 offering, 2 a peer answered, 3 nobody
// answered within 5 s (still offering).
int JLinkNPVoiceState(void);
int JLinkNPVoiceReady(void);
// Voice chat's network sender during a session: 1 when the packet went out.
int JLinkNPSendVoice(const uint8_t *packet, uint32_t length);
int JLinkNPVoiceSendThunk(const uint8_t *packet, uint32_t length);
