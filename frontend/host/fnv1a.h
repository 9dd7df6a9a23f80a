// 32-bit FNV-1a: a quick, stable hash for change checks and short keys (not
// for anything an attacker may choose to collide).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cx {

inline uint32_t fnv1a(const void *data, size_t size)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace cx
