// Downloaded PNG pictures made into small RGBA images (content-server covers,
// achievement pictures), on worker threads. The header is checked before any
// decoding: the first chunk must be IHDR and each edge must lie within the
// caller's limit, so a picture claiming huge dimensions costs no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cx {

// The eight bytes every PNG file begins with.
extern const uint8_t kPngSignature[8];

// A decoded picture: width x height pixels of bytes R, G, B, A, rows packed
// top to bottom. 0 x 0 and no bytes when there is no picture.
struct SmallPng {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// The edges stated by a PNG's header: true when there are at least 24 bytes,
// the PNG signature and then a 13-byte chunk named IHDR.
bool pngHeaderEdges(const uint8_t *data, size_t size, uint32_t &width, uint32_t &height);

// The header check, each edge within 1..maxSide, then the full decode to
// packed RGBA. Needs no SDL.
bool decodePngWithin(const uint8_t *data, size_t size, uint32_t maxSide, SmallPng &out);

// The size of a width x height picture shrunk, proportions kept, to fit a
// maxEdge x maxEdge square; a picture that fits keeps its size. Each edge
// stays at least 1.
void fitPngEdges(int width, int height, int maxEdge, int &fitWidth, int &fitHeight);

// decodePngWithin, then a linear scale to fitPngEdges. False, with out left
// as it was, when any step fails.
bool decodeSmallPng(const uint8_t *data, size_t size, uint32_t maxSide, int maxEdge, SmallPng &out);

}  // namespace cx
