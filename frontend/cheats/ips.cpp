// Preparing a patched cartridge: the bounded whole-file reads, the base's
// copier header and checks, the caller's demands on the base, and the
// identity of a patched game, also of one replaced in place (its files on
// disk are written in ips_files).
#include "cheats/ips.h"

#include "cheats/sha256.h"
#include "host/paths.h"

#include "content/file.h"

#include <SDL3/SDL_stdinc.h>

#include <cstdio>

namespace cx {
namespace ips {

namespace {

// The one message for a base that is misnamed, unreadable, empty or too large, so the user is only
// told which files to choose.
const char kBadBase[] = "Choose a readable Jaguar cartridge (.j64, .jag, .rom or .bin)";

// Sets the reason and returns false, so each failed check in prepare ends in a single return.
bool prepareError(std::string &error, const char *text)
{
    error = text;
    return false;
}

}  // namespace

bool readBounded(const std::string &path, uint64_t max, std::vector<uint8_t> &out)
{
    // A zero-byte file fails here even when readFile succeeds, so no caller ever sees an empty
    // image.
    return readFile(path, out, max) && !out.empty();
}

bool prepare(const std::string &basePath, const std::string &patchPath, Cartridge &cart, std::string &error,
             const BaseRequirements &requirements)
{
    std::vector<uint8_t> base;
    if (!cartridgePath(basePath) || !readBounded(basePath, kMaxBaseFile, base))
        return prepareError(error, kBadBase);
    // IPS record offsets count from the first byte after a copier header, so the header is dropped
    // before checking and patching: a file of 2 MiB + 512 bytes is patched as a 2 MiB image.
    const uint32_t header = DetectPrependedHeaderSize(base.data(), (uint32_t)base.size());
    std::vector<uint8_t> headerless(base.begin() + header, base.end());
    if (!JaguarIsHeaderlessCartridge(headerless.data(), (uint32_t)headerless.size()))
        return prepareError(error, "The base is not a supported Jaguar cartridge");

    // The digest and the size check cover the whole file with its header, the same bytes that
    // expectedSize counts.
    std::string baseSha = sha256Hex(base.data(), base.size());
    if ((requirements.expectedSize && *requirements.expectedSize != base.size()) ||
        !matchesHash(requirements.expectedSha256, baseSha))
        return prepareError(error, "The downloaded cartridge does not match the expected patch base");
    if (!requirements.expectedCrc32.empty()) {
        char crc[16];
        // Formatted as eight lower-case hex digits and compared as text, so an upper-case
        // expectedCrc32 never matches.
        snprintf(crc, sizeof crc, "%08x", (unsigned)SDL_crc32(0, base.data(), base.size()));
        if (requirements.expectedCrc32 != crc)
            return prepareError(error, "The downloaded cartridge does not match the expected base CRC32");
    }

    std::vector<uint8_t> patch;
    if (!readBounded(patchPath, kMaxPatch, patch))
        return prepareError(error, "Could not read the IPS file (32 MiB maximum)");
    // The headerless copy is patched where it stands and becomes the result.
    std::vector<uint8_t> patched = std::move(headerless);
    if (!applyInPlace(patched, patch, error))
        return false;
    // Frees the patch's memory before the final check and the hashing, since it is no longer
    // needed.
    std::vector<uint8_t>().swap(patch);
    if (!JaguarIsHeaderlessCartridge(patched.data(), (uint32_t)patched.size()))
        return prepareError(error, "The patched bytes do not form a supported Jaguar cartridge");

    // Nothing of cart is written before this point, so every failure above leaves it untouched.
    cart.basePath = basePath;
    cart.baseSha256 = std::move(baseSha);
    cart.patchedSha256 = sha256Hex(patched.data(), patched.size());
    cart.baseBytes = std::move(base);
    cart.patchedBytes = std::move(patched);
    cart.headerStripped = header != 0;
    return true;
}

bool cartridgePath(const std::string &path)
{
    const std::string ext = pathExt(path);
    return ext == "j64" || ext == "jag" || ext == "rom" || ext == "bin";
}

bool matchesHash(const std::string &expected, const std::string &actual)
{
    if (expected.empty())
        return true;
    if (expected.size() != actual.size())
        return false;
    for (size_t i = 0; i < expected.size(); i++) {
        const char e = expected[i];
        const char a = actual[i];
        // Only expected may be upper case: 'B' matches an actual 'b', but an upper-case character
        // in actual never matches.
        if (e != a && !(e >= 'A' && e <= 'F' && a == e - 'A' + 'a'))
            return false;
    }
    return true;
}

std::string identity(const std::string &hash)
{
    return "IPS-" + hash;
}

std::string replacedIdentity(const std::string &path, std::vector<uint8_t> &bytes)
{
    // Cleared first so that each empty return also leaves no bytes.
    bytes.clear();
    const std::string recovery = recoveryPath(path);
    if (!cartridgePath(path) || !fileExists(recovery))
        return {};
    std::vector<uint8_t> current;
    std::vector<uint8_t> original;
    // The current file is a headerless image, read up to kMaxImage; the original may keep its
    // header, so up to kMaxBaseFile. Equal bytes mean nothing was patched.
    if (!readBounded(path, kMaxImage, current) || !readBounded(recovery, kMaxBaseFile, original) ||
        current == original)
        return {};
    // The hash is taken over the file as it now is, so a replacement that wrote the patched bytes
    // gets identity(patchedSha256).
    const std::string id = identity(sha256Hex(current.data(), current.size()));
    bytes = std::move(current);
    return id;
}

}  // namespace ips
}  // namespace cx
