// The fake front-end's microphone and netplay packet host.
//
//   fakefe::FakeMic mic;                 // one at a time
//   mic.Feed(320, 1000);                 // samples the core will read
//   fe.microphone = &mic.iface;          // offered for command $1004B
//
//   fakefe::FakeNetHost host;            // one at a time
//   host.Start(fe.netpacket, 1);         // the core's start callback
//   host.Deliver({1, 0x41}, 2);          // a packet from client 2 now
//   host.Queue({1, 0x42}, 2);            // ... or at the core's next pump
//   host.sent                            // everything the core sent
#pragma once

#include "libretro/libretro.h"

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

namespace fakefe {

class FakeMic
{
public:
    FakeMic();
    ~FakeMic();
    FakeMic(const FakeMic &) = delete;
    FakeMic &operator=(const FakeMic &) = delete;

    // Appends `count` samples of `value` to what the microphone will deliver.
    void Feed(size_t count, int16_t value);
    bool IsOpen() const { return open; }

    struct retro_microphone_interface iface;

    // Script.
    std::deque<int16_t> samples;  // read in order; silence when empty
    bool failOpen = false;
    bool failSetState = false;
    bool failRead = false;
    bool reportParams = true;
    unsigned rate = 8000;  // reported by get_params

    // Records.
    bool open = false;
    bool active = false;
    unsigned opens = 0, closes = 0;
    unsigned askedRate = 0;
    std::vector<size_t> reads;  // sample counts asked for
};

struct NetPacket
{
    int flags;
    std::vector<uint8_t> bytes;
    uint16_t clientId;
};

class FakeNetHost
{
public:
    FakeNetHost();
    ~FakeNetHost();
    FakeNetHost(const FakeNetHost &) = delete;
    FakeNetHost &operator=(const FakeNetHost &) = delete;

    // Calls the core's start with this host's send and receive pump.
    void Start(const struct retro_netpacket_callback &cb, uint16_t ownClientId = 0);
    void Stop();
    // Hands a packet to the core's receive callback now.
    void Deliver(const std::vector<uint8_t> &bytes, uint16_t fromClient);
    // Hands it over at the core's next receive pump.
    void Queue(const std::vector<uint8_t> &bytes, uint16_t fromClient);
    // The packets sent with this first byte.
    std::vector<NetPacket> SentOfType(uint8_t type) const;

    struct retro_netpacket_callback cb = {};
    std::vector<NetPacket> sent;
    unsigned pumps = 0;
    std::deque<NetPacket> inbox;
};

}  // namespace fakefe
