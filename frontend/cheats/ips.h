// IPS patches for cartridges: the patch format applied to an image in
// memory, the preparation of a patched cartridge from a base file and a
// patch file, and the identity a patched game is known by.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cx {
namespace ips {

// The limits of the patcher, in bytes.
inline constexpr uint32_t kCopierHeader = 512;
inline constexpr uint32_t kMaxImage = 16u << 20;  // a cartridge image, and the highest byte a record writes
inline constexpr uint32_t kMaxBaseFile = kMaxImage + kCopierHeader;
inline constexpr uint32_t kMinPatch = 8;  // "PATCH" + "EOF"
inline constexpr uint32_t kMaxPatch = 32u << 20;

// A patched cartridge image prepared for booting. Empty patchedBytes means
// nothing is prepared; once prepare filled it, every field is set.
struct Cartridge {
    std::string basePath;  // the base file as the caller named it
    std::string baseSha256;  // of baseBytes: 64 lower-case hex digits
    std::string patchedSha256;  // of patchedBytes: 64 lower-case hex digits
    std::vector<uint8_t> baseBytes;  // the whole base file, copier header included
    std::vector<uint8_t> patchedBytes;  // the patched image, never with a copier header
    bool headerStripped = false;  // a 512-byte copier header was left out before patching
};

// What a caller demands of the base file before patching; empty: nothing.
struct BaseRequirements {
    std::optional<uint64_t> expectedSize;  // the whole file, header included
    std::string expectedSha256;  // hex digits; A to F may be upper case
    std::string expectedCrc32;  // exactly eight lower-case hex digits
};

// Applies an IPS patch to an image of 1 byte to 16 MiB. True: out is the
// result and error untouched. False: out untouched and error the reason.
bool apply(const std::vector<uint8_t> &base, const std::vector<uint8_t> &patch, std::vector<uint8_t> &out,
           std::string &error);
// apply on an image that may be changed, even when it fails: for a caller
// that throws the image away then, and so needs no copy of it.
bool applyInPlace(std::vector<uint8_t> &image, const std::vector<uint8_t> &patch, std::string &error);
// Reads a whole regular file (a link to one counts) of 1 to max bytes, as
// readFile does: a FIFO or a folder is refused without ever blocking on it,
// and a file that grows past max while it is read is refused too. On false
// the output's contents are unspecified.
bool readBounded(const std::string &path, uint64_t max, std::vector<uint8_t> &out);
// Reads the base and the patch, checks both and fills cart. False: cart
// untouched and error the reason; true leaves error alone.
bool prepare(const std::string &basePath, const std::string &patchPath, Cartridge &cart, std::string &error,
             const BaseRequirements &requirements = BaseRequirements());

// True when the path's extension (any letter case) is j64, jag, rom or bin;
// only the name is looked at.
bool cartridgePath(const std::string &path);
// True when expected is empty, or has the length of actual (a lower-case
// digest) and each of its characters equals actual's or is its upper case.
bool matchesHash(const std::string &expected, const std::string &actual);
// "IPS-" + the hash text.
std::string identity(const std::string &hash);
// For a cartridge patched in place (a recovery copy beside it that differs
// from it): "IPS-" + the SHA-256 of the current file and its bytes; else
// empty text and no bytes.
std::string replacedIdentity(const std::string &cartridgePath, std::vector<uint8_t> &bytes);

// Patched cartridges on disk. Nothing existing is ever overwritten, except
// the base file by replace's final atomic rename; every output is staged in
// a private folder beside its destination, removed on every way out.

// Writes cart's patchedBytes as a new file at path, which must not exist.
// False with the reason in error.
bool saveCopy(const Cartridge &cart, const std::string &path, std::string &error);
// A writable regular file (not a link) that opens for reading and writing,
// with nothing at its recovery path.
bool canReplace(const std::string &path);
// Saves the base file's bytes at its recovery path, then puts the patched
// bytes in its place with its permissions. False with the reason in error;
// the base file is then unchanged and no recovery copy is left by this call.
bool replace(const Cartridge &cart, std::string &error);
// path + ".ips-original".
std::string recoveryPath(const std::string &path);

// Publishing by hard link on (the default) or off, for tests of the copy
// that stands in where the file system has no hard links.
void setHardLinksForTest(bool on);
// Called by replace after the recovery copy is published and before the
// base file is checked a last time and replaced; empty: nothing.
void setBeforeFinalMoveForTest(std::function<void()> hook);

}  // namespace ips
}  // namespace cx
