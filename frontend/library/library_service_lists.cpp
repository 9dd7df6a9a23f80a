// The library service's favourites and recently played: library entries
// turned into list items, the store's changes with their failures on the
// status line, and the lists resolved against the current entries.
#include "library/library_service.h"

#include "host/paths.h"

#include <ctime>
#include <filesystem>
#include <system_error>

namespace cx {

namespace {

const char kListsFavoritesUnsaved[] = "Could not save the favorites list";
const char kListsRecentsUnsaved[] = "Could not save the recently played list";

long long listsNow()
{
    return (long long)std::time(nullptr);
}

}  // namespace

bool LibraryService::isFavorite(const lib::Entry &entry) const
{
    return lib::hasFavorite(store.lists, lib::userItemFor(entry, 0));
}

bool LibraryService::isRecent(const lib::Entry &entry) const
{
    return lib::hasRecent(store.lists, lib::userItemFor(entry, 0));
}

void LibraryService::setFavorite(const lib::Entry &entry, bool on)
{
    if (entry.section == lib::Bios)
        return;
    if (!store.setFavorite(lib::userItemFor(entry, listsNow()), on))
        setStatus(kListsFavoritesUnsaved);
}

void LibraryService::removeRecent(const lib::Entry &entry)
{
    if (!store.removeRecent(lib::userItemFor(entry, 0)))
        setStatus(kListsRecentsUnsaved);
}

bool LibraryService::clearRecents()
{
    const bool saved = store.clearRecents();
    if (!saved)
        setStatus(kListsRecentsUnsaved);
    return saved;
}

void LibraryService::noteLaunched(const std::string &path)
{
    if (path.empty())
        return;
    if (!started) {
        // A game from the command line opens before the library starts.
        if (!stopping.load())
            launchedBeforeStart = path;
        return;
    }
    lib::UserItem item;
    if (entries.empty()) {
        // Nothing scanned yet: the path and its stem are all there is.
        item.path = path;
        item.title = pathStem(path);
        item.time = listsNow();
    } else {
        const lib::Entry *found = nullptr;
        for (const lib::Entry &entry : entries) {
            if (entry.section != lib::Bios && entry.file.path == path) {
                found = &entry;
                break;
            }
        }
        // The same file by another way (a link, a folder added through
        // one): only entries of that file name are asked.
        if (!found) {
            const auto fileName = [](const std::string &file) { return file.substr(pathDir(file).size()); };
            const std::string name = fileName(path);
            for (const lib::Entry &entry : entries) {
                std::error_code ec;
                if (entry.section != lib::Bios && fileName(entry.file.path) == name &&
                    std::filesystem::equivalent(entry.file.path, path, ec)) {
                    found = &entry;
                    break;
                }
            }
        }
        // A file outside the library is not a library game to return to.
        if (!found)
            return;
        item = lib::userItemFor(*found, listsNow());
    }
    if (!store.recordPlay(item))
        setStatus(kListsRecentsUnsaved);
}

void LibraryService::resolveLists()
{
    const uint32_t revision = (uint32_t)store.revision;
    if (revision == resolvedStoreVersion && entriesVersion == resolvedEntriesVersion)
        return;
    resolvedStoreVersion = revision;
    resolvedEntriesVersion = entriesVersion;
    favorites = lib::resolveUserItems(store.lists.favorites, entries);
    lib::sortByTitle(favorites);
    recents = lib::resolveUserItems(store.lists.recents, entries);
}

const std::vector<lib::Resolved> &LibraryService::favoriteEntries()
{
    resolveLists();
    return favorites;
}

const std::vector<lib::Resolved> &LibraryService::recentEntries()
{
    resolveLists();
    return recents;
}

}  // namespace cx
