// Cover images as the art table keeps them: PNG bytes decoded and scaled
// down so that the longer side has at most 256 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx::lib {

// The largest cover file read from disk, and the largest download.
constexpr uint64_t kCoverFileMaxBytes = 33554432;
constexpr uint64_t kCoverDownloadMaxBytes = 8388608;
// The longer side of every decoded cover is at most this.
constexpr int kCoverMaxSide = 256;

// True for more than 64 bytes that start with the PNG signature.
bool hasPngSignature(const std::vector<uint8_t> &bytes);
// Decodes PNG bytes of at most 8192 x 8192 into tight RGBA rows (R, G, B,
// A; top row first), halved linearly while both sides stay above twice the
// target and then scaled once, linearly, to the target. False, with the
// outputs untouched, for anything that is not such a PNG.
bool decodePng(const std::vector<uint8_t> &bytes, int &width, int &height, std::vector<uint8_t> &rgba);
// Reads a regular file of at most kCoverFileMaxBytes whole; false otherwise.
bool readCoverFile(const std::string &path, std::vector<uint8_t> &bytes);

}  // namespace cx::lib
