// Cover keys, the cover and thumbnail files under the data folder, the
// thumbnail kinds and the download sources with their addresses, and the
// bounded read and decode of one cover file. Pure functions: the art pipeline
// of the service decides what to read or fetch.
#include "library/library.h"
#include "library/library_art.h"

#include "host/paths.h"
#include "host/png_read.h"
#include "host/png_small.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_surface.h>

#include <stdio.h>

#include <algorithm>
#include <cstring>

namespace cx {
namespace lib {

namespace {

// Thumbnail misses of the main server are trusted for 30 days; the mirror's
// are never written down (it may gain covers at any time).
constexpr int64_t kCoversMainMissLifetime = 2592000;

// Bytes below 0x20 count as control characters. The cast to unsigned char keeps bytes of 0x80 and
// above, such as the parts of UTF-8 names, from reading as negative and being replaced.
bool coversControlByte(char c)
{
    return (unsigned char)c < 0x20;
}

// Writes the prefix, then the value as eight zero-padded uppercase hex digits. For example, "crc-"
// and 0x1A2B give "crc-00001A2B".
std::string coversHex8(const char *prefix, uint32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%s%08X", prefix, (unsigned)value);
    return text;
}

}  // namespace

// The order of this table is the order in which chooseCover tries the kinds. The same strings
// serve as folder names both in the cache path and in the download address.
const char *const kThumbTypes[kThumbTypeCount] = {"Named_Boxarts", "Named_Titles", "Named_Snaps"};
const char kThumbSystemCart[] = "Atari - Jaguar";
const char kThumbSystemCd[] = "Atari - Jaguar CD";

// Uses the DAT name when the file was identified, else the file CRC, else a CRC32 of the path
// text. A CRC of zero counts as unknown and falls through to the path hash.
std::string coverKey(const Entry &entry)
{
    if (!entry.datName.empty())
        return entry.datName;
    if (entry.file.crc != 0)
        return coversHex8("crc-", entry.file.crc);
    const std::string &path = entry.file.path;
    return coversHex8("path-", crc32Update(0, path.data(), path.size()));
}

// Always lists the main server first, with the cartridge system name and the lifetime for recorded
// misses. Only the CD section gains a second source, and only when a mirror is given. The mirror
// source has a miss lifetime of 0.
std::vector<ArtSource> artSources(Section section, const std::string &mainBase, const std::string &mirrorBase)
{
    std::vector<ArtSource> sources;
    sources.push_back(ArtSource{mainBase, kThumbSystemCart, kCoversMainMissLifetime, false});
    if (section == Cd && !mirrorBase.empty()) {
        std::string base = mirrorBase;
        // The back() call is reached only with a non-empty mirror. The slash matters because
        // thumbnailUrl joins the base and the system name without a separator.
        if (base.back() != '/')
            base += '/';
        sources.push_back(ArtSource{base, kThumbSystemCd, 0, true});
    }
    return sources;
}

// Each listed character becomes '_' and the length is kept. Control bytes pass through unchanged.
// thumbnailUrl uses this function, and coverFileName and thumbnailCachePath build on it, so local
// names and remote names agree.
std::string sanitizeThumbName(const std::string &name)
{
    std::string out = name;
    for (char &c : out) {
        switch (c) {
        case '"': case '&': case '*': case '/': case ':': case '<':
        case '>': case '?': case '\\': case '`': case '|':
            c = '_';
            break;
        default:
            break;
        }
    }
    return out;
}

std::string coverFileName(const std::string &name)
{
    std::string out = sanitizeThumbName(name);
    for (char &c : out)
        if (coversControlByte(c))
            c = '_';
    // Windows drops trailing dots and spaces from file names, so a name
    // ending in them would not be found again under the name written.
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    // An empty key, or a name made only of dots and spaces, becomes "_". This way the file name
    // before ".png" is never empty.
    if (out.empty())
        out = "_";
    return out;
}

std::string customCoverPath(const std::string &dataDir, const std::string &key)
{
    return dataDir + "covers/custom/" + coverFileName(key) + ".png";
}

std::string localCoverPath(const std::string &dataDir, const std::string &name)
{
    return dataDir + "covers/" + coverFileName(name) + ".png";
}

std::vector<std::string> localCoverPaths(const std::string &dataDir, const std::string &key,
                                         const std::string &title, const std::string &datName)
{
    // The custom path always comes first and is always present. Its index 0 is what chooseCover
    // reports as 1.
    std::vector<std::string> paths{customCoverPath(dataDir, key)};
    // Skips a path already listed. For example, when the DAT name equals the title, that local
    // cover is tried only once.
    const auto add = [&paths](const std::string &path) {
        for (const std::string &known : paths)
            if (known == path)
                return;
        paths.push_back(path);
    };
    if (!datName.empty())
        add(localCoverPath(dataDir, datName));
    if (!title.empty())
        add(localCoverPath(dataDir, title));
    return paths;
}

// The first value tells where the cover was found: 1 for the custom cover, 2 for a local cover
// named after the DAT name or the title, and 3 for a cached thumbnail. 0 means none, with an empty
// path.
std::pair<int, std::string> chooseCover(const std::string &dataDir, const std::string &key,
                                        const std::string &title, const std::string &datName,
                                        const std::function<bool(const std::string &)> &exists)
{
    // An empty std::function would throw std::bad_function_call if called, so no check is made at
    // all.
    if (!exists)
        return {0, std::string()};
    const std::vector<std::string> local = localCoverPaths(dataDir, key, title, datName);
    for (size_t i = 0; i < local.size(); ++i)
        if (exists(local[i]))
            return {i == 0 ? 1 : 2, local[i]};
    // Cached thumbnails are stored under DAT names only, so an unidentified entry has no thumbnail
    // to find.
    if (datName.empty())
        return {0, std::string()};
    // Kinds form the outer loop. A box art cached under either system name therefore wins over a
    // title shot of either.
    for (const char *kind : kThumbTypes) {
        for (const char *system : {kThumbSystemCart, kThumbSystemCd}) {
            std::string path = thumbnailCachePath(dataDir, kind, datName, system);
            if (exists(path))
                return {3, std::move(path)};
        }
    }
    return {0, std::string()};
}

// Gives dataDir + "thumbnails/<system>/<kind>/<name>.png". A null system leaves an empty folder
// part ("thumbnails//kind/..."). Unlike coverFileName, this does no trailing-dot trimming and no
// empty fallback.
std::string thumbnailCachePath(const std::string &dataDir, const std::string &kind, const std::string &title,
                               const char *system)
{
    std::string name = sanitizeThumbName(title);
    for (char &c : name)
        if (coversControlByte(c))
            c = '_';
    return dataDir + "thumbnails/" + (system ? system : "") + "/" + kind + "/" + name + ".png";
}

std::string thumbnailMissPath(const std::string &dataDir, const std::string &kind, const std::string &title,
                              const char *system)
{
    // The marker sits beside the cache file, as "<name>.png.miss".
    return thumbnailCachePath(dataDir, kind, title, system) + ".miss";
}

std::string thumbnailUrl(const std::string &kind, const std::string &title, const std::string &base,
                         const char *system)
{
    // The title is sanitized before it is URL-encoded, so the remote file name lines up with the
    // local one. The base is prepended unchanged.
    return base + urlEncode(system ? system : "") + "/" + kind + "/" + urlEncode(sanitizeThumbName(title)) + ".png";
}

namespace {

// One linear rescale; the source is freed, null on failure.
SDL_Surface *artScale(SDL_Surface *surface, int width, int height)
{
    // The source is destroyed even when scaling fails. Callers must replace their pointer with the
    // result and never touch the old one.
    SDL_Surface *scaled = SDL_ScaleSurface(surface, width, height, SDL_SCALEMODE_LINEAR);
    SDL_DestroySurface(surface);
    return scaled;
}

}  // namespace

bool hasPngSignature(const std::vector<uint8_t> &bytes)
{
    // Needs more than 64 bytes, which is stricter than the check at the start of decodePng. Only
    // the signature bytes are compared.
    return bytes.size() > 64 && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool readCoverFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    SDL_PathInfo info;
    // Checking the path first rejects missing paths, folders and files already over the bound
    // without reading anything.
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE || info.size > kCoverFileMaxBytes)
        return false;
    std::vector<uint8_t> read;
    // The file may have grown since it was looked at: the read stops at the bound.
    if (!readFile(path, read, kCoverFileMaxBytes))
        return false;
    // bytes is changed only on success. Every failure leaves the caller's buffer as it was.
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

