// The folder scan that finds game and BIOS files and checksums them, and the
// scan cache "scan.tsv" that lets a later scan reuse the checksums of files
// that did not change. Runs on the library's scan worker; nothing here may
// throw out of a scan, since the worker has no handler.
#include "library/library.h"

#include "library/disc_hash.h"

#include "host/text_util.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>
#include <SDL3/SDL_time.h>
#include <SDL3/SDL_timer.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

namespace cx {
namespace lib {

namespace {

constexpr unsigned long long kScanMiB = 1048576ull;
constexpr unsigned long long kScanBinLimit = 8ull * kScanMiB;
constexpr unsigned long long kScanCartLimit = 32ull * kScanMiB;
constexpr unsigned long long kScanSystemFileLimit = 524288ull;
constexpr int kScanSystemDepth = 3;
constexpr size_t kScanBlockBytes = 1048576;
const char kScanCacheTag[] = "CXLIB2";
const char kScanCacheOldTag[] = "CXLIB1";

std::atomic<unsigned long long> scanReadCounter{0};
std::mutex scanHookMutex;
std::function<bool(const std::string &)> scanReadHook;

// Counts a content read and asks the test hook whether it may go ahead.
bool scanMayRead(const std::string &path)
{
    scanReadCounter.fetch_add(1);
    std::function<bool(const std::string &)> hook;
    {
        std::lock_guard<std::mutex> lock(scanHookMutex);
        hook = scanReadHook;
    }
    return !hook || hook(path);
}

bool scanCancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

// The extension after the last '.' of the last path component, lower-cased.
std::string scanExtOf(const std::string &path)
{
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return {};
    return lowerStr(path.substr(dot + 1));
}

// Everything up to and including the last separator.
std::string scanFolderOf(const std::string &path)
{
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF): names that are not cannot be shown or stored.
bool scanValidUtf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        if ((unsigned char)text[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t length = text::utf8CharLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Size and modification time in seconds of an existing file.
bool scanFileInfo(const std::string &path, unsigned long long &size, long long &mtime)
{
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE)
        return false;
    size = (unsigned long long)info.size;
    mtime = (long long)SDL_NS_TO_SECONDS(info.modify_time);
    return true;
}

struct ScanCandidate {
    std::string path;
    std::string ext;
    int kind = 0;
    unsigned long long size = 0;
    long long mtime = 0;
    std::string trackFile; // a cue sheet's or playlist's first data track
    std::string firstDisc; // a playlist's first disc
    bool system = false;
};

// A cue sheet's or playlist's size and time are those of its reference file
// (the data it stands for), with the later of the two times.
void scanTakeReference(ScanCandidate &candidate, const std::string &reference)
{
    unsigned long long size = 0;
    long long mtime = 0;
    if (reference.empty() || !scanFileInfo(reference, size, mtime))
        return;
    candidate.size = size;
    candidate.mtime = std::max(candidate.mtime, mtime);
}

void scanPlaylist(ScanCandidate &candidate, std::set<std::string> &claimed)
{
    const std::vector<std::string> discs = playlistDiscs(candidate.path);
    for (size_t i = 0; i < discs.size(); ++i) {
        const std::string resolved = resolveCueFile(std::string(), discs[i]);
        if (resolved.empty())
            continue;
        claimed.insert(resolved);
        if (i == 0)
            candidate.firstDisc = resolved;
    }
    if (!candidate.firstDisc.empty() && scanExtOf(candidate.firstDisc) == "cue") {
        const std::vector<std::string> names = cueFiles(candidate.firstDisc);
        if (!names.empty())
            candidate.trackFile = resolveCueFile(scanFolderOf(candidate.firstDisc), names[0]);
    }
    scanTakeReference(candidate, candidate.trackFile.empty() ? candidate.firstDisc : candidate.trackFile);
}

void scanCueSheet(ScanCandidate &candidate, std::set<std::string> &claimed)
{
    const std::vector<std::string> names = cueFiles(candidate.path);
    const std::string folder = scanFolderOf(candidate.path);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string resolved = resolveCueFile(folder, names[i]);
        if (resolved.empty())
            continue;
        claimed.insert(resolved);
        if (i == 0)
            candidate.trackFile = resolved;
    }
    scanTakeReference(candidate, candidate.trackFile);
}

struct ScanRoot {
    std::string folder;
    int depth = 0;
    bool system = false;
};

// Walks one root, appending its candidates. False when the scan was
// cancelled.
bool scanWalkRoot(const ScanRoot &root, const std::atomic<bool> *cancel, std::set<std::string> &seen,
                  std::set<std::string> &claimed, std::vector<ScanCandidate> &candidates)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!scanValidUtf8(root.folder) || !fs::is_directory(fs::path(root.folder), ec))
        return true;
    fs::recursive_directory_iterator it(fs::path(root.folder), fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (scanCancelled(cancel))
            return false;
        std::error_code entryError;
        if (it->is_directory(entryError)) {
            if (it.depth() >= root.depth)
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(entryError))
            continue;
        const std::string path = it->path().lexically_normal().string();
        if (!scanValidUtf8(path))
            continue;
        ScanCandidate candidate;
        candidate.ext = scanExtOf(path);
        if (!root.system && isDiscExt(candidate.ext))
            candidate.kind = 1;
        else if (isCartExt(candidate.ext))
            candidate.kind = 0;
        else
            continue;
        if (!seen.insert(path).second)
            continue;
        candidate.path = path;
        candidate.system = root.system;
        if (!scanFileInfo(path, candidate.size, candidate.mtime))
            continue;
        if (candidate.ext == "m3u")
            scanPlaylist(candidate, claimed);
        else if (candidate.ext == "cue")
            scanCueSheet(candidate, claimed);
        candidates.push_back(std::move(candidate));
    }
    return true;
}

bool scanKeep(const ScanCandidate &candidate, const std::set<std::string> &claimed)
{
    if (claimed.count(candidate.path))
        return false;
    if (candidate.kind != 0)
        return true;
    if (candidate.ext == "bin") {
        if (candidate.size > kScanBinLimit)
            return false;
        if (lowerStr(stemOf(candidate.path)).find("(track ") != std::string::npos)
            return false;
    }
    return !(candidate.system && candidate.size > kScanSystemFileLimit);
}

// The CRC-32 of a whole file read in 1 MiB blocks. False when it cannot be
// read or the scan was cancelled (cancelled tells which).
bool scanCrcOfFile(const std::string &path, const std::atomic<bool> *cancel, uint32_t &crc, bool &cancelled)
{
    cancelled = false;
    if (!scanMayRead(path))
        return false;
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io)
        return false;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[kScanBlockBytes]);
    bool ok = block != nullptr;
    uint32_t sum = 0;
    while (ok) {
        if (scanCancelled(cancel)) {
            cancelled = true;
            ok = false;
            break;
        }
        const size_t n = SDL_ReadIO(io, block.get(), kScanBlockBytes);
        if (n > 0)
            sum = (uint32_t)crc32Update(sum, block.get(), n);
        if (n < kScanBlockBytes) {
            ok = SDL_GetIOStatus(io) != SDL_IO_STATUS_ERROR;
            break;
        }
    }
    SDL_CloseIO(io);
    if (ok)
        crc = sum;
    return ok;
}

