// The 32-bit FNV-1a hash, for fingerprints that only need to be stable and
// cheap (frame hashes, save RAM change checks, generated cover colours).
#pragma once

#include <cstddef>
#include <cstdint>

namespace cx {

constexpr uint32_t kFnv1aOffset = 0x811C9DC5u;
constexpr uint32_t kFnv1aPrime = 16777619u;

// Continues a hash over the bytes; a hash starts at kFnv1aOffset.
inline uint32_t fnv1a32(const void *data, size_t size, uint32_t hash = kFnv1aOffset)
{
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnv1aPrime;
    }
    return hash;
}

}  // namespace cx