    // Halving continues while both sides exceed twice the target, so the final linear step shrinks
    // by less than half. With a cover side of 512, a 4000 x 3000 image gives a target of 512 x 384
    // and limits of 1024 x 768. It halves to 2000 x 1500, then 1000 x 750, and then scales to 512
    // x 384.
    int targetW = w, targetH = h, limitW = 2 * w, limitH = 2 * h;
    const int longest = std::max(w, h);
    if (longest > kCoverMaxSide) {
        const int tw = (int)((int64_t)w * kCoverMaxSide / longest);
        const int th = (int)((int64_t)h * kCoverMaxSide / longest);
        targetW = std::max(tw, 1);
        targetH = std::max(th, 1);
        // A target side of 0 or 1 gives a limit of 2, so halving stops before that side drops
        // below 2. Targets are raised to at least 1.
        limitW = tw >= 2 ? 2 * tw : 2;
        limitH = th >= 2 ? 2 * th : 2;
    }
    // An image already within the cover size is handed back as decoded, with no surface involved.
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
    // Converting fixes the layout to 4-byte RGBA32 pixels, which the row copy below assumes.
    SDL_Surface *converted = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_RGBA32);
    SDL_DestroySurface(surface);
    if (!converted)
        return false;
    // Rows are copied one at a time because the surface pitch may include padding. The output is
    // packed at width * 4 bytes per row.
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
