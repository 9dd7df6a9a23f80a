/*
 * Finds installed font faces. systemFontDirs lists an operating system's font folders from fixed
 * paths and environment variables. walk gathers font files from those folders depth first within a
 * file budget, and scanFontDirs reads every face of each file, drops repeated display names and
 * sorts the rest. FontIndex runs this scan once on its own thread and publishes the finished list
 * under its mutex as one shared pointer. The process-wide wrappers share a single index: start
 * comes first, and finish is called before SDL shuts down.
 */
#include "fonts/fonts_system.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_thread.h>

#include <algorithm>
#include <exception>
#include <set>
#include <system_error>

namespace cx {
namespace fonts {

namespace {

// Folders below a root that are still walked: the root is depth 0.
constexpr int kMaxWalkDepth = 4;
// The file budget of the background scan.
constexpr uint64_t kScanBudget = 8000;

bool hasFontExt(const std::string &name)
{
    return hasFontExtension(name);
}

// Adds "/" unless the path already ends in either separator. An empty path stays empty, so callers
// test for empty first.
std::string withSlash(std::string path)
{
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path;
}

// A linear search keeps only the first occurrence, so the walk order is the order in which folders
// are first named.
void addDir(std::vector<std::string> &dirs, const std::string &dir)
{
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
        dirs.push_back(dir);
}

// Gathers each entry's name. A null name becomes "", which walk skips along with the names that
// begin with ".".
SDL_EnumerationResult SDLCALL collectName(void *userdata, const char *, const char *name)
{
    static_cast<std::vector<std::string> *>(userdata)->push_back(name ? name : "");
    return SDL_ENUM_CONTINUE;
}

// Depth first: a folder's own font files, in byte order of their names, then
// each subfolder in the same order. An unreadable folder or entry adds
// nothing; the budget ends the walk wherever it is reached.
void walk(const std::string &dir, int depth, uint64_t maxFiles, std::vector<std::string> &files,
          std::set<std::string> &seen)
{
    // With kMaxWalkDepth at 4, a root's folders are read down to depth 4; depth 5 is not read.
    if (depth > kMaxWalkDepth || files.size() >= maxFiles)
        return;
    const std::string base = withSlash(dir);
    std::vector<std::string> names;
    SDL_EnumerateDirectory(dir.c_str(), collectName, &names);
    // Sorting bytewise makes the budget cut the list at the same place for the same folder
    // contents, whatever order the directory returns.
    std::sort(names.begin(), names.end());
    std::vector<std::string> subfolders;
    for (const std::string &name : names) {
        if (files.size() >= maxFiles)
            break;
        if (name.empty() || name[0] == '.')
            continue;
        const std::string path = base + name;
        SDL_PathInfo info;
        if (!SDL_GetPathInfo(path.c_str(), &info))
            continue;
        if (info.type == SDL_PATHTYPE_DIRECTORY) {
            subfolders.push_back(path);
        } else if (info.type == SDL_PATHTYPE_FILE && hasFontExt(name) && seen.insert(path).second) {
            files.push_back(path);
        }
    }
    // Subfolders are walked only after all of this folder's files, each one level deeper.
    for (const std::string &folder : subfolders)
        walk(folder, depth + 1, maxFiles, files, seen);
}

// One function-local index for the process. Its destructor joins a scan still running at exit.
FontIndex &index()
{
    static FontIndex i;
    return i;
}

}  // namespace

std::vector<std::string> systemFontDirs(Os os, const Probe &probe)
{
    // A probe without env reads every variable as empty.
    auto env = [&probe](const char *name) { return probe.env ? probe.env(name) : std::string(); };
    std::vector<std::string> dirs;
    switch (os) {
    case Os::Mac: {
        addDir(dirs, "/System/Library/Fonts/");
        addDir(dirs, "/System/Library/Fonts/Supplemental/");
        addDir(dirs, "/Library/Fonts/");
        const std::string home = env("HOME");
        if (!home.empty())
            addDir(dirs, withSlash(home) + "Library/Fonts/");
        break;
    }
    case Os::Windows: {
        // The order is WINDIR, then SystemRoot, then C:\Windows. The result gets "/" appended, so
        // the last case gives "C:\Windows/Fonts/".
        std::string windows = env("WINDIR");
        if (windows.empty())
            windows = env("SystemRoot");
        if (windows.empty())
            windows = "C:\\Windows";
        addDir(dirs, withSlash(windows) + "Fonts/");
        const std::string local = env("LOCALAPPDATA");
        if (!local.empty())
            addDir(dirs, withSlash(local) + "Microsoft/Windows/Fonts/");
        break;
    }
    case Os::Linux: {
        addDir(dirs, "/usr/share/fonts/");
        addDir(dirs, "/usr/local/share/fonts/");
        const std::string home = env("HOME");
        // XDG_DATA_HOME falls back to HOME/.local/share. With neither set, no user data folder is
        // added.
        std::string dataHome = env("XDG_DATA_HOME");
        if (dataHome.empty() && !home.empty())
            dataHome = withSlash(home) + ".local/share";
        if (!dataHome.empty())
            addDir(dirs, withSlash(dataHome) + "fonts/");
        if (!home.empty())
            addDir(dirs, withSlash(home) + ".fonts/");
        const std::string dataDirs = env("XDG_DATA_DIRS");
        size_t start = 0;
        // Splits the colon list. For example, "/usr/share:/opt/x" adds "/usr/share/fonts/" (a
        // repeat that addDir drops) and "/opt/x/fonts/". Empty parts from "::" or a trailing colon
        // add nothing. After the last part, start passes the size and the loop ends.
        while (start <= dataDirs.size() && !dataDirs.empty()) {
            size_t colon = dataDirs.find(':', start);
            if (colon == std::string::npos)
                colon = dataDirs.size();
            const std::string part = dataDirs.substr(start, colon - start);
            if (!part.empty())
                addDir(dirs, withSlash(part) + "fonts/");
            start = colon + 1;
        }
        break;
    }
    }
    return dirs;
}

std::vector<SystemFont> scanFontDirs(const std::vector<std::string> &dirs, uint64_t maxFiles)
{
    std::vector<std::string> files;
    std::set<std::string> seen;
    // All folders share one budget, so once it is spent the later folders are not walked at all.
    for (const std::string &dir : dirs)
        if (files.size() < maxFiles)
            walk(dir, 0, maxFiles, files, seen);

    std::vector<SystemFont> faces;
    std::set<std::string> names;
    // The first face with a given folded full name wins, so earlier folders and earlier files in
    // walk order take precedence.
    auto keep = [&](SystemFont &&face) {
        if (names.insert(foldAscii(face.fullName)).second)
            faces.push_back(std::move(face));
    };
    for (const std::string &path : files) {
        SystemFont first;
        int count = 1;
        // Face 0 also reports the file's face count. If face 0 is refused, the rest of a
        // collection is not read.
        if (!readFaceInfo(path, 0, first, &count) || count <= 0)
            continue;
        keep(std::move(first));
        for (int k = 1; k < count; k++) {
            SystemFont face;
            if (readFaceInfo(path, k, face, nullptr))
                keep(std::move(face));
        }
    }
    // Sorting happens only after deduplication, so which duplicate survives depends on walk order,
    // not on the sort.
    std::sort(faces.begin(), faces.end(), systemFontBefore);
    return faces;
}

// The scan thread: folders, the scan, then one locked store of the finished
// list. A scan that fails publishes an empty list, so readers stop waiting.
struct FontIndex::Scan {
    FontIndex *index;
    std::function<std::vector<std::string>()> dirs;

