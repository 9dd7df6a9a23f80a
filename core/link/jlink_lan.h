// Which network peers the link serves: a host offers a seat on the link to
// consoles on the local network only. A peer is local when it lies in a
// private, link-local or loopback range, or in the subnet of one of this
// machine's up IPv4 interfaces; the shared address space 100.64/10
// (carrier-grade NAT, VPN overlays) never counts, even on an own interface.
// Addresses and masks are IPv4 in host byte order.
#pragma once

#include <stdint.h>

struct JLinkNet
{
    uint32_t addr;
    uint32_t mask;
};

// The pure test over a given interface list.
bool JLinkPeerOnLan(uint32_t ip, const struct JLinkNet *nets, int count);
// The same over this machine's up IPv4 interfaces (read again at most every
// 2 s of the link clock).
bool JLinkPeerIsLocal(uint32_t ip);
// This machine's up IPv4 interfaces, at most capacity; the count filled.
int JLinkOwnNets(struct JLinkNet *out, int capacity);

// Seam for tests: what the server's accept takes as the peer's address
// (NULL: the address as accepted).
typedef uint32_t (*JLinkPeerAddrFn)(uint32_t acceptedIpv4);
void JLinkTCPSetPeerSeam(JLinkPeerAddrFn peer);
