/*
 * Names boot ROM images by their CRC-32 through a linear scan of a small fixed table.
 * BIOSDBIdentify computes the checksum first, and an unmatched checksum yields the shared
 * BIOSDB_UNKNOWN_NAME pointer.
 */
#include "content/biosdb.h"

#include "machine/crc32.h"

const char *const BIOSDB_UNKNOWN_NAME = "custom/unrecognized image";

static const struct
{
    uint32_t crc;
    const char *name;
} biosDB[] = {
    {0xFB731AAAu, "Series K boot ROM"},
    {0xAE25BDF5u, "Model M boot ROM"},
    {0xE60277BBu, "Stubulator '93 dev boot ROM"},
    {0x8D15DBC6u, "Stubulator '94 dev boot ROM"},
};

const char *BIOSDBLookupCRC(uint32_t crc)
{
    for (const auto &row : biosDB)
        if (row.crc == crc)
            return row.name;
    return BIOSDB_UNKNOWN_NAME;
}

const char *BIOSDBIdentify(const uint8_t *data, uint32_t length, uint32_t *crc)
{
    uint32_t c = crc32_calcCheckSum(data, length);
    if (crc)
        *crc = c;
    return BIOSDBLookupCRC(c);
}