// The CRC-32 of a disc candidate's first track: the whole first file of a
// cue sheet (a playlist's first disc's), else track 1 of a CHD or CDI image.
// False when it cannot be had, with failure saying why; a cancelled read
// counts as unreadable.
bool scanDiscCrc(const ScanCandidate &candidate, const std::atomic<bool> *cancel, uint32_t &crc,
                 DiscHashFailure &failure)
{
    failure = DiscHashFailure::None;
    if (!candidate.trackFile.empty()) {
        bool cancelled = false;
        if (scanCrcOfFile(candidate.trackFile, cancel, crc, cancelled))
            return true;
        failure = DiscHashFailure::Unreadable;
        return false;
    }
    const std::string image = candidate.firstDisc.empty() ? candidate.path : candidate.firstDisc;
    const std::string ext = scanExtOf(image);
    if (ext != "chd" && ext != "cdi") {
        // A cue sheet whose first file is missing, an ISO image: nothing to
        // checksum.
        failure = DiscHashFailure::Refused;
        return false;
    }
    if (!scanMayRead(image)) {
        failure = DiscHashFailure::Unreadable;
        return false;
    }
    return ext == "chd" ? crcOfChdTrack1(image, crc, cancel, &failure) : crcOfCdiTrack1(image, crc, cancel, &failure);
}

