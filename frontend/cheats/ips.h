// IPS patches for cartridges. The patcher is not in this build yet: no path
// counts as a patchable cartridge and nothing was ever patched in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace ips {

// A prepared patch job.
struct Cartridge {
    std::string resultSha256; // hexadecimal
    std::vector<uint8_t> patched;
};

// True when the path has a cartridge extension the patcher accepts.
bool cartridgePath(const std::string &path);
// "IPS-" + the hash text.
std::string identity(const std::string &hash);
// For a cartridge patched in place: "IPS-" + the SHA-256 of the current file
// and its bytes; else empty text and no bytes.
std::string replacedIdentity(const std::string &cartridgePath, std::vector<uint8_t> &bytes);

}  // namespace ips
}  // namespace cx
