// Title database: per-title option presets, known-bad values and byte hooks,
// keyed by the content's CRC-32.
#pragma once

#include <stdint.h>

// Selects the row of the content's CRC (taken after a prepended header); no
// data forgets the content.
void TitleDBSetContent(const uint8_t *data, uint32_t size);
// Selects the disc row of a boot-stub CRC (0: none); the content CRC stays.
void TitleDBSetDisc(uint32_t crc);
// CRC-32 of the loaded content, 0 when none.
uint32_t TitleDBContentCRC(void);
// Title of the selected row, or NULL when the content has none.
const char *TitleDBTitleName(void);
