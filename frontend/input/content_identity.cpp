// Content ids (remap.h): a disc is known by its file name, so moving it keeps
// its settings and renaming it does not; a cartridge or program by the CRC-32
// of its contents, so it keeps them under any name, with or without the
// 512-byte header some dumps carry.
#include "input/remap.h"

#include "host/paths.h"

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <vector>

namespace cx {

namespace {

constexpr size_t kIdentityOneMiB = 1048576;
constexpr size_t kIdentityMaxFile = 64 * kIdentityOneMiB;
constexpr size_t kIdentityHeader = 512;

// The four 0x04 bytes a cartridge image carries at offset 0x400; a header
// in front moves them to 0x600.
bool identityMarkerAt(const uint8_t *data, size_t offset)
{
    return data[offset] == 4 && data[offset + 1] == 4 && data[offset + 2] == 4 && data[offset + 3] == 4;
}

// The core's rule for a prepended header: 512 when one is there, else 0.
size_t identityHeaderSize(const uint8_t *data, size_t n)
{
    if (n < 1540 || n % kIdentityOneMiB == 0 || !identityMarkerAt(data, 1536))
        return 0;
    const size_t m = n - kIdentityHeader;
    if (m % kIdentityOneMiB == 0)
        return kIdentityHeader;
    if (m >= kIdentityOneMiB)
        return 0;
    // A short image with the marker at its own place too has no header.
    return identityMarkerAt(data, 1024) ? 0 : kIdentityHeader;
}

bool identityIsDisc(const std::string &ext)
{
    return ext == "cue" || ext == "cdi" || ext == "chd" || ext == "m3u";
}

bool identityAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower-case letters and digits in runs joined by single "-".
std::string identitySlug(const std::string &name)
{
    std::string slug;
    for (const char ch : name) {
        const unsigned char c = (unsigned char)ch;
        if (identityAlnum(c))
            slug += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    return slug;
}

// The file's bytes when it is a regular file of 1 byte to the limit: the
// shared reader refuses a huge image before reading it and never opens a
// FIFO or device file (whose open could block).
bool identityReadBounded(const std::string &path, std::vector<uint8_t> &out)
{
    return readFile(path, out, kIdentityMaxFile) && !out.empty();
}

}  // namespace

uint32_t crc32Bytes(const uint8_t *data, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    if (!data)
        return (uint32_t)crc;
    while (size > 0) {
        const uInt chunk = size > UINT_MAX ? UINT_MAX : (uInt)size;
        crc = crc32(crc, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return (uint32_t)crc;
}

std::string cartIdentity(const uint8_t *data, size_t size)
{
    if (!data || size == 0)
        return {};
    const size_t skip = identityHeaderSize(data, size);
    char text[16];
    snprintf(text, sizeof text, "crc32-%08x", (unsigned)crc32Bytes(data + skip, size - skip));
    return text;
}

std::string contentIdentity(const std::string &path)
{
    if (identityIsDisc(pathExt(path))) {
        const std::string slug = identitySlug(pathStem(path));
        return slug.empty() ? std::string() : "disc-" + slug;
    }
    std::vector<uint8_t> bytes;
    if (!identityReadBounded(path, bytes))
        return {};
    return cartIdentity(bytes.data(), bytes.size());
}

}  // namespace cx
