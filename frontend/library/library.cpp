#include "library/library.h"

#include "host/core_host.h"
#include "host/paths.h"
#include "host/text_util.h"

#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>

namespace cx {
namespace lib {

namespace {

// Moves a string and leaves the source empty whatever the library's own
// moved-from state would be: moved entries are read as empty.
void entryTakeText(std::string &to, std::string &from)
{
    to = std::move(from);
    from.clear();
}

}  // namespace

const char kThumbBase[] = "https://thumbnails.libretro.com/";
const char kMirrorBase[] = "";

Entry::Entry(Entry &&other) noexcept
{
    *this = std::move(other);
}

Entry &Entry::operator=(Entry &&other) noexcept
{
    if (this == &other)
        return *this;
    entryTakeText(file.path, other.file.path);
    file.kind = other.file.kind;
    file.size = other.file.size;
    file.mtime = other.file.mtime;
    file.crc = other.file.crc;
    file.crc2 = other.file.crc2;
    file.valid = other.file.valid;
    entryTakeText(playlist, other.playlist);
    section = other.section;
    bios.role = other.bios.role;
    bios.known = other.bios.known;
    entryTakeText(bios.label, other.bios.label);
    entryTakeText(title, other.title);
    entryTakeText(datName, other.datName);
    entryTakeText(region, other.region);
    match = other.match;
    entryTakeText(matchedBy, other.matchedBy);
    return *this;
}

unsigned crc32Update(unsigned crc, const void *data, unsigned long long len)
{
    // zlib's CRC-32 (the same as SDL's, several times faster); crc32_z
    // takes a size_t, so longer buffers go in pieces it can count.
    const Bytef *bytes = static_cast<const Bytef *>(data);
    constexpr unsigned long long kPiece = 1ull << 30;
    while (len > 0) {
        const unsigned long long piece = len < kPiece ? len : kPiece;
        crc = (unsigned)crc32_z(crc, bytes, (z_size_t)piece);
        bytes += piece;
        len -= piece;
    }
    return crc;
}

// ---- Cue sheets and disc playlists ------------------------------------------

namespace {

// A sheet is a few lines; a large file named .cue is not one, so reading
// stops here rather than loading it whole.
constexpr size_t kCueSheetMaxBytes = 1048576;

bool cueSheetSpace(char c)
{
    return (unsigned char)c < 128 && isspace((unsigned char)c);
}

// The first kCueSheetMaxBytes of the file; false when it cannot be opened or
// a read fails.
bool cueSheetText(const std::string &path, std::string &text)
{
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return false;
    text.clear();
    char piece[16384];
    while (text.size() < kCueSheetMaxBytes) {
        const size_t n = SDL_ReadIO(io, piece, std::min(sizeof piece, kCueSheetMaxBytes - text.size()));
        if (n == 0)
            break;
        text.append(piece, n);
    }
    const bool failed = SDL_GetIOStatus(io) == SDL_IO_STATUS_ERROR;
    SDL_CloseIO(io);
    return !failed;
}

}  // namespace

std::vector<std::string> cueFiles(const std::string &path)
{
    std::vector<std::string> names;
    std::string text;
    if (!cueSheetText(path, text))
        return names;
    for (const std::string_view raw : text::lines(text)) {
        const std::string line = trimStr(std::string(raw));
        if (line.size() < 6 || lowerStr(line.substr(0, 4)) != "file" || !cueSheetSpace(line[4]))
            continue;
        const std::string rest = trimStr(line.substr(5));
        std::string name;
        if (!rest.empty() && rest[0] == '"') {
            const size_t close = rest.find('"', 1);
            name = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            name = rest.substr(0, rest.find_first_of(" \t"));
        }
        if (!name.empty())
            names.push_back(std::move(name));
    }
    return names;
}

std::string resolveCueFile(const std::string &folder, std::string name)
{
    namespace fs = std::filesystem;
    // Sheets written on Windows name sub-folders with backslashes; on Linux a
    // backslash could be part of a file name, but a sheet means a separator.
    std::replace(name.begin(), name.end(), '\\', '/');
    const fs::path target = (fs::path(folder) / fs::path(name)).lexically_normal();
    const std::string wanted = target.filename().string();
    if (wanted.empty())
        return {};
    const std::string wantedLower = lowerStr(wanted);
    // A bare name lies in the current folder.
    const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");

    std::string candidate;
    std::error_code ec;
    fs::directory_iterator it(parent, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string entryName = it->path().filename().string();
        const fs::path found = target.has_parent_path() ? it->path() : fs::path(entryName);
        if (entryName == wanted)
            return found.lexically_normal().string();
        // Sheets made on case-blind file systems often spell names loosely.
        if (candidate.empty() && lowerStr(entryName) == wantedLower)
            candidate = found.lexically_normal().string();
    }
    return candidate;
}

std::vector<std::string> playlistDiscs(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return {};
    // Members are relative to the playlist's folder, taken as the program
    // takes it when it opens the playlist.
    std::vector<std::string> discs =
        parseM3u(std::string(bytes.begin(), bytes.end()), pathDir(absolutePath(path)));
    for (std::string &disc : discs) {
        disc = absolutePath(disc);
        const std::string ext = pathExt(disc);
        // One unusable member makes the whole playlist unusable, as it is
        // when the program opens it: a disc list with holes would number the
        // discs wrongly.
        if (!std::filesystem::path(disc).is_absolute() ||
            (ext != "cue" && ext != "cdi" && ext != "chd" && ext != "iso") || !fileExists(disc))
            return {};
    }
    return discs;
}

std::string trimStr(const std::string &text)
{
    // Bytes above 127 are never white space here, whatever the locale.
    const auto space = [](char c) { return (unsigned char)c < 128 && isspace((unsigned char)c); };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string lowerStr(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

std::string titleFromFileStem(const std::string &stem)
{
    std::string title = stem;
    std::replace(title.begin(), title.end(), '_', ' ');
    return trimStr(title);
}

namespace {

std::string slotSuffix(int32_t slot, const char *extension)
{
    if (slot == -1)
        return std::string(".auto") + extension;
    return ".slot" + std::to_string(slot) + extension;
}

}  // namespace

int32_t clampResumeMode(int32_t mode)
{
    return mode >= 0 && mode <= 2 ? mode : 1;
}

const char *resumeModeLabel(int mode)
{
    static const char *const labels[] = {"Off", "Ask", "Always"};
    return mode >= 0 && mode <= 2 ? labels[mode] : "";
}

std::string stateFileName(const std::string &base, int32_t slot)
{
    return base + slotSuffix(slot, ".state");
}

std::string thumbFileName(const std::string &base, int32_t slot)
{
    return base + slotSuffix(slot, ".png");
}

std::string autoStatesDir(const std::string &statesDir, int32_t instance)
{
    if (instance <= 1)
        return statesDir;
    return statesDir + "instance-" + std::to_string(instance) + "/";
}

std::string stateLabel(int32_t slot)
{
    if (slot == -1)
        return "Auto-save";
    return "Slot " + std::to_string(slot);
}

int32_t resumeAction(int32_t mode, bool hardcore, bool netplay, bool stateExists)
{
    if (mode == 0 || hardcore || !stateExists || netplay)
        return 0;
    return mode == 2 ? 1 : 2;
}

bool shouldAutoSave(int32_t mode, bool hardcore, bool netplay, double secondsPlayed, bool watchdogFlagged)
{
    return mode != 0 && !hardcore && !netplay && !watchdogFlagged && secondsPlayed >= 5.0;
}

}  // namespace lib

std::vector<std::string> parseM3u(const std::string &text, const std::string &base)
{
    std::vector<std::string> out;
    std::string_view body = text;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        body.remove_prefix(3);
    for (const std::string_view raw : text::lines(body)) {
        std::string line(raw);
        const size_t bar = line.find('|');
        if (bar != std::string::npos)
            line.erase(bar);
        size_t first = 0, last = line.size();
        while (first < last && isspace((unsigned char)line[first]))
            first++;
        while (last > first && isspace((unsigned char)line[last - 1]))
            last--;
        line = line.substr(first, last - first);
        if (line.empty() || line[0] == '#')
            continue;

        for (char &c : line)
            if (c == '\\')
                c = '/';
        const bool absolute = line[0] == '/' || (line.size() >= 2 && isalpha((unsigned char)line[0]) && line[1] == ':');
        out.push_back(absolute ? line : base + line);
    }
    return out;
}

}  // namespace cx
