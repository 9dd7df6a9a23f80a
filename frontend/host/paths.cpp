#include "host/paths.h"

#include <SDL3/SDL.h>

#include <unistd.h>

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

bool readFile(const std::string &path, std::vector<uint8_t> &out)
{
    if (holdsNul(path))
        return false;
    size_t size = 0;
    void *data = SDL_LoadFile(path.c_str(), &size);
    if (!data)
        return false;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    out.assign(bytes, bytes + size);
    SDL_free(data);
    return true;
}

bool writeFileAtomic(const std::string &path, const void *data, size_t size)
{
    if (holdsNul(path))
        return false;
    const std::string tmp = path + "." + std::to_string(processId()) + ".tmp";
    if (!SDL_SaveFile(tmp.c_str(), size ? data : "", size)) {
        // A write that failed part-way must not leave a partial file behind.
        SDL_RemovePath(tmp.c_str());
        return false;
    }
    if (SDL_RenamePath(tmp.c_str(), path.c_str()))
        return true;
    SDL_RemovePath(tmp.c_str());
    return false;
}

int processId()
{
    return (int)getpid();
}

}  // namespace cx
