#include "machine/crc32.h"

#include <array>

// Built at compile time, so concurrent callers share a ready table.
static constexpr std::array<uint32_t, 256> crc32_makeTable(void)
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

static constexpr std::array<uint32_t, 256> crcTable = crc32_makeTable();

uint32_t crc32_calcCheckSum(const uint8_t *data, uint32_t length)
{
    if (!data || length == 0)
        return 0;
    uint32_t crc = 0xFFFFFFFFu;
    for (uint32_t i = 0; i < length; i++)
        crc = crcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
