// The GDB stub's transport: one non-blocking listening TCP socket and at most
// one connected client. Bound to the loopback address, or in "lan" mode to
// every interface with a filter that admits only local-network peers.
// Everything runs on the emulation thread; only the send retry sleeps.
#pragma once

#include <stdint.h>

// 1 binds every interface ("lan"), anything else the loopback address; taken
// at the next GDBSockOpen.
void GDBSockSetBindMode(int mode);
int GDBSockGetBindMode(void);
// 0 listening (also when already open), -1 failure. Port 0 lets the system
// choose; GDBSockBoundPort tells which.
int GDBSockOpen(int port);
int GDBSockBoundPort(void);
void GDBSockClose(void);
// Accepts a waiting client when there is none: 1 when a client is connected
// after the call.
int GDBSockPoll(void);
// Bytes received, 0 when nothing waits or there is no client, -1 when the
// connection ended (the client is then closed).
int GDBSockRecv(char *buffer, int capacity);
// `length` when all was sent, 0 for a length of 0 or less, -1 without a
// client or when sending failed or stayed blocked 2000 times in a row.
int GDBSockSend(const char *data, int length);
int GDBSockHasClient(void);
void GDBSockDropClient(void);

// Whether an IPv4 peer (host byte order) is on the local network: 10/8,
// 172.16/12, 192.168/16, 169.254/16 or the loopback 127/8.
bool GDBSockPeerIsLocal(uint32_t ipv4);

// Seams for tests: what the accept path takes as the peer's address (NULL:
// the address as accepted) and the 1 ms sleep of the send retry (NULL: the
// system's).
typedef uint32_t (*GDBSockPeerFn)(uint32_t acceptedIpv4);
typedef void (*GDBSockSleepFn)(uint32_t ms);
void GDBSockSetPeerSeam(GDBSockPeerFn peer);
void GDBSockSetSleep(GDBSockSleepFn sleepMs);
