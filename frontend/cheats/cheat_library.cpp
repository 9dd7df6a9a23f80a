// The cheat manager's library: the cheat files of the library folders, the
// match of their names against the loaded game, and the set picker's status.
#include "cheats/cheats.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace cx {

namespace {

namespace fs = std::filesystem;

const char kCheatLibSubfolder[] = "Atari - Jaguar";  // the libretro database's folder for the console
const size_t kCheatLibSimilarMin = 5;  // shorter names match only exactly

// Adds the ".cht" files directly inside dir (any letter case; a link counts
// when it leads to a file) whose names are not taken yet. A listing error
// ends the folder quietly.
void cheatLibList(const fs::path &dir, std::set<std::string> &taken, std::vector<ChtRef> &refs)
{
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_regular_file(kindError))
            continue;
        const std::string file = it->path().filename().string();
        if (file.size() < 4 || text::asciiLower(file.substr(file.size() - 4)) != ".cht")
            continue;
        std::string name = file.substr(0, file.size() - 4);
        if (taken.insert(name).second)
            refs.push_back({std::move(name), it->path().string()});
    }
}

bool cheatLibIsDir(const fs::path &dir)
{
    std::error_code ec;
    return fs::is_directory(dir, ec);
}

// One of a and b contains the other, both long enough to mean something.
bool cheatLibSimilar(const std::string &a, const std::string &b)
{
    if (a.size() < kCheatLibSimilarMin || b.size() < kCheatLibSimilarMin)
        return false;
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

}  // namespace

void CheatManager::setLibraryDirs(const std::vector<std::string> &dirs)
{
    libraryDirs = dirs;
}

void CheatManager::rescan()
{
    refs.clear();
    std::set<std::string> taken;
    for (const std::string &dir : libraryDirs) {
        if (dir.empty() || !cheatLibIsDir(dir))
            continue;
        cheatLibList(dir, taken, refs);
        const fs::path sub = fs::path(dir) / kCheatLibSubfolder;
        if (cheatLibIsDir(sub))
            cheatLibList(sub, taken, refs);
    }
    std::sort(refs.begin(), refs.end(), [](const ChtRef &a, const ChtRef &b) {
        const std::string la = text::asciiLower(a.name), lb = text::asciiLower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    if (hasGame()) {
        pickSet();
        apply();
    }
}

void CheatManager::pickSet()
{
    exactMatches.clear();
    similarMatches.clear();
    const std::string title = normalizeTitle(game.title);
    // The file's name without folder and extension, as the library's names
    // are without ".cht": "Doom.j64" matches "Doom.cht".
    const std::string file = normalizeTitle(pathStem(game.file));
    for (size_t i = 0; i < refs.size(); i++) {
        const std::string name = normalizeTitle(refs[i].name);
        if (name.empty())
            continue;
        if ((!title.empty() && name == title) || (!file.empty() && name == file))
            exactMatches.push_back(i);
        else if (cheatLibSimilar(name, title) || cheatLibSimilar(name, file))
            similarMatches.push_back(i);
    }
    if (!setPinned)
        chosenSet = exactMatches.size() == 1 ? refs[exactMatches[0]].name : std::string();
    loadSelectedSet();
}

std::string CheatManager::setStatus() const
{
    if (setLoaded) {
        if (!set.error.empty())
            return set.error;
        if (refs.empty())
            return "No cheat files found.";
        if (!chosenSet.empty())
            return std::string();
    } else {
        if (refs.empty())
            return "No cheat files found.";
        if (!chosenSet.empty())
            return "The cheat set '" + chosenSet + "' is not in the library.";
    }
    if (exactMatches.size() > 1)
        return std::to_string(exactMatches.size()) + " cheat sets match this game; choose one.";
    if (exactMatches.empty())
        return "No cheat set matches this game by name; choose one if it has cheats.";
    return std::string();
}

}  // namespace cx
