/*
 * Locates addresses in the core's region list, sizes the memory grid for a region, and turns typed
 * go-to text into an address and a region index. Region ends are computed in 64 bits, so a region
 * that reaches the top of the 32-bit range does not wrap.
 */
#include "debug/memory_view_regions.h"

#include "debug/memory_view_text.h"

#include <cmath>
#include <cstdio>

namespace cx::memview {

int regionIndexAt(const std::vector<cx_debug_region> &regions, uint32_t address)
{
    for (size_t i = 0; i < regions.size(); ++i) {
        const cx_debug_region &r = regions[i];
        if (address >= r.base && (uint64_t)address < (uint64_t)r.base + r.size)
            return (int)i;
    }
    return -1;
}

uint32_t clampToRegion(const cx_debug_region &region, uint32_t address, uint32_t length)
{
    const uint64_t end = (uint64_t)region.base + region.size;
    // Gives 0 when the address lies outside the region; otherwise the lesser of length and the
    // bytes left up to the region's end.
    if (address < region.base || address >= end)
        return 0;
    const uint64_t room = end - address;
    return length < room ? length : (uint32_t)room;
}

uint32_t rowCount(const cx_debug_region &region, uint32_t bytesPerRow)
{
    if (bytesPerRow == 0)
        return 0;
    // Rounds up: a $101-byte region at 16 bytes a row needs 17 rows.
    return (uint32_t)(((uint64_t)region.size + bytesPerRow - 1) / bytesPerRow);
}

uint32_t bytesPerRowFor(uint32_t width, float available, float cellWidth)
{
    if (width == 0)
        width = 1;
    // A row holds at most 16 bytes, counted in whole cells; cells wider than 16 bytes allow one
    // cell.
    const uint32_t most = width > 16 ? 1 : 16 / width;
    // A non-positive or NaN cell width, or room for no more than one cell, gives a single cell.
    if (!(cellWidth > 0.0f) || !(available > cellWidth))
        return width;
    const double fit = std::floor((double)available / cellWidth);
    const uint32_t room = fit < 1.0 ? 1 : fit > 16.0 ? 16 : (uint32_t)fit;
    uint32_t cells = 1;
    // Takes the largest power of two within both limits. Example: width 2, 500 pixels and 60-pixel
    // cells give fit 8 and most 8, so 8 cells or 16 bytes.
    while (cells * 2 <= room && cells * 2 <= most)
        cells *= 2;
    return width * cells;
}

std::string regionKindText(const cx_debug_region &region)
{
    if (region.flags & CX_DEBUG_REGION_NEVER_WRITABLE)
        return "blocked (never written)";
    if (region.flags & CX_DEBUG_REGION_ROM)
        return "read-only";
    if (region.flags & CX_DEBUG_REGION_REGISTERS)
        return "registers";
    if (region.flags & CX_DEBUG_REGION_RAM)
        return "RAM";
    return {};
}

std::string notMappedText(uint32_t address)
{
    char text[48];
    snprintf(text, sizeof text, "$%06X is not mapped to anything", (unsigned)address);
    return text;
}

bool resolveGoto(const std::vector<cx_debug_region> &regions, const std::string &text, uint32_t &address,
                 int &regionIndex, std::string &message)
{
    uint32_t value = 0;
    // Checks run in order: hex syntax, then the 24-bit limit, then mapping. Address and
    // regionIndex change only on success.
    if (!parseHex(text, value)) {
        message = "type a hex address, e.g. 1F0000 or $F00400";
        return false;
    }
    if (value > 0xFFFFFFu) {
        message = "the Jaguar bus is 24 bit: use an address up to $FFFFFF";
        return false;
    }
    const int index = regionIndexAt(regions, value);
    if (index < 0) {
        message = notMappedText(value);
        return false;
    }
    address = value;
    regionIndex = index;
    message.clear();
    return true;
}

}  // namespace cx::memview
