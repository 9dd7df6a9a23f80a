// 32-bit FNV-1a: a quick, stable hash for change checks, short keys and
// fingerprints (frame hashes, save RAM change checks, cheat keys, generated
// cover colours); not for anything an attacker may choose to collide.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cx {

// The hash of no bytes.
constexpr uint32_t kFnv1aOffset = 0x811C9DC5u;

inline uint32_t fnv1a(const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint32_t h = kFnv1aOffset;
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace cx
