// LAN discovery and wire-speed negotiation over one UDP socket: a TCP link
// host beacons once a second, clients list the hosts they hear; the two ends
// of a one-to-one link agree on a 4x faster serial wire; voice datagrams are
// handed on.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define JLINK_DISC_DEFAULT_PORT 42170
#define JLINK_DISC_MAX_PEERS 8
#define JLINK_DISC_BEACON_SIZE 40
#define JLINK_NEG_HELLO_SIZE 12
#define JLINK_NEG_FACTOR 4

struct JLinkDiscPeer
{
    char name[32];     // printable ASCII only
    char address[46];  // dotted IPv4
    int device;        // 1: the peer's device is the Voice Modem
    int port;          // its TCP link port
    uint32_t lastSeenMs;
};

// Handler of datagrams that are not beacons: bytes, length, source address
// text, source port.
typedef void (*JLinkDiscRawHandler)(const uint8_t *bytes, size_t length, const char *addr, int port);

// Opens the socket (reopens when a value differs); 0 when it cannot bind.
int JLinkDiscStart(int listenOnly, int device, int linkPort);
void JLinkDiscStop(void);
int JLinkDiscActive(void);
// Beacon when due, every waiting datagram, expiry; 1 when the table changed.
int JLinkDiscPoll(uint32_t nowMs);
// One datagram as received from addr:fromPort: a beacon goes to the table,
// anything else to the raw handler; 1 when the table changed.
int JLinkDiscHandleDatagram(const uint8_t *buf, size_t n, const char *addr, int fromPort, uint32_t nowMs);
// CX_DISC_PORT when it is 1..65535, else 42170.
int JLinkDiscPort(void);
// Where beacons go; none or empty means the broadcast address.
void JLinkDiscSetBeaconHost(const char *host);

int JLinkDiscPeerCount(void);
const struct JLinkDiscPeer *JLinkDiscPeerAt(int index);
void JLinkDiscPeersReset(void);
// Upsert by (address, port); 1 when a new entry was added.
int JLinkDiscPeerSeen(const char *addr, const char *name, int device, int port, uint32_t nowMs);
// Removes the entries silent for more than 9999 ms; 1 when one went.
int JLinkDiscPeerExpire(uint32_t nowMs);
// Sends on the discovery socket; 1 when sent.
int JLinkDiscSendTo(const uint8_t *bytes, size_t length, const char *host, int port);
void JLinkDiscSetRawHandler(JLinkDiscRawHandler handler);

// Beacon: "CORV", version 1, device, port big-endian, name[32].
size_t JLinkDiscEncode(uint8_t *buf, size_t size, int device, int port, const char *name);
int JLinkDiscDecode(const uint8_t *buf, size_t length, int *device, int *port, char *name, size_t nameSize);
// Hello: "CXNG", version 1, three zero bytes, id little-endian.
size_t JLinkNegEncode(uint8_t *buf, size_t size, uint32_t id);
int JLinkNegDecode(const uint8_t *buf, size_t length, uint32_t *id);
// The raw handler the link installs: voice datagrams and hellos.
void JLinkDiscRawDispatch(const uint8_t *bytes, size_t length, const char *addr, int port);
