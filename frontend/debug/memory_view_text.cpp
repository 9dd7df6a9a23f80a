/*
 * Parses the hex the user types into addresses, byte strings and cell values, and formats
 * big-endian cell values and dump lines. The parsers trim or skip blanks themselves and report
 * failure by returning false.
 */
#include "debug/memory_view_text.h"

#include "host/text_util.h"

#include <cstdio>

namespace cx::memview {

namespace {

bool memviewBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string memviewTrim(const std::string &text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && memviewBlank(text[begin]))
        ++begin;
    while (end > begin && memviewBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Every character a hex digit: true and their value in `out` (the low 32
// bits), else false with `out` untouched.
bool memviewDigits(const std::string &digits, uint32_t &out)
{
    uint32_t value = 0;
    for (char c : digits) {
        const int nibble = cx::text::hexDigit(c);
        if (nibble < 0)
            return false;
        value = value << 4 | (uint32_t)nibble;
    }
    out = value;
    return true;
}

}  // namespace

bool parseHex(const std::string &text, uint32_t &out)
{
    std::string digits = memviewTrim(text);
    // Only one prefix is stripped: "$0x10" keeps "0x10", whose 'x' then fails.
    if (!digits.empty() && digits[0] == '$')
        digits.erase(0, 1);
    else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.erase(0, 2);
    // More than eight digits would not fit 32 bits, so they are refused rather than cut.
    if (digits.empty() || digits.size() > 8)
        return false;
    return memviewDigits(digits, out);
}

bool parseAddress(const std::string &text, uint32_t &out)
{
    uint32_t value = 0;
    if (!parseHex(text, value) || value > 0xFFFFFFu)
        return false;
    out = value;
    return true;
}

bool parseHexBytes(const std::string &text, std::vector<uint8_t> &out)
{
    out.clear();
    std::vector<uint8_t> nibbles;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks, '$' and ',' are skipped anywhere, so grouping does not matter: "D EAD" gives DE
        // AD.
        if (memviewBlank(c) || c == '$' || c == ',')
            continue;
        // A '0' followed by 'x' or 'X' is dropped wherever it stands, not only at the start of a
        // token.
        if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            ++i;
            continue;
        }
        const int nibble = cx::text::hexDigit(c);
        if (nibble < 0)
            return false;
        nibbles.push_back((uint8_t)nibble);
    }
    // An odd digit count such as "ABC" is refused, as is text with no digits at all.
    if (nibbles.empty() || nibbles.size() % 2)
        return false;
    out.reserve(nibbles.size() / 2);
    for (size_t i = 0; i < nibbles.size(); i += 2)
        out.push_back((uint8_t)(nibbles[i] << 4 | nibbles[i + 1]));
    return true;
}

bool parseCell(const std::string &text, int width, uint32_t &out)
{
    if (width < 1 || width > 4)
        return false;
    const std::string digits = memviewTrim(text);
    if (digits.empty())
        return false;
    size_t first = 0;
    // Leading zeros are skipped, but the last digit is kept. For width 1, "00FF" leaves 2 digits
    // and passes, while "1FF" has 3 and fails.
    while (first + 1 < digits.size() && digits[first] == '0')
        ++first;
    if (digits.size() - first > (size_t)(2 * width))
        return false;
    // The whole trimmed text is parsed, zeros included; a '$' or "0x" is not a hex digit and fails
    // here.
    return memviewDigits(digits, out);
}

uint32_t decodeBE(const uint8_t *bytes, size_t n)
{
    uint32_t value = 0;
    for (size_t i = 0; i < n; ++i)
        value = value << 8 | bytes[i];
    return value;
}

void encodeBE(uint8_t *out, size_t n, uint32_t value)
{
    for (size_t i = 0; i < n; ++i)
        out[i] = (uint8_t)(value >> (8 * (n - 1 - i)));
}

std::string hexCell(uint32_t value, int width)
{
    if (width < 0)
        width = 0;
    // Width 4 needs no mask, and 1u << 32 would be undefined, so only widths 1 to 3 are masked.
    // Example: $1234 at width 1 prints "34".
    if (width >= 1 && width <= 3)
        value &= (1u << (8 * width)) - 1u;
    char text[16];
    // Width 0 gives no padding; widths above 4 pad without cutting the value.
    snprintf(text, sizeof text, "%0*X", 2 * width, (unsigned)value);
    return text;
}

char asciiChar(uint8_t byte)
{
    return byte >= 0x20 && byte <= 0x7E ? (char)byte : '.';
}

std::string formatDumpLine(uint32_t address, const uint8_t *bytes, size_t n, int group, bool withText)
{
    // Wider groups would not fit one cell value.
    if (group < 1)
        group = 1;
    if (group > 4)
        group = 4;
    char head[16];
    // Only the low 24 bits of the address are printed.
    snprintf(head, sizeof head, "%06X ", (unsigned)(address & 0xFFFFFFu));
    std::string line = head;
    size_t at = 0;
    while (at < n) {
        // A tail shorter than a group is printed byte by byte. Example: 11 22 33 44 55 66 at $1000
        // with group 4 gives "001000  11223344 55 66".
        const size_t take = n - at >= (size_t)group ? (size_t)group : 1;
        line += ' ';
        line += hexCell(decodeBE(bytes + at, take), (int)take);
        at += take;
    }
    if (withText) {
        line += "  |";
        for (size_t i = 0; i < n; ++i)
            line += asciiChar(bytes[i]);
        line += '|';
    }
    return line;
}

}  // namespace cx::memview
