// Title database: per-title option presets, known-bad values and byte hooks,
// keyed by the content's CRC-32.
#pragma once

#include <stdint.h>

// Selects the row of the content's CRC; no data forgets the content.
void TitleDBSetContent(const uint8_t *data, uint32_t size);
