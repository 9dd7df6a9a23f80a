// The link cable over the front-end's netplay packets.
#pragma once

#include "libretro.h"

#include <stddef.h>
#include <stdint.h>

#define JLINK_NP_PROTOCOL "corv-netlink-2"

// The record handed to the front-end from retro_set_environment.
extern const struct retro_netpacket_callback jlink_netpacket_callback;

void JLinkNPStart(uint16_t client_id, retro_netpacket_send_t send_fn, retro_netpacket_poll_receive_t poll_receive_fn);
void JLinkNPReceive(const void *buf, size_t len, uint16_t client_id);
void JLinkNPStop(void);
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
