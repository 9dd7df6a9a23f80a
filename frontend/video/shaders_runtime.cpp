// The shader runtime, librashader, found and checked at run time: the search
// for the library, the checks of its binary interface and entry points, the
// table of resolved functions, the text of its error objects and the OpenGL
// lookup handed to it. The program never links the runtime, so everything
// else works, with the plain picture, when it is missing or unusable.
#include "video/shaders.h"

#include "host/paths.h"
#include "host/text_util.h"
#include "video/shaders_impl.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_video.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace cx {

namespace {

// The only binary interface whose records this build knows.
constexpr LIBRASHADER_ABI_VERSION kLibraAbi = 2;
// Error texts longer than this are cut: they end up in notices and panels.
constexpr size_t kErrorTextMax = 2000;

// Looks one entry point up; a missing one is added to missing, after ", "
// when missing already names one.
template <class Fn>
bool loadSym(SDL_SharedObject *handle, const char *name, Fn &slot, std::string &missing)
{
    const SDL_FunctionPointer fn = SDL_LoadFunction(handle, name);
    if (!fn) {
        if (!missing.empty())
            missing += ", ";
        missing += name;
        return false;
    }
    slot = reinterpret_cast<Fn>(fn);
    return true;
}

bool isFolder(const std::string &path)
{
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_DIRECTORY;
}

std::string libraryIn(const std::string &folder)
{
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + ShaderChain::libraryFileName();
}

bool folderOpenToOthers(const std::filesystem::path &file)
{
    std::filesystem::path folder = file.parent_path();
    while (!folder.empty()) {
        struct stat st;
        // Without the sticky bit anyone may rename or replace what lies in
        // a folder that others can write.
        if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) &&
            !(st.st_mode & S_ISVTX))
            return true;
        const std::filesystem::path up = folder.parent_path();
        if (up == folder)
            break;
        folder = up;
    }
    return false;
}

// Loading a library runs its code in this program, so a file that other
// users could have written, or put in place, is not loaded. Both the path as
// given and its real location are checked, so that a link in an open folder
// and a link to a file in one are refused alike.
bool writableByOthers(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return true; // it vanished since it was found: do not touch it
    if (st.st_mode & S_IWOTH)
        return true;
    if (folderOpenToOthers(std::filesystem::path(path)))
        return true;
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec || folderOpenToOthers(real);
}

}  // namespace

namespace libra {

std::string errorText(const libra_instance_t &table, libra_error_t error)
{
    std::string text = "unknown librashader error";
    char *written = nullptr;
    if (table.error_write(error, &written) == 0 && written) {
        text = written;
        table.error_free_string(&written);
    }
    table.error_free(&error);
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    // Never end inside a UTF-8 sequence.
    text.resize(text::utf8Cut(text, kErrorTextMax));
    return text;
}

void dropError(const libra_instance_t &table, libra_error_t error)
{
    if (error)
        table.error_free(&error);
}

const void *glLoader(const char *name)
{
    return reinterpret_cast<const void *>(SDL_GL_GetProcAddress(name));
}

}  // namespace libra

bool ShaderChain::probeLibrary(bool force)
{
    if (probed && !force)
        return libraryLoaded();
    // A loaded runtime stays for the life of the process; its objects may
    // still be in use.
    if (libraryLoaded())
        return true;
    probed = true;
    libraryDetail.clear();
    libraryPath.clear();
    libraryStatus = 2;

    std::vector<std::string> candidates;
    std::string where;
    const char *env = getenv("CX_LIBRASHADER");
    if (env && *env) {
        const std::string value = env;
        candidates.push_back(isFolder(value) ? libraryIn(value) : value);
        where = "CX_LIBRASHADER=" + value;
    } else {
        for (const std::string &dir : libraryDirs)
            if (!dir.empty())
                candidates.push_back(libraryIn(dir));
        // The bare name goes to the dynamic loader's own search.
        candidates.push_back(libraryFileName());
        where = "the app folder, the data folder and the system library path";
    }

    std::string failure; // the last one wins
    for (std::string candidate : candidates) {
        const bool isPath = candidate.find_first_of("/\\") != std::string::npos;
        if (isPath) {
            // What is checked is what gets loaded, whatever the current
            // folder does later.
            candidate = absolutePath(candidate);
            if (!fileExists(candidate))
                continue;
            if (writableByOthers(candidate)) {
                failure = candidate + ": writable by other users; not loaded";
                continue;
            }
        }
        SDL_SharedObject *handle = SDL_LoadObject(candidate.c_str());
        if (!handle) {
            if (isPath)
                failure = candidate + ": " + SDL_GetError();
            continue;
        }

        libra_instance_t table;
        std::string missing;
        loadSym(handle, "libra_instance_abi_version", table.instance_abi_version, missing);
        loadSym(handle, "libra_instance_api_version", table.instance_api_version, missing);
        if (!missing.empty()) {
            failure = candidate + " is not librashader (no " + missing + ")";
            SDL_UnloadObject(handle);
            continue;
        }
        const LIBRASHADER_ABI_VERSION abi = table.instance_abi_version();
        if (abi != kLibraAbi) {
            failure = candidate + " has librashader ABI " + std::to_string(abi) + ", this app needs " +
                      std::to_string(kLibraAbi);
            SDL_UnloadObject(handle);
            continue;
        }
        // Every one is looked up, so the text names all that are missing.
        loadSym(handle, "libra_preset_create_with_options", table.preset_create_with_options, missing);
        loadSym(handle, "libra_preset_free", table.preset_free, missing);
        loadSym(handle, "libra_preset_set_param", table.preset_set_param, missing);
        loadSym(handle, "libra_preset_get_runtime_params", table.preset_get_runtime_params, missing);
        loadSym(handle, "libra_preset_free_runtime_params", table.preset_free_runtime_params, missing);
        loadSym(handle, "libra_error_write", table.error_write, missing);
        loadSym(handle, "libra_error_free", table.error_free, missing);
        loadSym(handle, "libra_error_free_string", table.error_free_string, missing);
        loadSym(handle, "libra_gl_filter_chain_create", table.gl_filter_chain_create, missing);
        loadSym(handle, "libra_gl_filter_chain_frame", table.gl_filter_chain_frame, missing);
        loadSym(handle, "libra_gl_filter_chain_free", table.gl_filter_chain_free, missing);
        loadSym(handle, "libra_gl_filter_chain_set_param", table.gl_filter_chain_set_param, missing);
        if (!missing.empty()) {
            failure = candidate + " is too old or incomplete (missing " + missing + ")";
            SDL_UnloadObject(handle);
            continue;
        }

        // Every check passed: only now does the record change.
        impl->handle = handle;
        impl->libra = table;
        impl->libra.instanceLoaded = true;
        impl->loaded = true;
        libraryPath = candidate;
        const LIBRASHADER_API_VERSION api = table.instance_api_version();
        libraryApi = static_cast<uint32_t>(std::min<LIBRASHADER_API_VERSION>(api, UINT32_MAX));
        libraryStatus = 0;
        return true;
    }

    if (!failure.empty()) {
        libraryStatus = 3;
        libraryDetail = failure;
    } else {
        libraryStatus = 2;
        libraryDetail = std::string(libraryFileName()) + " not found (looked in " + where + ")";
    }
    return false;
}

bool ShaderChain::libraryLoaded() const
{
    return impl && impl->handle && impl->loaded;
}

bool ShaderChain::builtWithHeaders()
{
    return true;
}

bool ShaderChain::runtimeBundled()
{
    return false;
}

const char *ShaderChain::libraryFileName()
{
    return "librashader.so";
}

}  // namespace cx
