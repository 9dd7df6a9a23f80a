// The scaling half of the small-picture decoder, over SDL surfaces.
#include "host/png_small.h"

#include <SDL3/SDL_surface.h>

#include <cstring>

namespace cx {

bool decodeSmallPng(const uint8_t *data, size_t size, uint32_t maxSide, int maxEdge, SmallPng &out)
{
    SmallPng full;
    // Edges outside 1..maxSide are refused before any decoding, and out is left untouched.
    if (!decodePngWithin(data, size, maxSide, full))
        return false;
    int fitW = 0, fitH = 0;
    // For example 400 x 200 with maxEdge 100 gives 100 x 50.
    fitPngEdges(full.width, full.height, maxEdge, fitW, fitH);
    if (fitW == full.width && fitH == full.height) {
        // Already packed RGBA of the right size.
        out = std::move(full);
        return true;
    }
    // The surface uses full's bytes in place. ABGR8888 is R, G, B, A byte order on a little-endian
    // machine.
    SDL_Surface *source =
        SDL_CreateSurfaceFrom(full.width, full.height, SDL_PIXELFORMAT_ABGR8888, full.rgba.data(), full.width * 4);
    if (!source)
        return false;
    SDL_Surface *scaled = SDL_ScaleSurface(source, fitW, fitH, SDL_SCALEMODE_LINEAR);
    SDL_DestroySurface(source);
    if (!scaled)
        return false;
    // The row copy below assumes four bytes per pixel in this format, whatever the scale produced.
    SDL_Surface *converted = SDL_ConvertSurface(scaled, SDL_PIXELFORMAT_ABGR8888);
    SDL_DestroySurface(scaled);
    if (!converted)
        return false;
    SmallPng small;
    small.width = converted->w;
    small.height = converted->h;
    const size_t row = (size_t)converted->w * 4;
    small.rgba.resize(row * (size_t)converted->h);
    // Rows are copied one at a time because the surface's pitch may be wider than width x 4.
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(small.rgba.data() + row * (size_t)y,
                    static_cast<const uint8_t *>(converted->pixels) + (size_t)converted->pitch * (size_t)y, row);
    SDL_DestroySurface(converted);
    out = std::move(small);
    return true;
}

}  // namespace cx
