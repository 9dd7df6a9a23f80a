// What the memory tools read from typed text, and the write policy over
// the console's regions. The input's first six bytes are a write (a 24-bit
// address, a 16-bit length, a flags byte: register writes allowed, cell
// width, dump group, text column); the rest is the typed text. Whatever
// happens, a parser that refuses leaves its output untouched or empty, a
// cell prints back to itself, a go-to lands in its region, and an allowed
// write is planned as ascending, separate pieces inside writable regions.
#include "debug/memory_view_policy.h"
#include "debug/memory_view_regions.h"
#include "debug/memory_view_text.h"
#include "tests/frontend/debug/console_regions.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// The console's list, with one region left without a name.
const std::vector<cx_debug_region> kFuzzRegions = [] {
    std::vector<cx_debug_region> regions = memview_test::consoleRegions();
    regions.back().name = nullptr;
    return regions;
}();

void checkNumbers(const std::string &text)
{
    const uint32_t untouched = 0x5A5A5A5Au;
    uint32_t value = untouched, address = untouched;
    const bool hex = cx::memview::parseHex(text, value);
    const bool inBus = cx::memview::parseAddress(text, address);
    if ((!hex && value != untouched) || (!inBus && address != untouched) || inBus != (hex && value <= 0xFFFFFF) ||
        (inBus && address != value))
        abort();
    for (int width = 0; width <= 5; ++width) {
        uint32_t cell = untouched;
        if (!cx::memview::parseCell(text, width, cell)) {
            if (cell != untouched)
                abort();
            continue;
        }
        uint32_t again = untouched;
        if (width < 1 || width > 4 || (width < 4 && cell >> (8 * width)) ||
            !cx::memview::parseCell(cx::memview::hexCell(cell, width), width, again) || again != cell)
            abort();
    }
    uint32_t target = untouched;
    int region = -2;
    std::string message;
    const bool found = cx::memview::resolveGoto(kFuzzRegions, text, target, region, message);
    if (found != message.empty() || (found && cx::memview::regionIndexAt(kFuzzRegions, target) != region) ||
        (found && !inBus))
        abort();
}

void checkWrite(uint32_t address, uint32_t length, bool registers, const std::vector<uint8_t> &bytes)
{
    const cx::memview::WriteDecision decision = cx::memview::decideWrite(kFuzzRegions, address, length, registers);
    if (decision.allowed != (decision.code == 0) || decision.allowed != decision.message.empty() ||
        (!decision.allowed && (decision.code < -3 || decision.code > -1)))
        abort();
    if (!decision.allowed || bytes.empty())
        return;
    if (cx::memview::blockedRegisterAt(address, length))
        abort();
    const uint32_t n = length < bytes.size() ? length : (uint32_t)bytes.size();
    const std::vector<cx::memview::WriteOp> pieces = cx::memview::planWrite(address, bytes.data(), n);
    uint64_t next = 0;
    for (const cx::memview::WriteOp &piece : pieces) {
        if (piece.bytes.empty() || (piece.address < next) || (next && piece.address == next))
            abort();
        next = (uint64_t)piece.address + piece.bytes.size();
        for (uint64_t at = piece.address; at < next; ++at) {
            const int index = cx::memview::regionIndexAt(kFuzzRegions, (uint32_t)at);
            if (index < 0 || (kFuzzRegions[(size_t)index].flags & (CX_DEBUG_REGION_ROM | CX_DEBUG_REGION_NEVER_WRITABLE)))
                abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    const uint32_t address = (uint32_t)data[0] << 16 | (uint32_t)data[1] << 8 | data[2];
    const uint32_t length = (uint32_t)data[3] << 8 | data[4];
    const uint8_t flags = data[5];
    const std::string text(reinterpret_cast<const char *>(data + 6), size - 6);

    checkNumbers(text);
    std::vector<uint8_t> bytes = {1, 2, 3};
    if (cx::memview::parseHexBytes(text, bytes)) {
        if (bytes.empty() || bytes.size() > text.size() / 2)
            abort();
    } else if (!bytes.empty()) {
        abort();
    }
    checkWrite(address, length, flags & 1, bytes);
    checkWrite(address, (uint32_t)bytes.size(), flags & 1, bytes);

    const std::string line = cx::memview::formatDumpLine(address, bytes.data(), bytes.size(), (flags >> 1) & 7,
                                                         flags & 0x10);
    if (line.size() < 7 || line[6] != ' ' || ((flags & 0x10) && line.back() != '|'))
        abort();
    cx::memview::bytesPerRowFor(flags >> 5, (float)data[3], (float)data[4] - 8.0f);
    return 0;
}
