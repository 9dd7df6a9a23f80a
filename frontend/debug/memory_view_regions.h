// Where an address lies among the core's memory regions, how a region fills
// the memory grid and where a typed go-to leads.
#pragma once

#include "debug/cxdebug.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx::memview {

// The first region with base <= address < base + size, or -1.
int regionIndexAt(const std::vector<cx_debug_region> &regions, uint32_t address);
// How many of the `length` bytes from `address` lie in the region.
uint32_t clampToRegion(const cx_debug_region &region, uint32_t address, uint32_t length);
// Grid rows of `bytesPerRow` bytes covering the region; 0 for 0 bytes a row.
uint32_t rowCount(const cx_debug_region &region, uint32_t bytesPerRow);
// Bytes per grid row for cells of `width` bytes, `available` pixels across
// and cells `cellWidth` pixels wide: 1, 2, 4, 8 or 16 cells' worth, at least
// one cell.
uint32_t bytesPerRowFor(uint32_t width, float available, float cellWidth);
// "blocked (never written)", "read-only", "registers", "RAM" or "".
std::string regionKindText(const cx_debug_region &region);
// The address and region a typed go-to target names; false with a message
// for the user.
bool resolveGoto(const std::vector<cx_debug_region> &regions, const std::string &text, uint32_t &address,
                 int &regionIndex, std::string &message);

// "$%06X is not mapped to anything".
std::string notMappedText(uint32_t address);

}  // namespace cx::memview
