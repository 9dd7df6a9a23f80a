// How a partner can reach this machine: its usable IPv4 addresses with the
// names of their interfaces, private ones first, and its host name.
#include "netplay/netplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace cx {

namespace {

// 0 private, 1 any other address, 2 unreadable.
int addressRank(const std::string &text)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4)
        return 2;
    if (a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31))
        return 0;
    return 1;
}

}  // namespace

std::vector<LanAddress> Netplay::rankLanAddresses(const std::vector<InterfaceAddress> &interfaces)
{
    std::vector<LanAddress> out;
    for (const InterfaceAddress &i : interfaces) {
        // Interfaces that are down, and loopback interfaces, give no address a partner could use.
        if (!(i.flags & IFF_UP) || (i.flags & IFF_LOOPBACK))
            continue;
        const uint32_t first = i.ipv4 >> 24;
        // This also drops 127.x and 0.x, and 169.254.x when the top sixteen bits are 0xA9FE (0xA9
        // = 169, 0xFE = 254).
        if (first == 127 || first == 0 || (i.ipv4 >> 16) == 0xA9FE)
            continue;
        char text[16];
        snprintf(text, sizeof text, "%u.%u.%u.%u", first, (i.ipv4 >> 16) & 255, (i.ipv4 >> 8) & 255,
                 i.ipv4 & 255);
        out.push_back({i.name, text});
    }
    // A stable sort keeps the system's interface order within each rank, so private addresses come
    // first and otherwise keep the order in which they were listed.
    std::stable_sort(out.begin(), out.end(), [](const LanAddress &x, const LanAddress &y) {
        return addressRank(x.address) < addressRank(y.address);
    });
    return out;
}

std::vector<LanAddress> Netplay::lanAddresses()
{
    struct ifaddrs *list = nullptr;
    // On failure the list is empty, and the window then says the computer does not seem to be on a
    // network.
    if (getifaddrs(&list) != 0)
        return {};
    std::vector<InterfaceAddress> interfaces;
    for (const struct ifaddrs *i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        InterfaceAddress entry;
        entry.name.assign(i->ifa_name ? i->ifa_name : "", i->ifa_name ? strnlen(i->ifa_name, 255) : 0);
        entry.flags = i->ifa_flags;
        // ntohl gives the host byte order that rankLanAddresses shifts by.
        entry.ipv4 = ntohl(((const struct sockaddr_in *)i->ifa_addr)->sin_addr.s_addr);
        interfaces.push_back(std::move(entry));
    }
    freeifaddrs(list);
    return rankLanAddresses(interfaces);
}

std::string Netplay::machineName()
{
    char name[256] = {};
    // Passing 255 of the 256 zeroed bytes leaves the last byte as a terminator even when the name
    // is cut short.
    if (gethostname(name, 255) != 0)
        return {};
    return name;
}

}  // namespace cx
