// The games dashboard's records and the pure functions over them: readers of
// the service's games-list and progress replies, the merge of progress into
// the list, the title key and the match against the user's library, the
// games cache file, and the views, filters, sorts and texts the achievements
// window and TV mode show. Nothing here does I/O, keeps state or starts a
// thread; the dashboard service loads, saves and fetches.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cx {
namespace ra {

// One achievement of the loaded game, copied out of the client so the
// interface can filter, sort and draw it without the client lock.
struct AchRow {
    uint32_t id = 0;
    std::string title;
    std::string description;
    uint32_t points = 0;
    bool unlockedSoftcore = false;  // also set by a hardcore unlock
    bool unlockedHardcore = false;
    int64_t unlockTime = 0;  // seconds since 1970; 0 while locked
    int32_t bucket = 0;      // rcheevos' bucket type of the list it came from
    bool unsupported = false;
    bool unofficial = false;
    float rarity = 0.0f;  // percentage of players who unlocked it (softcore)
    int32_t type = 0;     // 0 standard, 1 missable, 2 progression, 3 win condition
    std::string progress; // the measured-progress text, or empty
    std::string badgeUrl;
    std::string badgeLockedUrl;
    uint64_t order = 0;  // position as built: the default order
};

// One game of a console's list at the service.
struct GameEntry {
    uint32_t id = 0;          // never 0 in a valid entry
    uint32_t consoleId = 0;   // 17 Jaguar, 77 Jaguar CD
    std::string title;
    uint32_t numAchievements = 0;  // 0: kept, but never shown or counted
    uint32_t numLeaderboards = 0;
    uint32_t points = 0;
    std::string imageUrl;
    std::vector<std::string> hashes;  // lower case
    // Set by applyProgress (also when the user has none for this game).
    bool progressKnown = false;
    uint32_t unlocked = 0;  // either mode: the larger of the two counts
    uint32_t unlockedHardcore = 0;
    // Set by matchLibrary: the library entry's position, or -1.
    int32_t libraryIndex = -1;
    bool hashMatch = false;  // matched by content hash, not by title
    // Set by the dashboard service with libraryIndex: that entry's file, so
    // a reordered library is noticed before a launch.
    std::string libraryPath;
};

// The user's progress in one game as the progress service reports it.
struct Progress {
    uint32_t achievements = 0;
    uint32_t unlocked = 0;  // softcore
    uint32_t unlockedHardcore = 0;
};

// One library entry as the matcher sees it.
struct LibItem {
    uint32_t index = 0;  // position in the library's entry list
    bool disc = false;   // CD image: matches Jaguar CD games only
    std::string title;
    std::string datName;  // empty without a DAT match
    std::string hash;     // achievements content hash in hex; empty when unknown
};

// Reads a games-list reply: games in reply order, consoleId from the
// argument, hashes lower-cased. On a failed or unreadable reply the list is
// empty, error is set and the result false; on success error is untouched.
bool parseGamesJson(const std::string &body, uint32_t consoleId, std::vector<GameEntry> &games, std::string &error);
// Reads a progress reply keyed by game id (plain decimal keys above 0; the
// last of one id wins). As parseGamesJson: a failed or unreadable reply
// gives false, an empty map and error set; success leaves error untouched.
bool parseProgressJson(const std::string &body, std::map<uint32_t, Progress> &progress, std::string &error);
// The text of the reply's first "Error" string, scanned from the raw body so
// that it works on bodies the JSON reader refuses; "" when there is none.
std::string serverError(const std::string &body);

// Recomputes the progress fields of every game from the map; a game missing
// from it is known to have no progress.
void applyProgress(std::vector<GameEntry> &games, const std::map<uint32_t, Progress> &progress);
// The key a title is recognised by in the library: tilde tags dropped, "&"
// as "and", the loose DAT name key, a leading or trailing "the" cut.
std::string normalizeTitle(const std::string &title);
// Recomputes libraryIndex and hashMatch of every game; returns the number of
// games matched.
uint64_t matchLibrary(std::vector<GameEntry> &games, const std::vector<LibItem> &items);
// Games with an achievement set; inLibrary receives how many of them the
// library holds.
uint64_t countWithSets(const std::vector<GameEntry> &games, uint64_t &inLibrary);

// dir + "ra-cache/games-<consoleId>.tsv"; dir ends in a separator.
std::string gamesCachePath(const std::string &dir, uint32_t consoleId);
// The cache file's whole text.
std::string serializeGames(const std::vector<GameEntry> &games, int64_t savedAt);
// Reads a cache file's text. False (with an empty list and savedAt 0) for a
// damaged file: a partly read list is never returned.
bool deserializeGames(const std::string &text, std::vector<GameEntry> &games, int64_t &savedAt);
// Whether a cache saved at savedAt needs fetching again at now.
bool gamesStale(int64_t savedAt, int64_t now, int64_t maxAge);

enum class GameFilter : int32_t { All = 0, InLibrary = 1, InProgress = 2, Completed = 3, NotStarted = 4 };
enum class GameSort : int32_t { Title = 0, Points = 1, Achievements = 2, MyProgress = 3, LibraryFirst = 4 };
enum class AchFilter : int32_t { All = 0, Unlocked = 1, Locked = 2, UnlockedHardcore = 3, Missable = 4 };
enum class AchSort : int32_t { Default = 0, Title = 1, Points = 2, Rarest = 3, Recent = 4, Type = 5 };

// Positions into games (or rows) to show, in display order. A filter or
// sort outside its enumeration acts as its first value.
std::vector<uint64_t> viewGames(const std::vector<GameEntry> &games, GameFilter filter, GameSort sort,
                                const std::string &search);
std::vector<uint64_t> viewAchievements(const std::vector<AchRow> &rows, AchFilter filter, AchSort sort,
                                       const std::string &search);
// Whether needle occurs in text with ASCII letters folded; "" matches all.
bool containsNoCase(const std::string &text, const std::string &needle);

// Labels of the choices; "" for a value outside the enumeration.
const char *gameFilterLabel(GameFilter filter);
const char *gameSortLabel(GameSort sort);
const char *achFilterLabel(AchFilter filter);
const char *achSortLabel(AchSort sort);
// "Missable", "Progression", "Win condition"; "" for the standard type and
// any other value.
const char *achTypeLabel(int32_t type);
// Local time as "YYYY-MM-DD HH:MM"; "" when it cannot be converted.
std::string clockText(int64_t time);
// The line under an achievement: its state, then the unlock time or the
// progress, the rarity, the type and the unofficial and unsupported marks.
std::string achStatusLine(const AchRow &row);

}  // namespace ra
}  // namespace cx
