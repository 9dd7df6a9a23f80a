// The IPS format as the patcher applies it: "PATCH", records of a 24-bit
// offset and a 16-bit length (literal data, or for length 0 a 16-bit count
// and one byte to repeat), "EOF" and an optional 24-bit final size. Every
// read is checked against the patch's end first. This file needs nothing
// but the standard library, so the fuzz target compiles it alone.
#include "cheats/ips.h"

#include <cstring>
#include <utility>

namespace cx {
namespace ips {

namespace {

uint32_t ipsBe24(const uint8_t *p)
{
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

uint32_t ipsBe16(const uint8_t *p)
{
    return ((uint32_t)p[0] << 8) | p[1];
}

bool ipsError(std::string &error, const char *text)
{
    error = text;
    return false;
}

}  // namespace

bool applyInPlace(std::vector<uint8_t> &work, const std::vector<uint8_t> &patch, std::string &error)
{
    if (work.empty() || work.size() > kMaxImage)
        return ipsError(error, "Base cartridge size is out of range");
    if (patch.size() < kMinPatch || patch.size() > kMaxPatch || memcmp(patch.data(), "PATCH", 5) != 0)
        return ipsError(error, "Invalid IPS header or patch size");

    const uint8_t *p = patch.data();
    const size_t end = patch.size();
    size_t pos = 5;
    for (;;) {
        if (end - pos < 3)
            return ipsError(error, "Missing IPS EOF");
        if (memcmp(p + pos, "EOF", 3) == 0) {
            pos += 3;
            break;
        }
        const uint32_t offset = ipsBe24(p + pos);
        pos += 3;
        if (end - pos < 2)
            return ipsError(error, "Truncated IPS record length");
        uint32_t length = ipsBe16(p + pos);
        pos += 2;
        const uint8_t *data = nullptr;
        uint8_t fill = 0;
        if (length != 0) {
            if (end - pos < length)
                return ipsError(error, "Truncated IPS record data");
            data = p + pos;
            pos += length;
        } else {
            if (end - pos < 3)
                return ipsError(error, "Truncated IPS RLE record");
            length = ipsBe16(p + pos);
            fill = p[pos + 2];
            pos += 3;
            if (length == 0)
                return ipsError(error, "Empty IPS RLE record");
        }
        if ((uint64_t)offset + length > kMaxImage)
            return ipsError(error, "IPS record exceeds the 16 MiB cartridge limit");
        if (offset + length > work.size())
            work.resize(offset + length, 0);
        if (data)
            memcpy(work.data() + offset, data, length);
        else
            memset(work.data() + offset, fill, length);
    }

    const size_t rest = end - pos;
    if (rest == 3) {
        const uint32_t size = ipsBe24(p + pos);
        if (size == 0)
            return ipsError(error, "Invalid IPS final size");
        work.resize(size, 0);
    } else if (rest != 0) {
        return ipsError(error, "Unexpected data after IPS EOF");
    }
    return true;
}

bool apply(const std::vector<uint8_t> &base, const std::vector<uint8_t> &patch, std::vector<uint8_t> &out,
           std::string &error)
{
    std::vector<uint8_t> work = base;
    if (!applyInPlace(work, patch, error))
        return false;
    out = std::move(work);
    return true;
}

}  // namespace ips
}  // namespace cx