// Checksums one candidate into row. False when the scan was cancelled.
bool scanChecksum(const ScanCandidate &candidate, const std::atomic<bool> *cancel, ScanFile &row)
{
    if (candidate.kind == 1) {
        DiscHashFailure failure = DiscHashFailure::None;
        uint32_t crc = 0;
        const bool ok = scanDiscCrc(candidate, cancel, crc, failure);
        if (scanCancelled(cancel))
            return false;
        row.crc = ok ? crc : 0;
        // A layout the checksum refuses stays refused: cached with CRC 0. A
        // file that could not be read just now is checksummed again later.
        row.valid = ok || failure != DiscHashFailure::Unreadable;
        return true;
    }
    if (candidate.size == 0 || candidate.size > kScanCartLimit) {
        row.valid = true;
        return true;
    }
    if (!scanMayRead(candidate.path))
        return true;
    size_t length = 0;
    void *data = SDL_LoadFile(candidate.path.c_str(), &length);
    if (!data)
        return true; // unreadable now: listed, not cached
    const unsigned char *bytes = static_cast<const unsigned char *>(data);
    row.crc = (uint32_t)crc32Update(0, bytes, length);
    if (cartHeaderSize(bytes, length) != 0)
        row.crc2 = (uint32_t)crc32Update(0, bytes + 512, length - 512);
    SDL_free(data);
    row.valid = true;
    return true;
}

std::vector<ScanFile> scanFoldersUnguarded(const ScanOptions &options, const std::map<std::string, ScanFile> &cache,
                                           const std::atomic<bool> *cancel,
                                           const std::function<void(unsigned long long, unsigned long long)> &progress)
{
    std::vector<ScanFile> result;
    if (options.folders.empty() && options.systemDir.empty())
        return result;

    std::vector<ScanRoot> roots;
    for (const std::string &folder : options.folders)
        roots.push_back({folder, options.maxDepth, false});
    if (!options.systemDir.empty())
        roots.push_back({options.systemDir, kScanSystemDepth, true});

    std::set<std::string> seen;
    std::set<std::string> claimed;
    std::vector<ScanCandidate> candidates;
    for (const ScanRoot &root : roots)
        if (!scanWalkRoot(root, cancel, seen, claimed, candidates))
            return result;

    std::vector<const ScanCandidate *> kept;
    std::vector<const ScanFile *> reuse;
    unsigned long long total = 0;
    for (const ScanCandidate &candidate : candidates) {
        if (!scanKeep(candidate, claimed))
            continue;
        const auto hit = cache.find(candidate.path);
        const ScanFile *cached = nullptr;
        if (hit != cache.end() && hit->second.valid && hit->second.size == candidate.size &&
            hit->second.mtime == candidate.mtime && hit->second.kind == candidate.kind)
            cached = &hit->second;
        if (!cached)
            ++total;
        kept.push_back(&candidate);
        reuse.push_back(cached);
    }

    unsigned long long done = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (scanCancelled(cancel))
            return result;
        if (reuse[i]) {
            result.push_back(*reuse[i]);
            continue;
        }
        const ScanCandidate &candidate = *kept[i];
        ScanFile row;
        row.path = candidate.path;
        row.kind = candidate.kind;
        row.size = candidate.size;
        row.mtime = candidate.mtime;
        if (!scanChecksum(candidate, cancel, row))
            return result;
        ++done;
        if (progress)
            progress(done, total);
        if (candidate.system && classifyBios(row.path, row.size, row.crc).role == None)
            continue;
        result.push_back(std::move(row));
    }
    std::sort(result.begin(), result.end(), [](const ScanFile &a, const ScanFile &b) { return a.path < b.path; });
    return result;
}

}  // namespace

bool isCartExt(const std::string &ext)
{
    return ext == "j64" || ext == "jag" || ext == "rom" || ext == "abs" || ext == "cof" || ext == "bin" ||
           ext == "prg";
}

bool isDiscExt(const std::string &ext)
{
    return ext == "cue" || ext == "cdi" || ext == "chd" || ext == "m3u";
}

int cartHeaderSize(const unsigned char *data, unsigned long long len)
{
    const auto marker = [data](size_t at) {
        return data[at] == 4 && data[at + 1] == 4 && data[at + 2] == 4 && data[at + 3] == 4;
    };
    if (!data || len <= 1539 || len % kScanMiB == 0 || !marker(0x600))
        return 0;
    if (len % kScanMiB == 512)
        return 512;
    if (len > kScanMiB + 511)
        return 0;
    return marker(0x400) ? 0 : 512;
}

