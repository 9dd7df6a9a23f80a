#include "host/paths.h"

#include <SDL3/SDL.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace cx {

namespace {

bool endsWithSeparator(const std::string &dir)
{
    return !dir.empty() && (dir.back() == '/' || dir.back() == '\\');
}

bool createFolder(const std::string &dir, std::string &error)
{
    if (SDL_CreateDirectory(dir.c_str()))
        return true;
    error = "cannot create " + dir + ": " + SDL_GetError();
    return false;
}

}  // namespace

bool Paths::resolve(const std::string &dataDirArg, std::string &error)
{
    const char *base = SDL_GetBasePath();
    return resolveFrom(dataDirArg, base ? base : "", error);
}

bool Paths::resolveFrom(const std::string &dataDirArg, const std::string &exeDir, std::string &error)
{
    portable = false;
    std::string dir;
    if (!dataDirArg.empty()) {
        dir = dataDirArg;
    } else {
        SDL_PathInfo info;
        if (!exeDir.empty() && SDL_GetPathInfo((exeDir + "portable.txt").c_str(), &info) &&
            info.type == SDL_PATHTYPE_FILE) {
            dir = exeDir + "data/";
            portable = true;
        } else {
            char *pref = SDL_GetPrefPath(nullptr, "Corvane");
            if (!pref) {
                error = std::string("SDL_GetPrefPath failed: ") + SDL_GetError();
                return false;
            }
            dir = pref;
            SDL_free(pref);
        }
    }
    if (!endsWithSeparator(dir))
        dir += '/';

    dataDir = dir;
    savesDir = dir + "saves/";
    statesDir = dir + "states/";
    systemDir = dir + "system/";
    configFile = dir + "config.ini";
    imguiFile = dir + "imgui.ini";

    for (const std::string *folder : {&dataDir, &savesDir, &statesDir, &systemDir})
        if (!createFolder(*folder, error))
            return false;
    return true;
}

bool Paths::applyInstance(int n, std::string &error)
{
    instance = n > 0 ? n : 1;
    if (n <= 1)
        return true;
    const std::string num = std::to_string(n);
    sharedSavesDir = savesDir;
    savesDir = savesDir + "instance-" + num + "/";
    imguiFile = dataDir + "imgui-" + num + ".ini";
    instanceConfigFile = dataDir + "config-" + num + ".ini";
    return createFolder(savesDir, error);
}

std::string absolutePath(const std::string &path)
{
    // std::filesystem on Linux treats only "/" as a separator, so a backslash
    // stays part of a name here, while pathStem, pathExt and pathDir still split
    // at it (paths written on Windows keep working there).
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        return path;
    return abs.lexically_normal().string();
}

namespace {

// A path holding a NUL byte names no file: the system calls would see only
// the part before it, a different file.
bool holdsNul(const std::string &path)
{
    return path.find('\0') != std::string::npos;
}

}  // namespace

bool fileExists(const std::string &path)
{
    if (holdsNul(path))
        return false;
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

std::string byteSizeText(uint64_t bytes)
{
    const uint64_t mib = bytes >> 20, rest = bytes & 0xFFFFF;
    if (mib == 0)
        return (rest % 1024 == 0 && rest != 0) ? std::to_string(rest / 1024) + " KiB" : std::to_string(rest) + " bytes";
    if (rest == 0)
        return std::to_string(mib) + " MiB";
    return std::to_string(mib) + " MiB and " + std::to_string(rest) + " bytes";
}

bool readFile(const std::string &path, std::vector<uint8_t> &out, uint64_t maxBytes, std::string *error,
              ReadFailure *failure)
{
    const auto fail = [&](ReadFailure why, std::string text) {
        if (error)
            *error = std::move(text);
        if (failure)
            *failure = why;
        return false;
    };
    if (failure)
        *failure = ReadFailure::None;
    if (holdsNul(path))
        return fail(ReadFailure::Unreadable, "cannot read " + path);
    // The status decides before anything is opened: opening a FIFO waits
    // for a writer, and opening a device may do something by itself.
    struct stat before;
    if (stat(path.c_str(), &before) != 0)
        return fail(ReadFailure::Unreadable, "cannot read " + path + ": " + strerror(errno));
    if (!S_ISREG(before.st_mode))
        return fail(ReadFailure::NotRegular, path + " is not a regular file");
    if ((uint64_t)before.st_size > maxBytes)
        return fail(ReadFailure::TooLarge, path + " is over " + byteSizeText(maxBytes));
    // Non-blocking, and checked again once open: the name may have been
    // given to something else in between.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(ReadFailure::Unreadable, "cannot read " + path + ": " + strerror(errno));
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return fail(ReadFailure::NotRegular, path + " is not a regular file");
    }
    // Read to the end, never past the limit: a file that grows while it is
    // read is refused once it passes it.
    std::vector<uint8_t> bytes;
    bytes.reserve((size_t)std::min<uint64_t>((uint64_t)opened.st_size, maxBytes));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int readError = errno;
            close(fd);
            return fail(ReadFailure::Unreadable, "cannot read " + path + ": " + strerror(readError));
        }
        if (n == 0)
            break;
        if ((uint64_t)n > maxBytes - bytes.size()) {
            close(fd);
            return fail(ReadFailure::TooLarge, path + " is over " + byteSizeText(maxBytes));
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    close(fd);
    out.swap(bytes);
    return true;
}

bool writeFileAtomic(const std::string &path, const void *data, size_t size, std::string *error)
{
    const auto fail = [error](int code) {
        if (error)
            *error = strerror(code);
        return false;
    };
    if (holdsNul(path))
        return fail(EINVAL);
    const std::string tmp = path + "." + std::to_string(processId()) + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return fail(errno);
    const uint8_t *bytes = (const uint8_t *)data;
    size_t done = 0;
    int code = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            code = n < 0 ? errno : EIO;
            break;
        }
        done += (size_t)n;
    }
    // A full disc may only show at the close.
    if (close(fd) != 0 && code == 0 && errno != EINTR)
        code = errno;
    if (code == 0 && rename(tmp.c_str(), path.c_str()) == 0)
        return true;
    if (code == 0)
        code = errno;
    // A write that failed part-way must not leave a partial file behind.
    unlink(tmp.c_str());
    return fail(code);
}

int processId()
{
    return (int)getpid();
}

}  // namespace cx
