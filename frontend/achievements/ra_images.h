// The picture cache of the achievements interface (avatars, game icons and
// badges). Not in this build yet: it starts, stops and pumps without holding
// or loading anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace cx::ra {

class ImageCache
{
public:
    struct Options {
        uint64_t maxTextures = 256;
        int32_t maxEdge = 128;
        int32_t uploadsPerPump = 8;
        double retrySeconds = 300.0;
        double staleSeconds = 5.0;
        uint64_t diskCapBytes = 0x3000000;
        uint64_t maxDownloadBytes = 0x200000;
    };

    // dir: the data directory, ending with a separator.
    void start(const std::string &dir, const Options &opts);
    void stop();
    // UI thread, once per frame.
    void pump();

    // Whether pictures may be downloaded; the owner sets it every frame.
    std::atomic<bool> networkAllowed{true};
};

}  // namespace cx::ra
