// Staged downloads: a file set is streamed into a private staging folder,
// each file verified by size and SHA-256 as it arrives, disc descriptors are
// checked against the set, the launch file gets a name of its own for the
// catalogue entry, and the folder is published by one rename under the digest
// of its contents, so that an identical earlier download is reused.
#include "content_server/content_server_helpers.h"

#include "cheats/sha256.h"
#include "host/core_host.h"
#include "host/paths.h"
#include "host/text_util.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace cx::tks {

std::atomic<uint64_t> sequence{0};

namespace {

const uint64_t kMaxDescriptorBytes = 1u << 20;
const int kStagingAttempts = 100;
const size_t kHashReadBytes = 65536;
const size_t kMaxSpacedStem = 120;
const char kSuffixMark[] = "-download-";

// Paths are UTF-8 text; on this platform a path's bytes are that text.
fs::path u8path(const std::string &text)
{
    return fs::path(text);
}

std::string utf8(const fs::path &path)
{
    return path.string();
}

bool existsNoFollow(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The staging folder, removed with everything in it on every way out
// unless it was published.
class StagingFolder
{
public:
    explicit StagingFolder(fs::path where) : path(std::move(where)) {}
    ~StagingFolder()
    {
        std::error_code ec;
        if (!published)
            fs::remove_all(path, ec);  // remove_all does not follow symbolic links
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    const fs::path path;
    bool published = false;
};

// The folders an attempt creates on the way to its game's folder (that
// folder, and the store's own folder when it was missing too): removed
// again when the attempt fails, as long as they are empty, so a refused
// download leaves nothing behind and never touches an earlier one.
class CreatedFolders
{
public:
    CreatedFolders(const fs::path &root, const fs::path &base)
    {
        // The store's folder as named without a separator at its end.
        const fs::path last = root.has_filename() ? root : root.parent_path();
        for (fs::path step = base; !step.empty() && !existsNoFollow(step); step = step.parent_path()) {
            missing_.push_back(step);  // deepest first
            if (step == last || step == step.parent_path())
                break;
        }
        fs::create_directories(base);
    }
    ~CreatedFolders()
    {
        if (kept)
            return;
        std::error_code ec;
        for (const fs::path &folder : missing_)
            fs::remove(folder, ec);  // only an empty folder goes
    }
    CreatedFolders(const CreatedFolders &) = delete;
    CreatedFolders &operator=(const CreatedFolders &) = delete;

    bool kept = false;

private:
    std::vector<fs::path> missing_;
};

fs::path createStaging(const fs::path &base)
{
    for (int attempt = 0; attempt < kStagingAttempts; attempt++) {
        const uint64_t number = ++sequence;
        const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        const fs::path candidate = base / (".download-" + std::to_string(ticks) + "-" + std::to_string(number));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            return candidate;
        if (ec && ec != std::errc::file_exists)
            throw fs::filesystem_error("could not create the staging folder", candidate, ec);
    }
    throw std::runtime_error("Could not create a download staging folder.");
}

// The whole file, refusing one longer than limit; false when unreadable.
bool readSmallFile(const fs::path &path, uint64_t limit, std::string &out, bool &tooLarge)
{
    tooLarge = false;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    out.assign(limit + 1, '\0');
    in.read(out.data(), (std::streamsize)out.size());
    if (in.bad())
        return false;
    out.resize((size_t)in.gcount());
    tooLarge = out.size() > limit;
    return true;
}

// Joined to the folder of relativePath, normalised lexically, "/"-separated.
std::string resolveBeside(const std::string &relativePath, const std::string &reference)
{
    return (u8path(relativePath).parent_path() / u8path(reference)).lexically_normal().generic_string();
}

// Hands each received chunk to the open file and the running digest.
struct WriteSink {
    std::ofstream *out;
    Sha256 *hash;
    uint64_t *done;
    uint64_t total;
    const std::atomic<bool> *cancel;
    const Progress *progress;

    bool operator()(const uint8_t *data, size_t size) const
    {
        if (cancel && cancel->load())
            return false;
        out->write(reinterpret_cast<const char *>(data), (std::streamsize)size);
        if (!*out)
            return false;
        hash->update(data, size);
        *done += size;
        if (*progress)
            (*progress)(*done, total);
        return true;
    }
};

void transferFile(const std::string &origin, const std::string &token, const Fetch &fetch, File &file,
                  const fs::path &staging, uint64_t &done, uint64_t total, const std::atomic<bool> *cancel,
                  const Progress &progress)
{
    checkCancel(cancel);
    const fs::path destination = staging / u8path(file.relativePath);
    fs::create_directories(destination.parent_path());
    require(!existsNoFollow(destination), "The game contains duplicate file paths on this filesystem.");
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    require(out.is_open(), "Could not create a downloaded file.");

    Sha256 hash;
    http::Options options;
    options.token = token;
    options.followRedirects = false;
    options.sink = WriteSink{&out, &hash, &done, total, cancel, &progress};
    http::Response response;
    // The declared size is the largest body accepted: a server cannot write more.
    const bool ok = fetch(origin + file.requestPath, response, file.size, cancel, options);
    checkResponse(ok, response);

    out.close();
    require(!out.fail() && response.bytesReceived == file.size, "The download was incomplete. Refresh and try again.");
    const std::string digest = hash.hexDigest();
    require(file.sha256.empty() || file.sha256 == digest, "The downloaded file failed SHA-256 verification.");
    file.sha256 = digest;
}

// stem-tks-<16 hex of sha256(key)>.ext in the file's own folder; the stem is
// cut to 120 bytes without splitting a UTF-8 character.
std::string spacedName(const std::string &relativePath, const std::string &key)
{
    const size_t slash = relativePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : relativePath.substr(0, slash + 1);
    const std::string name = relativePath.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string ext = pathExt(name);
    std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    stem.resize(text::utf8Cut(stem, kMaxSpacedStem));
    // Without an extension no "." is added: a name must not end in one.
    return folder + stem + "-tks-" + sha256Hex(key.data(), key.size()).substr(0, 16) + (ext.empty() ? "" : "." + ext);
}

bool isDiscImageExt(const std::string &ext)
{
    return ext == "cue" || ext == "chd" || ext == "cdi" || ext == "iso";
}

// Rewrites one playlist of the staging folder with the new names of the
// renamed files (old path ASCII-lowered -> new path); returns its new text.
std::string rewritePlaylist(const File &playlist, const fs::path &staging,
                            const std::map<std::string, std::string> &renamed)
{
    const fs::path path = staging / u8path(playlist.relativePath);
    std::string content;
    bool tooLarge = false;
    require(readSmallFile(path, kMaxDescriptorBytes, content, tooLarge) && !tooLarge, "Could not read a disc playlist.");
    const fs::path folder = u8path(playlist.relativePath).parent_path();
    std::string written;
    for (const std::string &entry : parseM3u(content, "")) {
        const auto it = renamed.find(lower(resolveBeside(playlist.relativePath, entry)));
        written += it == renamed.end() ? entry : u8path(it->second).lexically_relative(folder).generic_string();
        written += '\n';
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(written.data(), (std::streamsize)written.size());
    out.close();
    require(!out.fail(), "Could not update the downloaded disc playlist.");
    return written;
}

// The folders of an earlier download published under a suffixed name
// because the plain one no longer matched, in name order.
std::vector<fs::path> suffixedFolders(const fs::path &base, const std::string &digest)
{
    std::vector<fs::path> found;
    const std::string prefix = digest + kSuffixMark;
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = utf8(it->path().filename());
        if (name.compare(0, prefix.size(), prefix) == 0)
            found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Publishes the staging folder under base / digest; returns the folder that
// holds the set afterwards (an identical earlier one, or the renamed one).
fs::path publish(StagingFolder &staging, const fs::path &base, const std::string &digest,
                 const std::vector<File> &files)
{
    fs::path target = base / digest;
    if (existsNoFollow(target)) {
        if (cachedFilesMatch(target, base, files))
            return target;
        // The plain name holds something else (a changed earlier copy): an
        // earlier suffixed copy that still matches is reused, so repeated
        // downloads do not pile up copies.
        for (const fs::path &earlier : suffixedFolders(base, digest))
            if (cachedFilesMatch(earlier, base, files))
                return earlier;
        target = base / (digest + "-" + utf8(staging.path.filename()).substr(1));
    }
    std::error_code ec;
    fs::rename(staging.path, target, ec);
    if (!ec) {
        staging.published = true;
        return target;
    }
    // A concurrent download of the same content may have published first.
    if (existsNoFollow(target) && cachedFilesMatch(target, base, files))
        return target;
    throw std::runtime_error("Could not publish the downloaded game. Try again.");
}

}  // namespace

void checkReference(const File &descriptor, const std::string &reference, const std::set<std::string> &lowerPaths)
{
    require(!reference.empty() && reference[0] != '/' && reference.find_first_of("\\:") == std::string::npos,
            "A disc descriptor names an unsafe companion path.");
    const std::string resolved = resolveBeside(descriptor.relativePath, reference);
    require(safeRelativePath(resolved) && lowerPaths.count(lower(resolved)) != 0,
            "A disc companion is missing from the downloaded set.");
}

void checkDescriptors(const std::vector<File> &files, const fs::path &staging)
{
    std::set<std::string> lowerPaths;
    for (const File &file : files)
        lowerPaths.insert(lower(file.relativePath));

    for (const File &file : files) {
        const std::string ext = pathExt(file.relativePath);
        if (ext != "cue" && ext != "m3u")
            continue;
        require(file.size <= kMaxDescriptorBytes, "A disc descriptor is too large.");
        std::string content;
        bool tooLarge = false;
        require(readSmallFile(staging / u8path(file.relativePath), kMaxDescriptorBytes, content, tooLarge),
                "Could not read a disc descriptor.");
        require(!tooLarge, "A disc descriptor is too large.");

        size_t references = 0;
        if (ext == "cue") {
            for (const std::string_view raw : text::lines(content)) {
                const std::string line(raw);
                const size_t start = line.find_first_not_of(" \t\r");
                if (start == std::string::npos || lower(line.substr(start, 4)) != "file")
                    continue;
                const size_t open = line.find('"', start + 4);
                const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
                require(close != std::string::npos, "Disc FILE entries must use quoted companion names.");
                checkReference(file, line.substr(open + 1, close - open - 1), lowerPaths);
                references++;
            }
        } else {
            for (const std::string &entry : parseM3u(content, "")) {
                require(pathExt(entry) != "m3u", "Nested disc playlists are unsupported.");
                checkReference(file, entry, lowerPaths);
                references++;
            }
        }
        require(references > 0, "The disc descriptor has no companion files.");
    }
}

std::string namespaceGameFiles(std::vector<File> &files, const std::string &launch, const fs::path &staging,
                               const std::string &identity)
{
    const bool playlistGame = pathExt(launch) == "m3u";
    std::map<std::string, std::string> renamed;
    std::vector<std::pair<size_t, std::string>> plan;
    for (size_t i = 0; i < files.size(); i++) {
        const std::string &path = files[i].relativePath;
        std::string key;
        if (path == launch)
            key = identity;
        else if (playlistGame && isDiscImageExt(pathExt(path)))
            key = identity + "\n" + path;
        else
            continue;
        const std::string spaced = spacedName(path, key);
        renamed[lower(path)] = spaced;
        plan.emplace_back(i, spaced);
    }

    if (playlistGame) {
        for (File &file : files) {
            if (pathExt(file.relativePath) != "m3u")
                continue;
            const std::string written = rewritePlaylist(file, staging, renamed);
            file.size = written.size();
            file.sha256 = sha256Hex(written.data(), written.size());
        }
    }

    std::string newLaunch = launch;
    for (const auto &[index, spaced] : plan) {
        File &file = files[index];
        const fs::path destination = staging / u8path(spaced);
        require(!existsNoFollow(destination), "The game contains a conflicting launch filename.");
        fs::rename(staging / u8path(file.relativePath), destination);
        if (file.relativePath == launch)
            newLaunch = spaced;
        file.relativePath = spaced;
    }
    return newLaunch;
}

std::string fileHash(const fs::path &file)
{
    std::unique_ptr<FILE, int (*)(FILE *)> in(fopen(file.c_str(), "rb"), fclose);
    require(in != nullptr, "Could not read a downloaded file.");
    Sha256 hash;
    std::vector<uint8_t> buffer(kHashReadBytes);
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), in.get())) > 0)
        hash.update(buffer.data(), got);
    require(feof(in.get()) && !ferror(in.get()), "Could not read a downloaded file.");
    return hash.hexDigest();
}

