// The accurate engine's address generator: window geometry from a pointer's
// flags, the row product and the 24-bit byte address of a pixel.
#pragma once

#include <stdint.h>

// Phrases from one data phrase of a row to the next (pitch codes 0-3).
static inline uint32_t BlitPitchPhrases(uint32_t flags)
{
    static const uint8_t pitch[4] = {1, 2, 4, 3};
    return pitch[flags & 3];
}

// Pixel size code s (2^s bits per pixel). Codes 6 and 7 are not pixel sizes;
// they are taken as 32 bits so that every mask and shift stays in range.
static inline uint32_t BlitPixelSize(uint32_t flags)
{
    uint32_t s = (flags >> 3) & 7;
    return s > 5 ? 5 : s;
}

// Window width in pixels: ((4 + m) << e) >> 2, m = bits 9-10, e = bits 11-14.
static inline uint32_t BlitWidthPixels(uint32_t flags)
{
    uint32_t m = (flags >> 9) & 3, e = (flags >> 11) & 15;
    return ((4 + m) << e) >> 2;
}

// Y times the window width, with only 12 bits of y.
static inline uint32_t BlitRowProduct(uint32_t y, uint32_t flags)
{
    uint64_t yy = y & 0xFFF;
    uint64_t r = yy * ((flags & 0x400) ? 6 : 4) + ((flags & 0x200) ? yy : 0);
    return (uint32_t)((r << ((flags >> 11) & 15)) >> 2);
}

// Bit offset of pixel x of a row in the window.
static inline uint64_t BlitBitOffset(uint32_t x, uint32_t row, uint32_t s)
{
    return ((uint64_t)(x & 0xFFFF) + row) << s;
}

// Byte address of the pixel at bit offset `bits`; a Z access lies the Z
// offset (flag bits 6-7) in phrases further on. The pixel's bits in that byte
// start at bit `bits & 7`, counted from the most significant bit.
static inline uint32_t BlitAddress(uint32_t base, uint32_t flags, uint64_t bits, bool z)
{
    uint64_t phrase = (bits >> 6) * BlitPitchPhrases(flags) + (z ? (flags >> 6) & 3 : 0);
    return (uint32_t)(((phrase + (base >> 3)) << 3) & 0xFFFFF8) | (uint32_t)((bits >> 3) & 7);
}
