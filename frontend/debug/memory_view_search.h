// A byte or text search through one memory region, in bounded steps run on
// the emulation thread: from just after the start address to the region's
// end, then from the region's base back to the start.
#pragma once

#include "debug/cxdebug.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
class DebugSession;
}

namespace cx::memview {

// The text's bytes as typed, without a terminator.
std::vector<uint8_t> textNeedle(const std::string &text);

class SearchJob
{
public:
    // The start addresses from <= s < to at which a match may begin.
    struct Seg {
        uint32_t from;
        uint32_t to;
    };
    // Bytes compared per read at most (the needle's length less one more
    // are read so that a match across two reads is found).
    static constexpr uint32_t kChunk = 65536;

    SearchJob(DebugSession &session, const cx_debug_region &region, uint32_t start, std::vector<uint8_t> needle,
              bool ignoreCase);

    // Runs stepOnCore on the emulation thread and waits; the done flag.
    bool step(uint32_t budget);
    // Tests up to `budget` start addresses; emulation thread only.
    void stepOnCore(uint32_t budget);
    // The needle matches at the start of `bytes` (at least its length).
    bool matchAt(const uint8_t *bytes) const;
    // 0.0 to 1.0; 1.0 once done.
    double progress() const;

    DebugSession &session;
    std::vector<uint8_t> needle; // lower-cased when ignoring case
    bool ignoreCase = false;
    std::vector<Seg> segments;
    uint64_t segment = 0;
    uint32_t cursor = 0;
    uint32_t total = 0;
    uint32_t scanned = 0;
    bool done = false;
    bool found = false;
    bool failed = false;
    uint32_t foundAddress = 0;
};

}  // namespace cx::memview
