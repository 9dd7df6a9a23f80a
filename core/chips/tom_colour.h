// Colour conversion of 16-bit pixels to 32-bit XRGB: CRY, RGB16 and the
// mixed mode, and the CRY component tables behind them.
#pragma once

#include <stdint.h>

// Indexed by a 16-bit pixel in host order; bits 16-23, 8-15, 0-7 are R, G, B,
// the top byte $FF.
extern uint32_t CRY16ToRGB32[0x10000];
extern uint32_t RGB16ToRGB32[0x10000];
extern uint32_t MIX16ToRGB32[0x10000];

// Per colour (cyan nibble * 16 + red nibble): the full-intensity component.
extern const uint8_t redcv[256];
extern const uint8_t greencv[256];
extern const uint8_t bluecv[256];

// Builds the three 64K tables; later calls do nothing.
void TOMFillLookupTables(void);
