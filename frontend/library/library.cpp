#include "library/library.h"

#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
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
    // SDL takes a size_t: longer buffers go in pieces it can count.
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    constexpr unsigned long long kPiece = 1ull << 30;
    while (len > 0) {
        const unsigned long long piece = len < kPiece ? len : kPiece;
        crc = SDL_crc32(crc, bytes, (size_t)piece);
        bytes += piece;
        len -= piece;
    }
    return crc;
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

std::string coverKey(const Entry &)
{
    return {};
}

float pinchTileScale(float scale, float factor)
{
    return std::clamp(scale * std::clamp(factor, 0.5f, 2.0f), 0.5f, 2.5f);
}

}  // namespace lib
}  // namespace cx
