// The blitter's adder array and comparators on four 16-bit lanes held in one
// 64-bit value (lane 0 is bits 48-63). All lanes are computed together; a
// per-lane flag (carry, sign, compare result) is bit 0 of its lane. Every
// operation stays within unsigned 64-bit arithmetic: no signed overflow, no
// shift by the operand width.
#pragma once

#include <stdint.h>

static const uint64_t BL_LSB = 0x0001000100010001ull;   // bit 0 of every lane
static const uint64_t BL_MSB = 0x8000800080008000ull;   // bit 15 of every lane
static const uint64_t BL_LOW8 = 0x00FF00FF00FF00FFull;  // low byte of every lane
static const uint64_t BL_NIB = 0x000F000F000F000Full;   // low nibble of every lane

// A 16-bit value in every lane.
static inline uint64_t BlBroadcast(uint32_t v) { return (uint64_t)(v & 0xFFFF) * BL_LSB; }

// Lane flags (bit 0 of each lane) spread to whole lanes or low bytes.
static inline uint64_t BlFlagsToLanes(uint64_t f) { return (f & BL_LSB) * 0xFFFF; }
static inline uint64_t BlFlagsToLow8(uint64_t f) { return (f & BL_LSB) * 0xFF; }

// a + b + cin per lane, wrapping at 16 bits; the carries out of bit 15 are
// returned in *cout.
static inline uint64_t BlAdd16(uint64_t a, uint64_t b, uint64_t cin, uint64_t *cout)
{
    uint64_t s = (a & ~BL_MSB) + (b & ~BL_MSB) + (cin & BL_LSB);  // lanes at most $FFFF
    *cout = (((a & b) | ((a | b) & s)) & BL_MSB) >> 15;
    return (s & ~BL_MSB) | ((a ^ b ^ s) & BL_MSB);
}

// The low byte of every lane: a + b + cin, saturated where the carry out of
// bit 7 differs from the lane's sign flag: $FF with a carry, $00 without.
// The high bytes of the result are zero.
static inline uint64_t BlAddLow8Sat(uint64_t a, uint64_t b, uint64_t cin, uint64_t sign)
{
    uint64_t s = (a & BL_LOW8) + (b & BL_LOW8) + (cin & BL_LSB);  // lanes at most $1FF
    uint64_t carry = (s >> 8) & BL_LSB;
    uint64_t sat = BlFlagsToLow8(carry ^ sign);
    return (s & BL_LOW8 & ~sat) | (BlFlagsToLow8(carry) & sat);
}

// The high byte of every lane as two separate nibble adds without carries
// between them or into the next lane. The low bytes of the result are zero.
static inline uint64_t BlAddHighNibbles(uint64_t a, uint64_t b)
{
    uint64_t mid = (((a >> 8) & BL_NIB) + ((b >> 8) & BL_NIB)) & BL_NIB;
    uint64_t top = (((a >> 12) & BL_NIB) + ((b >> 12) & BL_NIB)) & BL_NIB;
    return (mid << 8) | (top << 12);
}

// a + b + cin per lane, saturated where the carry out of bit 15 differs from
// the lane's sign flag: $FFFF with a carry, $0000 without.
static inline uint64_t BlAdd16Sat(uint64_t a, uint64_t b, uint64_t cin, uint64_t sign)
{
    uint64_t carry;
    uint64_t s = BlAdd16(a, b, cin, &carry);
    uint64_t sat = BlFlagsToLanes(carry ^ sign);
    return (s & ~sat) | (BlFlagsToLanes(carry) & sat);
}

// Unsigned lane compares, as lane flags.
static inline uint64_t BlLess16(uint64_t a, uint64_t b)
{
    uint64_t d = (a | BL_MSB) - (b & ~BL_MSB);  // no borrow crosses a lane
    uint64_t diff = d ^ ((a ^ ~b) & BL_MSB);    // a - b per lane
    return (((~a & b) | ((~a | b) & diff)) & BL_MSB) >> 15;
}

static inline uint64_t BlEqual16(uint64_t a, uint64_t b)
{
    uint64_t t = a ^ b;
    uint64_t nz = (((t & ~BL_MSB) + ~BL_MSB) | t) & BL_MSB;
    return (~nz & BL_MSB) >> 15;
}

// Bytes of a and b that are equal: $FF in each equal byte.
static inline uint64_t BlEqualBytes(uint64_t a, uint64_t b)
{
    const uint64_t h = 0x8080808080808080ull;
    uint64_t t = a ^ b;
    uint64_t nz = (((t & ~h) + ~h) | t) & h;
    return ((~nz & h) >> 7) * 0xFF;
}

// Bytes that are zero: $FF in each.
static inline uint64_t BlZeroBytes(uint64_t a) { return BlEqualBytes(a, 0); }

// Fields of 2^s bits (s = 0 to 5) that are all ones in m: all ones in each
// such field, zero elsewhere.
static inline uint64_t BlWholeFields(uint64_t m, uint32_t s)
{
    // The upper half of every field of 2w bits, for w = 1, 2, 4, 8, 16.
    static const uint64_t upper[5] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                                      0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull};
    for (uint32_t i = 0; i < s && i < 5; i++) {
        // A field of 2w bits stays all ones only when both halves are.
        uint32_t w = 1u << i;
        uint64_t keep = m & (m << w) & upper[i];
        m = keep | (keep >> w);
    }
    return m;
}
