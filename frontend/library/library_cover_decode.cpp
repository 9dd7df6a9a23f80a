// Cover files as the art table reads them: a bounded whole-file read and the
// PNG decode with its scaling down to the cover size. Apart from the art
// pipeline so that they can be exercised alone.
#include "library/library_art.h"

#include "host/paths.h"
#include "host/png_read.h"
#include "host/png_small.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_surface.h>

#include <algorithm>
#include <cstring>

namespace cx {

namespace {

// One linear rescale; the source is freed, null on failure.
SDL_Surface *artScale(SDL_Surface *surface, int width, int height)
{
    SDL_Surface *scaled = SDL_ScaleSurface(surface, width, height, SDL_SCALEMODE_LINEAR);
    SDL_DestroySurface(surface);
    return scaled;
}

}  // namespace

namespace lib {

bool hasPngSignature(const std::vector<uint8_t> &bytes)
{
    return bytes.size() > 64 && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool readCoverFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE || info.size > kCoverFileMaxBytes)
        return false;
    std::vector<uint8_t> read;
    // The file may have grown since it was looked at.
    if (!readFile(path, read) || read.size() > kCoverFileMaxBytes)
        return false;
    bytes = std::move(read);
    return true;
}

bool decodePng(const std::vector<uint8_t> &bytes, int &width, int &height, std::vector<uint8_t> &rgba)
{
    // Only PNG: the reader underneath would take other formats as well.
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
        return false;
    std::vector<uint8_t> full;
    int w = 0, h = 0;
    if (!readPngRgbaMemory(bytes.data(), bytes.size(), full, w, h) || w < 1 || h < 1 || w > kPngReadMaxSide ||
        h > kPngReadMaxSide)
        return false;

    int targetW = w, targetH = h, limitW = 2 * w, limitH = 2 * h;
    const int longest = std::max(w, h);
    if (longest > kCoverMaxSide) {
        const int tw = (int)((int64_t)w * kCoverMaxSide / longest);
        const int th = (int)((int64_t)h * kCoverMaxSide / longest);
        targetW = std::max(tw, 1);
        targetH = std::max(th, 1);
        limitW = tw >= 2 ? 2 * tw : 2;
        limitH = th >= 2 ? 2 * th : 2;
    }
    if (targetW == w && targetH == h) {
        width = w;
        height = h;
        rgba = std::move(full);
        return true;
    }

    SDL_Surface *surface = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_RGBA32, full.data(), w * 4);
    if (!surface)
        return false;
    // The first scale makes a surface of its own, so full is not freed early.
    while (surface && surface->w > limitW && surface->h > limitH)
        surface = artScale(surface, surface->w / 2, surface->h / 2);
    if (surface && (surface->w != targetW || surface->h != targetH))
        surface = artScale(surface, targetW, targetH);
    if (!surface)
        return false;
    SDL_Surface *converted = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(surface);
    if (!converted)
        return false;
    const size_t row = (size_t)converted->w * 4;
    std::vector<uint8_t> out(row * (size_t)converted->h);
    for (int y = 0; y < converted->h; ++y)
        std::memcpy(out.data() + row * (size_t)y, (const uint8_t *)converted->pixels + (size_t)converted->pitch * y,
                    row);
    width = converted->w;
    height = converted->h;
    SDL_DestroySurface(converted);
    rgba = std::move(out);
    return true;
}

}  // namespace lib

}  // namespace cx
