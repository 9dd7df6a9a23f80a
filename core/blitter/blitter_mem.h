// Memory cycles of the accurate blitter engine. Main RAM is read and written
// directly (reporting to the blit memo), everything else through the bus with
// the blitter's requester id. Phrases are big-endian 64-bit values.
#pragma once

#include "blitter/blitter.h"
#include "common/byteorder.h"
#include "machine/jaguar.h"

static const uint32_t BM_RAM_END = 0x1FFFFF;

static inline uint64_t bm_be64(const uint8_t *p) { return ((uint64_t)GetBE32(p) << 32) | GetBE32(p + 4); }

// A long at a main-RAM address; bytes past the end of RAM wrap to its start.
static inline uint32_t bm_ram_long(uint32_t a)
{
    if (blitMemoRecording)
        BlitMemoNoteRead(a, 4);
    if (a <= BM_RAM_END - 3)
        return GetBE32(jaguarMainRAM + a);
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; i++)
        v = (v << 8) | jaguarMainRAM[(a + i) & BM_RAM_END];
    return v;
}

// The 8 bytes at a 24-bit address, most significant first.
static inline uint64_t bm_read8(uint32_t a)
{
    if (a <= BM_RAM_END - 7) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 8);
        return bm_be64(jaguarMainRAM + a);
    }
    if (a <= BM_RAM_END) {
        uint64_t hi = bm_ram_long(a);
        uint32_t b = a + 4;
        return (hi << 32) | (b <= BM_RAM_END ? bm_ram_long(b) : JaguarReadLong(b, WHO_BLITTER));
    }
    uint64_t hi = JaguarReadLong(a, WHO_BLITTER);
    return (hi << 32) | JaguarReadLong((a + 4) & 0xFFFFFF, WHO_BLITTER);
}

// The pixel at the start of the 8 bytes at a (its bits from bit `bit` of the
// first byte): an 8-byte read of which only the pixel's bytes matter.
static inline uint64_t bm_read_pixel(uint32_t a, uint32_t s, uint32_t bit)
{
    if (a <= BM_RAM_END - 7 && s >= 3) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 8);
        const uint8_t *m = jaguarMainRAM + a;
        return s == 5 ? GetBE32(m) : s == 4 ? GetBE16(m) : m[0];
    }
    uint64_t v = bm_read8(a);
    return (v >> (64 - bit - (1u << s))) & (s >= 5 ? 0xFFFFFFFFull : (1ull << (1u << s)) - 1);
}

// A phrase write at a phrase address.
static inline void bm_write8(uint32_t a, uint64_t v)
{
    uint32_t hi = (uint32_t)(v >> 32), lo = (uint32_t)v;
    if (a <= BM_RAM_END - 7) {
        if (blitMemoMode) {
            BlitMemoWriteHook(a, 4, hi);
            BlitMemoWriteHook(a + 4, 4, lo);
        }
        SetBE32(jaguarMainRAM + a, hi);
        SetBE32(jaguarMainRAM + a + 4, lo);
        return;
    }
    JaguarWriteLong(a, hi, WHO_BLITTER);
    JaguarWriteLong(a + 4, lo, WHO_BLITTER);
}

static inline uint8_t bm_read_byte(uint32_t a)
{
    if (a <= BM_RAM_END) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 1);
        return jaguarMainRAM[a];
    }
    return JaguarReadByte(a, WHO_BLITTER);
}

// A write of 1, 2 or 4 bytes.
static inline void bm_write_small(uint32_t a, uint32_t v, uint32_t size)
{
    if (a + size - 1 <= BM_RAM_END) {
        if (blitMemoMode)
            BlitMemoWriteHook(a, size, v);
        if (size == 4)
            SetBE32(jaguarMainRAM + a, v);
        else if (size == 2)
            SetBE16(jaguarMainRAM + a, v);
        else
            jaguarMainRAM[a] = (uint8_t)v;
        return;
    }
    if (size == 4)
        JaguarWriteLong(a, v, WHO_BLITTER);
    else if (size == 2)
        JaguarWriteWord(a, (uint16_t)v, WHO_BLITTER);
    else
        JaguarWriteByte(a, (uint8_t)v, WHO_BLITTER);
}

// A 16-bit read at an even address.
static inline uint16_t bm_read16(uint32_t a)
{
    if (a <= BM_RAM_END - 1) {
        if (blitMemoRecording)
            BlitMemoNoteRead(a, 2);
        return GetBE16(jaguarMainRAM + a);
    }
    return JaguarReadWord(a, WHO_BLITTER);
}
