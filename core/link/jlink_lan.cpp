// The local-network test for link peers: the private ranges of the GDB
// stub's lan filter plus the subnets of this machine's up interfaces.
#include "link/jlink_lan.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "debug/gdbsock.h"
#include "link/jlink.h"

static const uint32_t kNetsRefreshMs = 2000;
enum { kMaxNets = 32 };

static bool SharedAddressSpace(uint32_t ip) { return (ip & 0xFFC00000u) == 0x64400000u; }

bool JLinkPeerOnLan(uint32_t ip, const JLinkNet *nets, int count)
{
    if (SharedAddressSpace(ip))
        return false;
    if (GDBSockPeerIsLocal(ip))
        return true;
    for (int i = 0; nets && i < count; i++) {
        // A zero mask would make the whole Internet one subnet.
        if (nets[i].mask != 0 && (ip & nets[i].mask) == (nets[i].addr & nets[i].mask))
            return true;
    }
    return false;
}

int JLinkOwnNets(JLinkNet *out, int capacity)
{
    struct ifaddrs *list = nullptr;
    if (!out || capacity <= 0 || getifaddrs(&list) != 0)
        return 0;
    int n = 0;
    for (const struct ifaddrs *i = list; i && n < capacity; i = i->ifa_next) {
        if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        out[n].addr = ntohl(((const struct sockaddr_in *)i->ifa_addr)->sin_addr.s_addr);
        out[n].mask = ntohl(((const struct sockaddr_in *)i->ifa_netmask)->sin_addr.s_addr);
        n++;
    }
    freeifaddrs(list);
    return n;
}

bool JLinkPeerIsLocal(uint32_t ip)
{
    // Private peers need no interface list; the list is read again only now
    // and then, so a flood of outside sources costs no system call each.
    if (JLinkPeerOnLan(ip, nullptr, 0))
        return true;
    static JLinkNet nets[kMaxNets];
    static int count = 0;
    static uint32_t readMs = 0;
    const uint32_t now = JLinkNowMsNonZero();
    if (readMs == 0 || (uint32_t)(now - readMs) >= kNetsRefreshMs) {
        count = JLinkOwnNets(nets, kMaxNets);
        readMs = now;
    }
    return JLinkPeerOnLan(ip, nets, count);
}
