// Test images with a chosen CRC-32: four bytes of the image are solved for
// so that the whole image hashes to the wanted value (the CRC is affine in
// the data bits, so a 32x32 system over GF(2) fixes them).
#pragma once

#include <zlib.h>

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace crcforge {

inline uint32_t Crc(const std::vector<uint8_t> &data)
{
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data.data(), (uInt)data.size());
}

// Rewrites data[at..at+3] so that Crc(data) == target; false when the
// system has no solution (it always has one for four consecutive bytes).
inline bool ForceCrc(std::vector<uint8_t> &data, size_t at, uint32_t target)
{
    if (at + 4 > data.size())
        return false;
    for (int i = 0; i < 4; i++)
        data[at + i] = 0;
    const uint32_t base = Crc(data);
    uint32_t col[32];  // effect of flipping each of the 32 bits
    for (int b = 0; b < 32; b++) {
        data[at + b / 8] ^= (uint8_t)(1u << (b % 8));
        col[b] = Crc(data) ^ base;
        data[at + b / 8] ^= (uint8_t)(1u << (b % 8));
    }
    // Solve sum(x_b * col[b]) = base ^ target by elimination on the rows.
    uint64_t aug[32];
    const uint32_t rhs = base ^ target;
    for (int r = 0; r < 32; r++) {
        uint64_t row = 0;
        for (int b = 0; b < 32; b++)
            if ((col[b] >> r) & 1)
                row |= 1ull << b;
        aug[r] = row | ((uint64_t)((rhs >> r) & 1) << 32);
    }
    int pivotRow[32];
    int r = 0;
    for (int b = 0; b < 32; b++) {
        int p = -1;
        for (int i = r; i < 32; i++)
            if ((aug[i] >> b) & 1) {
                p = i;
                break;
            }
        if (p < 0)
            return false;
        uint64_t t = aug[p];
        aug[p] = aug[r];
        aug[r] = t;
        for (int i = 0; i < 32; i++)
            if (i != r && ((aug[i] >> b) & 1))
                aug[i] ^= aug[r];
        pivotRow[b] = r++;
    }
    for (int b = 0; b < 32; b++)
        if ((aug[pivotRow[b]] >> 32) & 1)
            data[at + b / 8] ^= (uint8_t)(1u << (b % 8));
    return Crc(data) == target;
}

}  // namespace crcforge
