// Link cable over TCP: a hub server with seven peer slots that relays every
// byte to the other peers, or a client that keeps one connection and
// reconnects by itself. Non-blocking, driven by polling; one TCP payload
// byte per emulated serial byte. With every slot taken, further consoles
// wait in the listen backlog; one of them takes the slot of a peer that has
// sent nothing for 5 s of the link clock (the peer is closed).
#pragma once

#include <stdint.h>

#define JLINK_TCP_SLOTS 7
#define JLINK_TCP_PENDING 1024  // bytes queued per peer that would not take them

// Server: listens on every interface at the port; 0 when that fails.
// Client: keeps the host (empty or none means "127.0.0.1") and starts
// connecting; 1 even when the first attempt failed.
int JLinkTCPOpen(int server, const char *host, int port);
void JLinkTCPClose(void);
// Client: connected; server: at least one peer.
int JLinkTCPConnected(void);
int JLinkTCPPeerCount(void);
// The IPv4 address (network order) of the only peer; 0 unless exactly one.
int JLinkTCPSolePeerAddr(uint32_t *addrOut);
// Whether a connected peer has this IPv4 address (network order).
int JLinkTCPHasPeerAddr(uint32_t addr);
// Sends a byte to every peer; a peer that would block gets it queued.
void JLinkTCPSend(uint8_t byte);
// One received byte (the server relays it to the other peers); 0 when none.
int JLinkTCPRecv(uint8_t *out);
// Connect retries and completion, accepting, flushing queued bytes.
void JLinkTCPPoll(void);
int JLinkTCPAvailable(void);

// Diagnostics: client connect attempts since the open, and the bytes
// queued for a slot.
uint32_t JLinkTCPConnectAttempts(void);
uint32_t JLinkTCPPendingBytes(int slot);
