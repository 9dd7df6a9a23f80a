// Names of cartridge boot ROM images by their CRC-32.
#pragma once

#include <stdint.h>

// Returned for every image not in the table; compare the pointer to detect it.
extern const char *const BIOSDB_UNKNOWN_NAME;

const char *BIOSDBLookupCRC(uint32_t crc);
// CRC-32 of the image (stored in *crc when given) and its name.
const char *BIOSDBIdentify(const uint8_t *data, uint32_t length, uint32_t *crc);
