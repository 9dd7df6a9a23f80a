#include "library/library_lists.h"

#include "host/paths.h"
#include "host/text_util.h"

#include <SDL3/SDL_filesystem.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace cx {
namespace lib {

namespace {

const char kUserListsHeader[] =
    "# Corvane library lists: favorites and recently played.\n"
    "# kind <TAB> time <TAB> crc <TAB> key <TAB> path <TAB> title\n";

// A field as written: a tab, CR or LF inside it would break the row apart.
std::string userListsField(std::string text)
{
    for (char &c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

void userListsAppendRow(std::string &out, const char *kind, const UserItem &item)
{
    char head[64];
    snprintf(head, sizeof head, "%s\t%lld\t%08X\t", kind, (long long)item.time, (unsigned)item.crc);
    out += head;
    out += userListsField(item.key);
    out += '\t';
    out += userListsField(item.path);
    out += '\t';
    out += userListsField(item.title);
    out += '\n';
}

// An advisory lock on a file beside the lists, held by every running copy
// around its read-modify-write of the lists, so that two copies changing them
// at once cannot rename over each other's change. The lists file itself is
// never locked: it is replaced by a rename, and a lock on it would stay with
// the replaced file. When the lock file cannot be made (no folder, no
// rights) the change goes ahead unguarded; its write then fails as well.
class UserListsFileLock
{
public:
    explicit UserListsFileLock(const std::string &path)
    {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        // The other copies hold it only while they read and write one small
        // file, so waiting for it is short.
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                fd = -1;
                return;
            }
        }
    }
    UserListsFileLock(const UserListsFileLock &) = delete;
    UserListsFileLock &operator=(const UserListsFileLock &) = delete;
    ~UserListsFileLock()
    {
        // Closing the only descriptor of the open file releases the lock.
        if (fd >= 0)
            ::close(fd);
    }

private:
    int fd = -1;
};

// The path's regular file: its modification time in ns and its size.
bool userListsFileInfo(const std::string &path, int64_t &time, int64_t &size)
{
    SDL_PathInfo info;
    if (path.empty() || !SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE)
        return false;
    time = (int64_t)info.modify_time;
    size = (int64_t)info.size;
    return true;
}

}  // namespace

float clampTileScale(float scale)
{
    if (!std::isfinite(scale))
        return 1.0f;
    return std::clamp(scale, 0.5f, 2.5f);
}

int clampShowAs(int value, int fallback)
{
    return value >= 0 && value <= 3 ? value : fallback;
}

// ---- The lists as values ----------------------------------------------------

UserItem userItemFor(const Entry &entry, long long time)
{
    UserItem item;
    item.key = coverKey(entry);
    item.path = entry.file.path;
    item.title = entry.title;
    item.crc = entry.file.crc;
    item.time = time;
    return item;
}

bool sameGame(const UserItem &a, const UserItem &b)
{
    if (!a.path.empty() && a.path == b.path)
        return true;
    if (a.crc != 0 && a.crc == b.crc)
        return true;
    return !a.key.empty() && a.key == b.key;
}

bool hasFavorite(const UserLists &lists, const UserItem &item)
{
    return std::any_of(lists.favorites.begin(), lists.favorites.end(),
                       [&](const UserItem &f) { return sameGame(f, item); });
}

bool hasRecent(const UserLists &lists, const UserItem &item)
{
    return std::any_of(lists.recents.begin(), lists.recents.end(),
                       [&](const UserItem &r) { return sameGame(r, item); });
}

void setFavoriteIn(UserLists &lists, const UserItem &item, bool on)
{
    std::vector<UserItem> &favorites = lists.favorites;
    for (auto it = favorites.begin(); it != favorites.end();) {
        if (!sameGame(*it, item)) {
            ++it;
            continue;
        }
        if (!on) {
            it = favorites.erase(it);
            continue;
        }
        it->key = item.key;
        it->path = item.path;
        it->title = item.title;
        if (item.crc != 0)
            it->crc = item.crc;
        return;
    }
    if (on)
        favorites.push_back(item);
}

void recordPlayIn(UserLists &lists, const UserItem &item, unsigned long long limit)
{
    removeRecentIn(lists, item);
    lists.recents.insert(lists.recents.begin(), item);
    if (lists.recents.size() > limit)
        lists.recents.resize((size_t)limit);
}

void removeRecentIn(UserLists &lists, const UserItem &item)
{
    std::vector<UserItem> &recents = lists.recents;
    recents.erase(std::remove_if(recents.begin(), recents.end(), [&](const UserItem &r) { return sameGame(r, item); }),
                  recents.end());
}

std::string serializeUserLists(const UserLists &lists)
{
    std::string out = kUserListsHeader;
    for (const UserItem &item : lists.favorites)
        userListsAppendRow(out, "fav", item);
    for (const UserItem &item : lists.recents)
        userListsAppendRow(out, "rec", item);
    return out;
}

UserLists parseUserLists(const std::string &text)
{
    UserLists lists;
    for (const std::string_view raw : text::lines(text)) {
        std::string line(raw);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string fields[6];
        size_t start = 0;
        int cut = 0;
        for (; cut < 5; ++cut) {
            const size_t tab = line.find('\t', start);
            if (tab == std::string::npos)
                break;
            fields[cut] = line.substr(start, tab - start);
            start = tab + 1;
        }
        if (cut < 5)
            continue;
        // The title keeps any further tabs of a hand-edited row.
        fields[5] = line.substr(start);
        UserItem item;
        item.time = (int64_t)strtoll(fields[1].c_str(), nullptr, 10);
        item.crc = (uint32_t)strtoul(fields[2].c_str(), nullptr, 16);
        item.key = std::move(fields[3]);
        item.path = std::move(fields[4]);
        item.title = std::move(fields[5]);
        if (item.key.empty() && item.path.empty() && item.crc == 0)
            continue;
        if (fields[0] == "fav")
            lists.favorites.push_back(std::move(item));
        else if (fields[0] == "rec")
            lists.recents.push_back(std::move(item));
    }
    return lists;
}

std::vector<Resolved> resolveUserItems(const std::vector<UserItem> &items, const std::vector<Entry> &entries)
{
    std::map<std::string, size_t> byPath;
    std::map<uint32_t, std::vector<size_t>> byCrc;
    std::map<std::string, size_t> byKey;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        if (entry.section == Bios)
            continue;
        byPath.emplace(entry.file.path, i);
        if (entry.file.crc != 0)
            byCrc[entry.file.crc].push_back(i);
        byKey.emplace(coverKey(entry), i);
    }
    std::vector<bool> taken(entries.size(), false);
    std::vector<Resolved> rows;
    for (const UserItem &item : items) {
        size_t match = entries.size();
        bool decided = false;
        if (!item.path.empty()) {
            const auto it = byPath.find(item.path);
            if (it != byPath.end()) {
                // The file is still in the library: it alone decides.
                decided = true;
                if (!taken[it->second])
                    match = it->second;
            }
        }
        if (!decided && item.crc != 0) {
            const auto it = byCrc.find(item.crc);
            if (it != byCrc.end()) {
                for (const size_t i : it->second) {
                    if (!taken[i]) {
                        match = i;
                        decided = true;
                        break;
                    }
                }
            }
        }
        if (!decided && !item.key.empty()) {
            const auto it = byKey.find(item.key);
            if (it != byKey.end() && !taken[it->second])
                match = it->second;
        }
        if (match == entries.size())
            continue;
        taken[match] = true;
        rows.push_back(Resolved{&entries[match], item.time});
    }
    return rows;
}