bool cachedFilesMatch(const fs::path &folder, const fs::path &base, const std::vector<File> &files)
{
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory)
        return false;
    for (const File &file : files) {
        const fs::path path = folder / u8path(file.relativePath);
        for (fs::path step = path; step != base && step != step.parent_path(); step = step.parent_path())
            if (fs::is_symlink(fs::symlink_status(step, ec)))
                return false;
        if (fs::symlink_status(path, ec).type() != fs::file_type::regular)
            return false;
        const uintmax_t length = fs::file_size(path, ec);
        if (ec || length != file.size || fileHash(path) != file.sha256)
            return false;
    }
    return true;
}

std::string downloadFiles(const std::string &origin, const std::string &token, const Fetch &fetch,
                          std::vector<File> &files, const std::string &launch, uint64_t total, const fs::path &root,
                          const std::string &identity, bool gameMode, const std::atomic<bool> *cancel,
                          const Progress &progress)
{
    checkCancel(cancel);
    // The planning refuses such paths already; nothing is created from one.
    for (const File &file : files)
        require(safeRelativePath(file.relativePath), "The game contains unsafe file names.");
    const fs::path base = root / sha256Hex(identity.data(), identity.size());
    CreatedFolders created(root, base);
    StagingFolder staging(createStaging(base));

    uint64_t done = 0;
    for (File &file : files)
        transferFile(origin, token, fetch, file, staging.path, done, total, cancel, progress);

    std::string launchName = launch;
    if (gameMode) {
        checkDescriptors(files, staging.path);
        launchName = namespaceGameFiles(files, launch, staging.path, identity);
        checkDescriptors(files, staging.path);
    }

    std::string manifest;
    for (const File &file : files)
        manifest += file.relativePath + "\n" + file.sha256 + "\n";
    checkCancel(cancel);
    const fs::path published = publish(staging, base, sha256Hex(manifest.data(), manifest.size()), files);
    created.kept = true;
    return utf8(published / u8path(launchName));
}

}  // namespace cx::tks
