// The machine's pseudo-random generator (xorshift 13/17/5), written out on its
// own so the tests can check the core's sequence against it.
#pragma once

#include <stdint.h>

inline uint32_t RefXorshift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
