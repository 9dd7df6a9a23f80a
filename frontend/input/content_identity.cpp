// Content ids (remap.h): a disc is known by its file name, so moving it keeps
// its settings and renaming it does not; a cartridge or program by the CRC-32
// of its contents, so it keeps them under any name, with or without the
// 512-byte header some dumps carry.
#include "input/remap.h"

#include "host/paths.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>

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

// The file's bytes when it is a regular file of 1 byte to the limit. The
// kind and size are asked first, so a huge image is never loaded only to be
// refused and a FIFO or device file (whose open could block) is never
// opened. A file whose length changes while it is read counts as unreadable.
bool identityReadBounded(const std::string &path, std::vector<uint8_t> &out)
{
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE)
        return false;
    if (info.size == 0 || info.size > kIdentityMaxFile)
        return false;
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return false;
    const size_t expected = (size_t)info.size;
    // One byte more than expected, to notice a file that grew.
    std::vector<uint8_t> bytes(expected + 1);
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t n = SDL_ReadIO(io, bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    const bool failed = SDL_GetIOStatus(io) == SDL_IO_STATUS_ERROR;
    SDL_CloseIO(io);
    if (failed || got != expected)
        return false;
    bytes.resize(got);
    out.swap(bytes);
    return true;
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
