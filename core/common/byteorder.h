// Byte-order helpers: emulated memory is big-endian, save-state blocks are
// little-endian, whatever the host.
#pragma once

#include <stdint.h>
#include <string.h>

// Emulated memory is read and written big-endian through these, with the high byte first.
static inline uint16_t GetBE16(const uint8_t *p) { return (uint16_t)((p[0] << 8) | p[1]); }
static inline uint32_t GetBE32(const uint8_t *p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}
static inline void SetBE16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}
static inline void SetBE32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

// Save-state fields use these, with the low byte first on any host.
static inline uint16_t GetLE16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
static inline uint32_t GetLE32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
// The low 32 bits come from the first four bytes.
static inline uint64_t GetLE64(const uint8_t *p) { return GetLE32(p) | ((uint64_t)GetLE32(p + 4) << 32); }
static inline void PutLE16(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
static inline void PutLE32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}
static inline void PutLE64(uint8_t *p, uint64_t v)
{
    PutLE32(p, (uint32_t)v);
    PutLE32(p + 4, (uint32_t)(v >> 32));
}
// The double's exact bit pattern is stored, so GetLEDouble gives back the same value, NaN payloads
// included.
static inline void PutLEDouble(uint8_t *p, double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    PutLE64(p, bits);
}
static inline double GetLEDouble(const uint8_t *p)
{
    uint64_t bits = GetLE64(p);
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}
