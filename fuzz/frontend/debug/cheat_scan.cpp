// The RAM search engine and the debugger's typed texts over arbitrary bytes.
// The text before the first newline is typed: as a search number and as the
// arguments of --break and --watch; then an options byte, the window's start and
// end, a block length and the block; the rest are 4-byte steps (begin, next,
// undo or a changed byte). Whatever happens, a typed number writes back to
// itself, an accepted --break or --watch text keeps its location as typed
// with a processor, length and access in range (a refused one says why), candidates stay inside the window and the block, a refusal changes
// nothing, and every message fits 95 characters.
#include "debug/cheat_scan.h"
#include "debug/debug_specs.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

void checkNumber(const std::string &text)
{
    int64_t value = 0;
    if (!cx::CheatScan::parseNumber(text, value))
        return;
    int64_t again = 1;
    if (value > 0xFFFFFFFFFFLL || value < -0xFFFFFFFFFFLL ||
        !cx::CheatScan::parseNumber(cx::CheatScan::formatValue(value, 4, false), again) || again != value)
        abort();
}

void checkSpecs(const std::string &text)
{
    cx::BreakSpec at;
    std::string error;
    if (cx::parseBreakSpec(text, at, error)) {
        const size_t n = at.location.size();
        if (!error.empty() || n == 0 || at.target < -1 || at.target > 2 || n > text.size() ||
            text.compare(text.size() - n, n, at.location) != 0 || (at.target < 0 && at.location != text))
            abort();
    } else if (error.empty() || !at.location.empty()) {
        abort();
    }
    cx::WatchSpec watch;
    error.clear();
    if (cx::parseWatchSpec(text, watch, error)) {
        if (!error.empty() || watch.location.empty() || text.rfind(watch.location, 0) != 0 ||
            watch.location.find(':') != std::string::npos || watch.length < 1 || watch.length > 0x1000000 ||
            watch.access < 1 || watch.access > 3)
            abort();
    } else if (error.empty()) {
        abort();
    }
}

void checkEngine(const cx::CheatScan &scan)
{
    if (scan.history().empty()) {
        if (scan.count() != 0)
            abort();
        return;
    }
    const cx::CheatScan::Pass &pass = scan.history().back();
    uint64_t bits = 0;
    for (uint64_t word : pass.bits)
        bits += std::popcount(word);
    if (bits != pass.count || pass.memory.size() != scan.blockSize() || scan.history().size() > 17)
        abort();
    std::vector<uint32_t> offsets;
    scan.results(0, UINT64_MAX, offsets);
    if (offsets.size() != pass.count)
        abort();
    const cx::ScanOptions &o = scan.options();
    for (size_t i = 0; i < offsets.size(); ++i) {
        const uint64_t at = offsets[i];
        if ((i && offsets[i - 1] >= at) || at < o.start || at + o.width > o.end || o.end > scan.blockSize() ||
            (o.aligned && at % o.width))
            abort();
    }
}

void checkRefusal(bool ok, const std::string &error, size_t passesBefore, uint64_t countBefore,
                  const cx::CheatScan &scan)
{
    if (ok)
        return;
    if (error.empty() || error.size() > 95 || scan.history().size() != passesBefore || scan.count() != countBefore)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t at = 0;
    while (at < size && data[at] != '\n')
        ++at;
    const std::string typed(reinterpret_cast<const char *>(data), at);
    checkNumber(typed);
    checkSpecs(typed);
    at = at < size ? at + 1 : size;
    if (size - at < 4)
        return 0;
    cx::ScanOptions options;
    static const uint32_t kWidths[] = {1, 2, 4, 3};
    options.width = kWidths[data[at] & 3];
    options.isSigned = data[at] & 4;
    options.aligned = data[at] & 8;
    options.start = data[at + 1];
    options.end = data[at + 2];
    const size_t length = data[at + 3];
    at += 4;
    std::vector<uint8_t> block(data + at, data + at + std::min(length, size - at));
    at += block.size();

    cx::CheatScan scan;
    for (; size - at >= 4; at += 4) {
        const uint8_t *step = data + at;
        cx::ScanSpec spec;
        spec.mode = (cx::ScanMode)((int)(step[1] % 14) - 1);
        spec.a = (int8_t)step[2] * ((step[3] & 0x80) ? 0x1000000LL : 1);
        spec.b = spec.a + (step[3] & 3) - 1;
        const size_t passes = scan.history().size();
        const uint64_t count = scan.count();
        std::string error;
        bool ok = true;
        switch (step[0] % 5) {
        case 0:
            ok = scan.begin(block.empty() ? nullptr : block.data(), block.size(), options, spec, &error);
            checkRefusal(ok, error, passes, count, scan);
            break;
        case 1:
            ok = scan.next(block.empty() ? nullptr : block.data(), block.size(), spec, &error);
            checkRefusal(ok, error, passes, count, scan);
            break;
        case 2:
            if (!scan.undo() && (scan.history().size() != passes || passes > 1))
                abort();
            break;
        case 3:
            if (!block.empty())
                block[(step[2] | step[3] << 8) % block.size()] += step[1];
            break;
        default:
            // A shorter or longer block than the search's.
            if (step[3] & 1)
                block.push_back(step[2]);
            else if (!block.empty())
                block.pop_back();
            break;
        }
        checkEngine(scan);
        for (uint64_t offset : {(uint64_t)step[2], scan.blockSize(), UINT64_MAX}) {
            scan.isCandidate(offset);
            scan.previous(offset);
            scan.valueIn(block.data(), block.size(), offset);
        }
    }
    return 0;
}
