// Cover keys, the cover and thumbnail files under the data folder, the
// thumbnail kinds and the download sources with their addresses. Pure
// functions: the art pipeline of the service decides what to read or fetch.
#include "library/library.h"

#include <stdio.h>

namespace cx {
namespace lib {

namespace {

// Thumbnail misses of the main server are trusted for 30 days; the mirror's
// are never written down (it may gain covers at any time).
constexpr int64_t kCoversMainMissLifetime = 2592000;

bool coversControlByte(char c)
{
    return (unsigned char)c < 0x20;
}

std::string coversHex8(const char *prefix, uint32_t value)
{
    char text[32];
    snprintf(text, sizeof text, "%s%08X", prefix, (unsigned)value);
    return text;
}

}  // namespace

const char *const kThumbTypes[kThumbTypeCount] = {"Named_Boxarts", "Named_Titles", "Named_Snaps"};
const char kThumbSystemCart[] = "Atari - Jaguar";
const char kThumbSystemCd[] = "Atari - Jaguar CD";

std::string coverKey(const Entry &entry)
{
    if (!entry.datName.empty())
        return entry.datName;
    if (entry.file.crc != 0)
        return coversHex8("crc-", entry.file.crc);
    const std::string &path = entry.file.path;
    return coversHex8("path-", crc32Update(0, path.data(), path.size()));
}

std::vector<ArtSource> artSources(Section section, const std::string &mainBase, const std::string &mirrorBase)
{
    std::vector<ArtSource> sources;
    sources.push_back(ArtSource{mainBase, kThumbSystemCart, kCoversMainMissLifetime, false});
    if (section == Cd && !mirrorBase.empty()) {
        std::string base = mirrorBase;
        if (base.back() != '/')
            base += '/';
        sources.push_back(ArtSource{base, kThumbSystemCd, 0, true});
    }
    return sources;
}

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
    std::vector<std::string> paths{customCoverPath(dataDir, key)};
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

std::pair<int, std::string> chooseCover(const std::string &dataDir, const std::string &key,
                                        const std::string &title, const std::string &datName,
                                        const std::function<bool(const std::string &)> &exists)
{
    if (!exists)
        return {0, std::string()};
    const std::vector<std::string> local = localCoverPaths(dataDir, key, title, datName);
    for (size_t i = 0; i < local.size(); ++i)
        if (exists(local[i]))
            return {i == 0 ? 1 : 2, local[i]};
    if (datName.empty())
        return {0, std::string()};
    for (const char *kind : kThumbTypes) {
        for (const char *system : {kThumbSystemCart, kThumbSystemCd}) {
            std::string path = thumbnailCachePath(dataDir, kind, datName, system);
            if (exists(path))
                return {3, std::move(path)};
        }
    }
    return {0, std::string()};
}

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
    return thumbnailCachePath(dataDir, kind, title, system) + ".miss";
}

std::string thumbnailUrl(const std::string &kind, const std::string &title, const std::string &base,
                         const char *system)
{
    return base + urlEncode(system ? system : "") + "/" + kind + "/" + urlEncode(sanitizeThumbName(title)) + ".png";
}

}  // namespace lib
}  // namespace cx
