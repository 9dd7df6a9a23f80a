// BIOS import into the system folder's "bios/" folder, which the core's own
// search never reads (the copies reach the core as a role's chosen file),
// and the library's candidate files per role.
#include "library/bios.h"

#include "host/paths.h"

#include <SDL3/SDL.h>

#include <stdio.h>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace cx {
namespace bios {

namespace {

constexpr int kLastCopyNumber = 99;

bool isRoleSize(uint64_t size)
{
    return size == roleBytes(CartBoot) || size == roleBytes(CdBios);
}

// The whole file when it is a regular file of a role's size, as its path
// information and the bytes read both say.
bool readImage(const std::string &path, std::vector<uint8_t> &bytes)
{
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE || !isRoleSize(info.size))
        return false;
    return readFile(path, bytes) && isRoleSize(bytes.size());
}

uint32_t crcOf(const std::vector<uint8_t> &bytes)
{
    return lib::crc32Update(0, bytes.data(), bytes.size());
}

// Something other than a regular file lies at the path (a folder, a device,
// a dangling link): a copy must not replace it.
bool otherThanFileAt(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(path), ec)) &&
           !fileExists(path);
}

std::string copyName(const std::string &name, int n)
{
    if (n == 1)
        return name;
    const size_t dot = name.find_last_of('.');
    const bool hasExt = dot != std::string::npos && dot != 0;
    const std::string stem = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot) : std::string();
    return stem + " (" + std::to_string(n) + ")" + ext;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Every label that occurs more than once gets its file's folder.
void appendFoldersToClashes(std::vector<Pick> &picks)
{
    std::map<std::string, int> counts;
    for (const Pick &pick : picks)
        ++counts[pick.label];
    for (Pick &pick : picks)
        if (counts[pick.label] > 1)
            pick.label += "  [" + folderOf(pick.path) + "]";
}

// A label handed out before gets " #2", " #3"... (a counter per label),
// skipping every label that is taken or handed out.
void makeLabelsUnique(std::vector<Pick> &picks)
{
    std::set<std::string> taken;
    for (const Pick &pick : picks)
        taken.insert(pick.label);
    std::set<std::string> handedOut;
    std::map<std::string, int> counters;
    for (Pick &pick : picks) {
        if (handedOut.insert(pick.label).second)
            continue;
        int &counter = counters.emplace(pick.label, 1).first->second;
        std::string candidate;
        do {
            candidate = pick.label + " #" + std::to_string(++counter);
        } while (taken.count(candidate) || handedOut.count(candidate));
        handedOut.insert(candidate);
        pick.label = candidate;
    }
}

}  // namespace

const char kUnknownDumpNote[] = "Not a known dump: the console may not start with it.";

std::string importNotice(const ImportResult &result)
{
    if (!result.ok)
        return result.message;
    std::string text = result.message;
    if (!result.known)
        text += std::string(" ") + kUnknownDumpNote;
    return text + " It is now the " + roleLabel(result.role) + " in use; restart the game to apply it.";
}

int32_t importRole(const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!readImage(path, bytes))
        return None;
    return roleOf(lib::classifyBios(path, bytes.size(), crcOf(bytes)), bytes.size());
}

ImportResult importFile(const std::string &source, const std::string &systemDir, bool acceptBySize)
{
    ImportResult result;
    if (systemDir.empty()) {
        result.message = "No system folder to import into.";
        return result;
    }
    std::vector<uint8_t> bytes;
    if (!readImage(source, bytes)) {
        result.message =
            "That is not a BIOS the core can use (a console boot ROM is exactly 128 KiB, a CD BIOS 256 KiB).";
        return result;
    }
    const lib::BiosInfo info = lib::classifyBios(source, bytes.size(), crcOf(bytes));
    result.role = roleOf(info, bytes.size());
    result.known = info.known;
    std::string name = lib::baseName(source);
    if (result.role == None) {
        if (!acceptBySize) {
            result.message = "That file does not look like a Jaguar boot ROM or CD BIOS.";
            return result;
        }
        // The "[BIOS]" name makes the library's name rules see the copy in
        // the same role later (" CD" for a CD BIOS).
        result.role = bytes.size() == roleBytes(CdBios) ? CdBios : CartBoot;
        name = std::string("[BIOS] Atari Jaguar ") + (result.role == CdBios ? "CD " : "") + "- " + name;
    }

    const char last = systemDir.back();
    const std::string dir = systemDir + (last == '/' || last == '\\' ? "" : "/") + "bios/";
    // An existing folder is fine; a folder that cannot be made shows up as
    // a failed write.
    SDL_CreateDirectory(dir.c_str());
    const std::string label = roleLabel(result.role);
    for (int n = 1; n <= kLastCopyNumber; ++n) {
        const std::string target = dir + copyName(name, n);
        if (!fileExists(target)) {
            if (otherThanFileAt(target) || !writeFileAtomic(target, bytes.data(), bytes.size())) {
                result.message = "Could not copy the file into " + dir;
                return result;
            }
            result.ok = true;
            result.storedPath = target;
            result.message = "Imported the " + label + " as " + lib::baseName(target) + ".";
            return result;
        }
        // A file that cannot be read counts as other content and is kept.
        std::vector<uint8_t> existing;
        if (readFile(target, existing) && existing == bytes) {
            result.ok = true;
            result.storedPath = target;
            result.message = "Already imported: " + label + " " + lib::baseName(target) + ".";
            return result;
        }
    }
    result.message = "Too many copies with that name in " + dir;
    return result;
}

std::vector<Pick> picksFor(const std::vector<lib::Entry> &entries, int32_t role)
{
    std::vector<Pick> picks;
    std::set<std::string> identities;
    for (const lib::Entry &entry : entries) {
        if (entry.section != lib::Bios || roleOf(entry.bios, entry.file.size) != role)
            continue;
        // One file reached through two path texts is offered once.
        Pick pick;
        pick.path = entry.file.path;
        pick.identity = fileIdentity(pick.path);
        if (!identities.insert(pick.identity).second)
            continue;
        pick.label = lib::baseName(pick.path);
        if (entry.bios.known)
            pick.label += "  -  " + entry.bios.label;
        if (entry.file.crc != 0) {
            char crcText[24];
            snprintf(crcText, sizeof crcText, "  (%08X)", (unsigned)entry.file.crc);
            pick.label += crcText;
        }
        picks.push_back(std::move(pick));
    }
    appendFoldersToClashes(picks);
    makeLabelsUnique(picks);
    return picks;
}

}  // namespace bios
}  // namespace cx
