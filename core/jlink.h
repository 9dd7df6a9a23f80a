// Link cable: the link mode, the receive ring, the send path and the field's
// latency hiding.
#pragma once

#include <stdint.h>

// 0 off, 1 loopback, 2 TCP server, 3 TCP client, 4 netplay packets.
int JLinkMode(void);
// Start-of-field bookkeeping (first link call of every field).
void JLinkFrameTick(void);
// Once per field: flushes and drains the transport.
void JLinkPoll(void);
// End-of-field bookkeeping with the field rate; returns the rate.
double JLinkFrameEnd(double rateHz);
// Milliseconds of a monotonic clock, wrapping at 32 bits.
uint32_t JLinkNowMs(void);
