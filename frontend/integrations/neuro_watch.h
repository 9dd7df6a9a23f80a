// The RAM-watch feed: the main RAM that a game profile's watches cover, read
// without calling the core. It keeps one debugger view slot asking for that
// range, which the emulation thread fills after every frame, and copies the
// newest filled bytes at most four times a second. UI thread only.
//
// `Views` is the debugger's view service (DebugViews) or a stand-in with
// its set, clear, read and epoch.
#pragma once

#include "debug/debug_views.h"

#include <cstdint>
#include <vector>

namespace cx {
namespace neuro {

class WatchFeed
{
public:
    static constexpr double kNever = -1000000000.0;
    static constexpr double kReadEvery = 0.25;       // seconds between copies
    static constexpr uint32_t kMaxRange = 65536;     // longer ranges read the whole main RAM
    static constexpr uint32_t kMainRam = 0x200000;
    static constexpr uint64_t kWholeRamKey = uint64_t(1) << 63;

    uint32_t slot = 0;        // the view slot in use; 0: none
    uint64_t key = 0;         // the request: address << 32 | length, kWholeRamKey, or 0 for none
    ViewRequest request;
    std::vector<uint8_t> bytes;
    uint32_t base = 0;        // main-RAM address of bytes[0]
    uint64_t viewEpoch = 0;   // the view epoch the bytes were filled in
    double lastRead = kNever; // application time of the last read that found a buffer

    // Keeps the slot on the wanted range and takes fresh bytes when due;
    // `want` false or no length gives the slot back.
    template <class Views>
    void update(Views &views, bool want, uint32_t address, uint32_t length, double now);
    // Empties the bytes when the view epoch moved on since they were filled.
    template <class Views>
    void dropIfStale(Views &views);
    template <class Views>
    void release(Views &views);

    // The request for a wanted range, and the byte count its buffers hold.
    static ViewRequest requestFor(uint32_t address, uint32_t length);
    static size_t expectedBytes(const ViewRequest &request);
    // Whether a filled buffer answers `request` with every byte it should.
    static bool answers(const ViewBuffer &buffer, const ViewRequest &request);

private:
    void forgetBytes();
};

template <class Views>
void WatchFeed::update(Views &views, bool want, uint32_t address, uint32_t length, double now)
{
    if (!want || length == 0) {
        release(views);
        return;
    }
    const uint64_t wanted = length <= kMaxRange ? (uint64_t)address << 32 | length : kWholeRamKey;
    if (wanted != key) {
        // Bytes of the old range are never shown for the new one.
        if (slot != 0)
            views.clear(slot);
        slot = 0;
        bytes.clear();
        lastRead = kNever;
        key = wanted;
        request = requestFor(address, length);
        base = request.address;
        slot = views.set(0, request);
    }
    dropIfStale(views);
    if (now - lastRead < kReadEvery)
        return;
    ViewBuffer buffer;
    if (!views.read(slot, buffer)) {
        // Not filled yet, or filled for an older epoch: tried again next time.
        bytes.clear();
        return;
    }
    lastRead = now;
    if (!answers(buffer, request)) {
        bytes.clear();
        return;
    }
    bytes = std::move(buffer.bytes);
    viewEpoch = buffer.epoch;
}

template <class Views>
void WatchFeed::dropIfStale(Views &views)
{
    if (!bytes.empty() && views.epoch() != viewEpoch)
        forgetBytes();
}

template <class Views>
void WatchFeed::release(Views &views)
{
    if (slot != 0)
        views.clear(slot);
    slot = 0;
    key = 0;
    bytes.clear();
    base = 0;
    lastRead = kNever;
}

}  // namespace neuro
}  // namespace cx