void sortByTitle(std::vector<Resolved> &rows)
{
    std::vector<std::pair<std::string, Resolved>> keyed;
    keyed.reserve(rows.size());
    for (const Resolved &row : rows)
        keyed.emplace_back(row.entry ? lowerStr(row.entry->title) : std::string(), row);
    // std::string compares bytes as unsigned values, as a byte-wise title
    // order needs.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = keyed[i].second;
}

std::vector<Resolved> filterBySection(const std::vector<Resolved> &rows, Section section)
{
    std::vector<Resolved> out;
    for (const Resolved &row : rows)
        if (row.entry && row.entry->section == section)
            out.push_back(row);
    return out;
}

// ---- The lists bound to their file -------------------------------------------

bool UserStore::open(const std::string &file)
{
    path = file;
    lists = UserLists();
    fileTime = -1;
    fileSize = -1;
    ++revision;
    return read();
}

bool UserStore::read()
{
    int64_t time = -1;
    int64_t size = -1;
    // Asked before reading: a file replaced meanwhile then looks changed to
    // the next refresh, never the other way round.
    if (!userListsFileInfo(path, time, size)) {
        fileTime = -1;
        fileSize = -1;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!readFile(path, bytes))
        return false;
    lists = parseUserLists(std::string(bytes.begin(), bytes.end()));
    fileTime = time;
    fileSize = size;
    return true;
}

void UserStore::noteFile()
{
    int64_t time = -1;
    int64_t size = -1;
    if (userListsFileInfo(path, time, size)) {
        fileTime = time;
        fileSize = size;
    }
}

bool UserStore::write()
{
    if (path.empty())
        return false;
    const std::string text = serializeUserLists(lists);
    if (!writeFileAtomic(path, text.data(), text.size()))
        return false;
    // Remembered so that refresh does not take this write for another
    // copy's change.
    noteFile();
    return true;
}

bool UserStore::refresh()
{
    if (path.empty())
        return false;
    int64_t time = -1;
    int64_t size = -1;
    std::string before;
    if (!userListsFileInfo(path, time, size)) {
        if (fileTime == -1)
            return false;
        // The file was deleted: the lists went with it.
        before = serializeUserLists(lists);
        lists = UserLists();
        fileTime = -1;
        fileSize = -1;
    } else {
        // Nanoseconds, not whole seconds: another copy's rewrite within the
        // same second that keeps the size would otherwise go unseen.
        if (time == fileTime && size == fileSize)
            return false;
        before = serializeUserLists(lists);
        if (!read())
            return false;
    }
    if (serializeUserLists(lists) == before)
        return false;
    ++revision;
    return true;
}

template <class Change> bool UserStore::change(Change &&apply)
{
    if (path.empty())
        return false;
    const UserListsFileLock lock(path + ".lock");
    // Takes in what other copies changed, so that the write keeps it.
    if (!read())
        return false;
    apply(lists);
    ++revision;
    return write();
}

bool UserStore::setFavorite(const UserItem &item, bool on)
{
    return change([&](UserLists &l) { setFavoriteIn(l, item, on); });
}

bool UserStore::recordPlay(const UserItem &item)
{
    return change([&](UserLists &l) { recordPlayIn(l, item, kRecentLimit); });
}

bool UserStore::removeRecent(const UserItem &item)
{
    return change([&](UserLists &l) { removeRecentIn(l, item); });
}

bool UserStore::clearFavorites()
{
    return change([](UserLists &l) { l.favorites.clear(); });
}

bool UserStore::clearRecents()
{
    return change([](UserLists &l) { l.recents.clear(); });
}

}  // namespace lib
}  // namespace cx
