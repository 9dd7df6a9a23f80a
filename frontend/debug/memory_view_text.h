// What the memory tools read from typed text and how they print memory:
// hex numbers, addresses, byte strings and cells, big-endian cell values and
// dump lines. Each parser has its own rules on purpose (an address takes a
// "$" or "0x" prefix, a cell does not) and never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx::memview {

// One to eight hex digits after trimming blanks and one leading "$" or
// "0x"/"0X"; on false `out` is untouched.
bool parseHex(const std::string &text, uint32_t &out);
// parseHex limited to the 24-bit bus ($FFFFFF at most).
bool parseAddress(const std::string &text, uint32_t &out);
// A hex byte string ("DE AD", "$DE,$AD", "0xDEAD", "dead", "0xDE0xAD"): an
// even, non-zero count of digits; on false `out` is empty.
bool parseHexBytes(const std::string &text, std::vector<uint8_t> &out);
// A cell of `width` bytes (1 to 4) typed in hex without a prefix: leading
// zeros do not count towards the 2 x width digits; on false `out` is untouched.
bool parseCell(const std::string &text, int width, uint32_t &out);

// The first n bytes read big-endian (0 for n = 0).
uint32_t decodeBE(const uint8_t *bytes, size_t n);
// The value's low n bytes written big-endian.
void encodeBE(uint8_t *out, size_t n, uint32_t value);

// Upper-case hex with 2 x width digits; widths 1 to 3 cut the value first.
std::string hexCell(uint32_t value, int width);
// The byte for $20-$7E, else '.'.
char asciiChar(uint8_t byte);
// "AAAAAA  G G G  |text|": the address, then n bytes in groups of `group`
// bytes (a short tail one byte a group), then optionally the text column.
std::string formatDumpLine(uint32_t address, const uint8_t *bytes, size_t n, int group, bool withText);

}  // namespace cx::memview
