// CRC-32 (IEEE 802.3, reflected polynomial $EDB88320) identifying content,
// boot ROMs and title-database rows.
#pragma once

#include <stdint.h>

uint32_t crc32_calcCheckSum(const uint8_t *data, uint32_t length);
