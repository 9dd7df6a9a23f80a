// Patched cartridges on disk: a new copy that never overwrites anything, and
// the base file replaced in place after its bytes were saved beside it.
// Every output is first written into a private staging folder next to its
// destination and published by hard link or exclusive creation (a new file)
// or by one rename (the replacement), so nobody ever sees it half written.
#include "cheats/ips.h"

#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_timer.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

namespace cx {
namespace ips {

namespace {

const char kCopyFailed[] = "Could not save a new copy. Choose a writable folder without an existing copy.";
const int kStagingAttempts = 32;
const size_t kWritePiece = 1u << 20;

bool g_hardLinks = true;
std::function<void()> g_beforeFinalMove;

std::string parentFolder(const std::string &path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

// Commits a folder's entries, so a new name in it survives a crash.
void syncFolder(const std::string &folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

// Writes every byte to a file made here (it must not exist), in pieces of at
// most 1 MiB, commits it and closes it. A file this call made is removed
// again when anything fails; an existing one is never touched.
bool writeNewFile(const std::string &path, const std::vector<uint8_t> &bytes, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const size_t piece = std::min(kWritePiece, bytes.size() - done);
        const ssize_t n = ::write(fd, bytes.data() + done, piece);
        if (n > 0)
            done += (size_t)n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok)
        unlink(path.c_str());
    return ok;
}

// Whether the file's bytes are still exactly these, and the path names a
// regular file itself (not a link to one).
bool stillRegularWith(const std::string &path, const std::vector<uint8_t> &bytes)
{
    struct stat st;
    std::vector<uint8_t> now;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && readBounded(path, kMaxBaseFile, now) &&
           now == bytes;
}

// One output staged beside its destination; the staging folder and its file
// go away with the object, whatever happened.
class StagedFile
{
public:
    StagedFile() = default;
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;
    ~StagedFile()
    {
        if (directory.empty())
            return;
        unlink(file.c_str());
        rmdir(directory.c_str());
    }

    // Makes a staging folder in the destination's folder and writes the
    // bytes there; keeps a pointer to them for publishNew's copy.
    bool write(const std::string &destination, const std::vector<uint8_t> &data)
    {
        const std::string parent = parentFolder(destination);
        std::string made;
        for (int attempt = 0; attempt < kStagingAttempts && made.empty(); attempt++) {
            const std::string candidate = (std::filesystem::path(parent) /
                                           (".cx-ips-" + std::to_string(SDL_GetPerformanceCounter()) + "-" +
                                            std::to_string(attempt)))
                                              .string();
            if (mkdir(candidate.c_str(), 0700) == 0)
                made = candidate;
            else if (errno != EEXIST)
                return false;
        }
        if (made.empty())
            return false;
        directory = made;
        file = (std::filesystem::path(made) / "cartridge").string();
        bytes = &data;
        // Made like any new file of the user's, so a copy published by hard
        // link gets the permissions the user's mask gives.
        return writeNewFile(file, data, 0666);
    }

    // Makes the staged content appear at the destination, which must not
    // exist: by hard link, or by an exclusive copy where the file system
    // has none.
    bool publishNew(const std::string &destination) const
    {
        if (file.empty())
            return false;
        if (g_hardLinks) {
            if (link(file.c_str(), destination.c_str()) == 0) {
                syncFolder(parentFolder(destination));
                return true;
            }
            if (errno != EXDEV && errno != EPERM && errno != ENOTSUP && errno != EMLINK && errno != ENOSYS)
                return false;
        }
        if (!bytes || !writeNewFile(destination, *bytes, 0600))
            return false;
        struct stat st;
        if (stat(file.c_str(), &st) == 0)
            chmod(destination.c_str(), st.st_mode & 07777);
        syncFolder(parentFolder(destination));
        return true;
    }

    std::string directory;
    std::string file;
    const std::vector<uint8_t> *bytes = nullptr;
};

bool replaceError(std::string &error, const char *text)
{
    error = text;
    return false;
}

}  // namespace

std::string recoveryPath(const std::string &path)
{
    return path + ".ips-original";
}

void setHardLinksForTest(bool on)
{
    g_hardLinks = on;
}

void setBeforeFinalMoveForTest(std::function<void()> hook)
{
    g_beforeFinalMove = std::move(hook);
}

bool saveCopy(const Cartridge &cart, const std::string &path, std::string &error)
{
    StagedFile staged;
    if (cart.patchedBytes.empty() || !staged.write(path, cart.patchedBytes) || !staged.publishNew(path)) {
        error = kCopyFailed;
        return false;
    }
    return true;
}

bool canReplace(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0)
        return false;
    struct stat recovery;
    if (lstat(recoveryPath(path).c_str(), &recovery) == 0 || errno != ENOENT)
        return false;
    SDL_IOStream *io = SDL_IOFromFile(path.c_str(), "r+b");
    return io && SDL_CloseIO(io);
}

bool replace(const Cartridge &cart, std::string &error)
{
    const std::string &base = cart.basePath;
    const std::string recovery = recoveryPath(base);
    if (cart.patchedBytes.empty() || cart.patchedBytes == cart.baseBytes)
        return replaceError(error, "There are no patched bytes to replace the original with");
    if (!canReplace(base))
        return replaceError(error, "Replacement requires a writable regular file without an existing recovery copy");
    std::vector<uint8_t> now;
    if (!readBounded(base, kMaxBaseFile, now) || now != cart.baseBytes)
        return replaceError(error, "The original changed since the patch was prepared");
    std::vector<uint8_t>().swap(now);

    StagedFile original;
    StagedFile patched;
    if (!original.write(recovery, cart.baseBytes) || !patched.write(base, cart.patchedBytes))
        return replaceError(error, "Could not stage the patched cartridge and recovery copy");
    struct stat st;
    if (stat(base.c_str(), &st) != 0)
        return replaceError(error, "Could not read original cartridge permissions");
    const mode_t mode = st.st_mode & 07777;
    if (chmod(original.file.c_str(), mode) != 0 || chmod(patched.file.c_str(), mode) != 0)
        return replaceError(error, "Could not preserve original cartridge permissions");
    if (!original.publishNew(recovery))
        return replaceError(error, "Could not publish the recovery copy. Original left intact.");

    if (g_beforeFinalMove)
        g_beforeFinalMove();
    if (stillRegularWith(base, cart.baseBytes) && rename(patched.file.c_str(), base.c_str()) == 0) {
        syncFolder(parentFolder(base));
        return true;
    }
    unlink(recovery.c_str());
    return replaceError(error, "The original changed or could not be replaced");
}

}  // namespace ips
}  // namespace cx