std::vector<ScanFile> scanFolders(const ScanOptions &options, const std::map<std::string, ScanFile> &cache,
                                  const std::atomic<bool> *cancel,
                                  const std::function<void(unsigned long long, unsigned long long)> &progress)
{
    // The walk and the checksums report their failures by leaving files out;
    // what the standard library still throws (memory, a path it cannot
    // convert) must not leave the scan job.
    try {
        return scanFoldersUnguarded(options, cache, cancel, progress);
    } catch (const std::exception &e) {
        fprintf(stderr, "[library] scan failed: %s\n", e.what());
        return {};
    }
}

bool scanDisc(const std::string &path, ScanFile &row, const std::atomic<bool> *cancel, DiscHashFailure *failure)
{
    DiscHashFailure why = DiscHashFailure::Refused;
    bool ok = false;
    row = ScanFile();
    row.path = path;
    row.kind = 1;
    try {
        ScanCandidate candidate;
        candidate.path = path;
        candidate.ext = scanExtOf(path);
        candidate.kind = 1;
        if (!isDiscExt(candidate.ext)) {
            why = DiscHashFailure::Refused;
        } else if (!scanFileInfo(path, candidate.size, candidate.mtime)) {
            why = DiscHashFailure::Unreadable;
        } else {
            // What the walk would claim for the playlist or sheet is of no
            // use for one file.
            std::set<std::string> claimed;
            if (candidate.ext == "m3u")
                scanPlaylist(candidate, claimed);
            else if (candidate.ext == "cue")
                scanCueSheet(candidate, claimed);
            row.size = candidate.size;
            row.mtime = candidate.mtime;
            ok = scanDiscCrc(candidate, cancel, row.crc, why);
        }
    } catch (const std::exception &e) {
        fprintf(stderr, "[library] checksum of %s failed: %s\n", path.c_str(), e.what());
        ok = false;
        why = DiscHashFailure::Unreadable;
    }
    if (!ok)
        row.crc = 0;
    row.valid = ok || why != DiscHashFailure::Unreadable;
    if (failure)
        *failure = ok ? DiscHashFailure::None : why;
    return ok;
}

std::string serializeCache(const std::vector<ScanFile> &files)
{
    std::string text = std::string(kScanCacheTag) + "\n";
    for (const ScanFile &file : files) {
        if (!file.valid || file.path.find_first_of("\t\r\n") != std::string::npos)
            continue;
        char fields[96];
        snprintf(fields, sizeof fields, "\t%c\t%llu\t%lld\t%08X\t%08X\n", file.kind == 1 ? 'D' : 'C',
                 (unsigned long long)file.size, (long long)file.mtime, (unsigned)file.crc, (unsigned)file.crc2);
        text += file.path;
        text += fields;
    }
    return text;
}

std::map<std::string, ScanFile> parseCache(const std::string &text)
{
    std::map<std::string, ScanFile> rows;
    std::vector<std::string> lines;
    for (const std::string_view line : text::lines(text))
        lines.emplace_back(line);
    if (lines.empty() || (lines[0] != kScanCacheTag && lines[0] != kScanCacheOldTag))
        return rows;
    const bool oldFormat = lines[0] == kScanCacheOldTag;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            const size_t tab = lines[i].find('\t', start);
            fields.push_back(lines[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != 6 || fields[0].empty() || (fields[1] != "C" && fields[1] != "D"))
            continue;
        ScanFile row;
        row.path = fields[0];
        row.kind = fields[1] == "D" ? 1 : 0;
        row.size = strtoull(fields[2].c_str(), nullptr, 10);
        row.mtime = strtoll(fields[3].c_str(), nullptr, 10);
        row.crc = (uint32_t)strtoul(fields[4].c_str(), nullptr, 16);
        row.crc2 = (uint32_t)strtoul(fields[5].c_str(), nullptr, 16);
        // Older caches did not hold disc track checksums.
        row.valid = !oldFormat || row.kind == 0 || row.crc != 0;
        rows[row.path] = std::move(row);
    }
    return rows;
}

unsigned long long scanReadCountForTest()
{
    return scanReadCounter.load();
}

void setScanReadHookForTest(std::function<bool(const std::string &path)> hook)
{
    std::lock_guard<std::mutex> lock(scanHookMutex);
    scanReadHook = std::move(hook);
}

}  // namespace lib
}  // namespace cx