    void operator()()
    {
        // Every path below assigns a list, so ready becomes true even when the scan fails.
        FontList list;
        try {
            // The folder function runs here, on the scan thread, so systemFontDirs reads the
            // environment off the calling thread.
            const std::vector<std::string> folders = dirs ? dirs() : std::vector<std::string>();
            list = std::make_shared<const std::vector<SystemFont>>(scanFontDirs(folders, kScanBudget));
        } catch (const std::exception &) {
            list = std::make_shared<const std::vector<SystemFont>>();
        }
        {
            std::lock_guard<std::mutex> lock(index->mutex);
            index->fonts = std::move(list);
        }
        // SDL keeps per-thread data (its error text) for threads it did not
        // start until they hand it back.
        SDL_CleanupTLS();
    }
};

FontIndex::~FontIndex()
{
    if (worker.joinable())
        worker.join();
}

void FontIndex::start(std::function<std::vector<std::string>()> dirs)
{
    // The lock is held while the thread is created. The scan's publish waits on this lock, so
    // fonts is never written from two places at once.
    std::lock_guard<std::mutex> lock(mutex);
    if (started)
        return;
    // This is set before the thread is attempted, so a failed creation is not retried by later
    // calls.
    started = true;
    try {
        worker = std::thread(Scan{this, std::move(dirs)});
    } catch (const std::system_error &) {
        // No thread to scan with: an empty list instead of a scan that never
        // ends.
        fonts = std::make_shared<const std::vector<SystemFont>>();
    }
}

void FontIndex::finish()
{
    // Joined outside the lock, which the scan takes to publish.
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Moving the thread out leaves worker empty, so a second finish or the destructor finds
        // nothing to join.
        running = std::move(worker);
    }
    if (!running.joinable())
        return;
    // The hook runs only when there is a scan thread to wait for.
    if (finishHook)
        finishHook();
    running.join();
}

bool FontIndex::ready() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return fonts != nullptr;
}

FontList FontIndex::list() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return fonts;
}

void systemFontsStart()
{
    index().start([] { return systemFontDirs(hostOs(), systemProbe()); });
}

bool systemFontsReady()
{
    return index().ready();
}

FontList systemFonts()
{
    return index().list();
}

void systemFontsFinish()
{
    index().finish();
}

}  // namespace fonts
}  // namespace cx
