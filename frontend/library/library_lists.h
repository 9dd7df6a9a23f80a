// The library's lists beside its entries: the view settings' value rules,
// the favourites and recently-played lists with their file "user.tsv", and
// the save-state catalogue that the service keeps per game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/library.h"

namespace cx {
namespace lib {

// A valid tile scale: 1.0 for a value that is not finite, else held to
// 0.5..2.5.
float clampTileScale(float scale);
// A valid show-as value of the favourites or recents: the value when it is
// 0..3, else the fallback.
int clampShowAs(int value, int fallback);

// ---- The library window's view rules (library_view.cpp) --------------------
// Tabs: 0 Cartridges, 1 Jaguar CD, 2 BIOS & system, 3 Favorites, 4 Recently
// played, 5 Save states. Show-as values: 0 hidden, 1 own tab, 2 strip on the
// Cartridges and Jaguar CD tabs, 3 both.

// The tab's name; "" for any other value.
const char *tabName(int tab);
// The label of a show-as choice; "" for any other value.
const char *showAsLabel(int showAs);
// The list has a tab of its own (1 and 3).
bool showsTab(int showAs);
// The list shows as a strip (2 and 3).
bool showsStrip(int showAs);
// The list shows as a strip on this tab: tab 0 or 1 and showsStrip.
bool stripOnTab(int tab, int showAs);
// The tabs in display order: 0, 1, 3 and 4 when they show as tabs, 5, and
// the BIOS tab 2 last.
std::vector<int> visibleTabs(int favoritesShow, int recentsShow);
// The tile scale after zooming by steps of 1.1 each (held to -20..20); a
// step count that is not finite leaves the scale as clampTileScale makes it.
float zoomTileScale(float scale, float steps);
// file:// URL of the folder that holds the path ("/" before a drive
// letter), every byte but letters, digits and -./:_~ percent-encoded; ""
// when the path has no separator.
std::string folderUrlOf(const std::string &path);

// One item of the favourites or the recently played. It names its game by
// four clues, so it finds the game again after a rescan, a move or a rename.
struct UserItem {
    std::string key;   // coverKey of the entry; empty when none was known
    std::string path;  // the content path as the entry holds it
    std::string title; // the entry's title when the item was made (shown nowhere)
    uint32_t crc = 0;  // CRC-32 of the whole file; 0 when none was known
    int64_t time = 0;  // seconds since 1970: the latest play, or when marked
};

struct UserLists {
    std::vector<UserItem> favorites; // oldest first
    std::vector<UserItem> recents;   // latest play first
};

// How many recently played a recorded play leaves.
constexpr unsigned long long kRecentLimit = 20;

// One row of a resolved list: an entry of the service's entry list, valid
// until that list is rebuilt.
struct Resolved {
    const Entry *entry = nullptr;
    int64_t time = 0;
};

// ---- The lists as values; they change nothing but their reference arguments.

// The item for an entry: its cover key, path, title and whole-file CRC-32.
UserItem userItemFor(const Entry &entry, long long time);
// Same path (not empty), else same crc (not 0), else same key (not empty);
// exact byte comparisons.
bool sameGame(const UserItem &a, const UserItem &b);
bool hasFavorite(const UserLists &lists, const UserItem &item);
bool hasRecent(const UserLists &lists, const UserItem &item);
// On: the first matching favourite takes the item's key, path, title and
// (when not 0) crc, keeping its place and time; else the item is appended.
// Off: every matching favourite goes.
void setFavoriteIn(UserLists &lists, const UserItem &item, bool on);
// The game's other rows go, the item goes to the front, and no more than
// limit items stay.
void recordPlayIn(UserLists &lists, const UserItem &item, unsigned long long limit);
// Every recently played row of the game goes; the others keep their order.
void removeRecentIn(UserLists &lists, const UserItem &item);
// The text of "user.tsv": two comment lines, the favourites, the recents.
std::string serializeUserLists(const UserLists &lists);
// The lists of a "user.tsv" text. Malformed rows are skipped, numbers that
// do not parse read 0; no limit and no deduplication. Never fails.
UserLists parseUserLists(const std::string &text);
// The entries the items lead to, in item order: by path (which decides
// alone), else by CRC-32, else by cover key. BIOS entries are never taken
// and each entry is taken at most once.
std::vector<Resolved> resolveUserItems(const std::vector<UserItem> &items, const std::vector<Entry> &entries);
// A stable sort by the entries' titles with A-Z folded.
void sortByTitle(std::vector<Resolved> &rows);
// The rows whose entry is of the section, in order.
std::vector<Resolved> filterBySection(const std::vector<Resolved> &rows, Section section);

// The two lists bound to "user.tsv", shared by all running copies: every
// change re-reads the file, applies itself and writes the file whole by an
// atomic rename, all under an advisory lock on "user.tsv.lock" so that two
// copies changing the lists at once lose nothing. Used on one thread.
class UserStore
{
public:
    std::string path;
    UserLists lists;
    int32_t revision = 0;  // raised by open, every change and a refresh that found news
    int64_t fileTime = -1; // the file's modification time in ns as last seen; -1 none
    int64_t fileSize = -1; // its size in bytes as last seen; -1 none

    // Binds the store to the file and reads it; a missing file is no error.
    bool open(const std::string &file);
    // Takes in the file; a missing file keeps the lists. False when the file
    // exists but cannot be read (nothing changes then).
    bool read();
    // Writes the lists; false when the file could not be replaced.
    bool write();
    // Reads the file again when another copy changed it; true when the lists
    // changed. A vanished file empties the lists.
    bool refresh();
    // The change operations: false without a path, when the file cannot be
    // read (nothing changes) or when it cannot be written (the change stays
    // in memory until the next read).
    bool setFavorite(const UserItem &item, bool on);
    bool recordPlay(const UserItem &item);
    bool removeRecent(const UserItem &item);
    bool clearFavorites();
    bool clearRecents();

private:
    template <class Change> bool change(Change &&apply);
    void noteFile();
};

// The game a save state belongs to, as recorded beside the state and as
// known of a running game or a library entry. Not known (no size and no
// patch identity): nothing is decided by it.
struct StateIdentity {
    uint32_t crc = 0;   // CRC-32 of the content file; of its patched image for a patched game
    uint64_t size = 0;  // bytes of that file or image (a cue sheet: of its track-1 file)
    std::string ips;    // a patched game's "IPS-" identity, else empty
    std::string name;   // the content's path, for messages
    bool known() const { return size != 0 || !ips.empty(); }
};

// One save-state file.
struct StateInfo {
    int32_t slot = 0;   // -1 for the auto-save
    std::string game;   // the library game file, filled when handed out for an entry
    std::string path;
    std::string thumb;  // empty when the state has no thumbnail
    int64_t time = 0;   // whole seconds
    int64_t timeNs = 0;
    uint64_t size = 0;
    StateIdentity owner;  // as recorded beside the state; not known without a readable record
};

// The states of one game, newest first: those of one base name and one
// recorded game (or all without a record).
struct StateGame {
    std::string base;
    std::vector<StateInfo> states;
    int64_t newest = 0;
    StateIdentity owner;  // the states' recorded game; not known for states without a record
};

// ---- The save-state catalogue (library_states.cpp) -------------------------
// Free functions over the file system; no state, any thread. Folders end in a
// separator and names are appended to them directly.

// A key that is the same for two identities exactly when they name one game
// the same way (CRC-32, size and patch identity); empty for a game that is
// not known.
std::string identityKey(const StateIdentity &game);

// Reads "<base>.slot<N>.state" (N of 1 to 3 digits) or "<base>.auto.state"
// (slot -1) back; ".state" is case-sensitive and the base is never empty.
// False, with base and slot untouched, for any other name.
bool parseStateFileName(const std::string &name, std::string &base, int32_t &slot);
// The record of the game beside a state file (or a save-RAM file, which
// keeps one the same way): path + ".id".
std::string stateRecordPath(const std::string &statePath);
// Writes the record of a state just written (atomically); a game that is not
// known gets none, and an older record is removed then and when the write
// fails, so a record never names a game the state is not of.
void writeStateRecord(const std::string &statePath, const StateIdentity &game);
// The record beside a state: true and filled only when a whole, readable
// record is there. Reads at most a few hundred bytes.
bool readStateRecord(const std::string &statePath, StateIdentity &recorded);
// The one rule of whose a state is: false only when both identities are
// known and differ (the patch identities when both have one, else the CRC
// and size). A state without a readable record belongs to every game of its
// name, as before records were written.
bool stateBelongs(const StateIdentity &recorded, const StateIdentity &game);
// stateBelongs for the state file's own record; recorded, when given, is
// filled with the record (left unknown without one).
bool stateFileBelongs(const std::string &statePath, const StateIdentity &game, StateIdentity *recorded = nullptr);
// "(NAME, CRC XXXXXXXX)": the recorded game's path (its "IPS-" identity
// without one, else "unknown") and CRC-32.
std::string recordedGame(const StateIdentity &recorded);
// "This state belongs to another game (NAME, CRC XXXXXXXX)".
std::string stateRefusal(const StateIdentity &recorded);
// A library entry's identity: its file's CRC-32 and size (of track 1 for a
// disc); not known while the CRC is not.
StateIdentity entryIdentity(const Entry &entry);
// Every state file of the one folder, grouped by base name and recorded
// game: states newest first (equal seconds by slot, the auto-save first),
// games by newest state first, equal ones by base name in byte order, then
// states without a record first, then by CRC. A folder that cannot be read
// gives what could be read, possibly nothing.
std::vector<StateGame> listStates(const std::string &folder);
// What running copy `instance` sees: the shared numbered slots of the
// states folder and only its own auto-saves (copy 1's lie in the states
// folder itself, copy n's in "instance-n/").
std::vector<StateGame> listStatesFor(const std::string &statesDir, int32_t instance);
// Removes the state file, then its thumbnail, "<path>.rcp" and its record
// (their outcome ignored). False, touching nothing, when the state is not a regular
// file or cannot be removed.
bool deleteState(const StateInfo &state);
// The first entry outside the BIOS section whose file stem equals stem byte
// for byte; null when none does.
const Entry *entryForStem(const std::vector<Entry> &entries, const std::string &stem);

// ---- A game's own name for its states and save RAM (library_state_names.cpp)
// States and save RAM are named after the game's file name, which another
// game (a file of that name in another folder) may share. A game keeps the
// plain name while the files of that name are its own or nobody's; when
// their records name other games only, it uses its own name instead: the
// plain one, "-" and its CRC-32 ("game-D9E76086"). Once files of its own
// name exist it keeps that name, so the choice is stable for the game.

// The numbered slots the program offers (0 to 9); with the automatic state
// they are the files the choice of a name looks at.
constexpr int32_t kStateSlots = 10;
// The extension of save-RAM files.
constexpr char kSaveRamExt[] = ".srm";

// What the disk holds under a game's two names, as far as the choice needs.
struct NameEvidence {
    bool plainOther = false;  // a plain-named file's readable record names another game
    bool plainOwn = false;    // a plain-named file's readable record names this game
    bool ownUsed = false;     // a file of the game's own name exists and is not another game's
};

// plain + "-" + the game's CRC-32 as eight upper-case hex digits.
std::string ownName(const std::string &plain, const StateIdentity &game);
// What ownName adds to the plain name: "-" and eight digits.
constexpr size_t kOwnNameTail = 9;
// The one rule: the own name when files of it exist, or when the plain
// name's records name other games and none names this one; else the plain
// name. A game that is not known always keeps the plain name.
std::string chooseName(const std::string &plain, const StateIdentity &game, const NameEvidence &evidence);
// The name of a game's states, from the states of slots 0 to 9 in the
// states folder and the automatic state in autoDir, both names. Reads at
// most the records of those files.
std::string stateBaseFor(const std::string &plain, const StateIdentity &game, const std::string &statesDir,
                         const std::string &autoDir);
// The same choice from a listing of listStatesFor (no disk access).
std::string stateBaseIn(const std::vector<StateGame> &listing, const std::string &plain, const StateIdentity &game);
// The stem of a game's save RAM, from the ".srm" files of both names in
// saveDir and in fallbackDir (either may be empty), whose records count by
// saveRamBelongs. When neither name holds a save of the game, the own name
// of an earlier build of the same file whose save is recorded for this file
// (a cartridge rebuilt in place).
std::string saveStemFor(const std::string &plain, const StateIdentity &game, const std::string &saveDir,
                        const std::string &fallbackDir);

// How the record beside a file reads.
enum class RecordRead {
    None,      // there is no record
    Readable,  // a whole record, filled in
    Damaged,   // something is there that is not a whole, readable record
};
RecordRead readRecordOf(const std::string &path, StateIdentity &recorded);
// Whose a file is, by its record and the game's identity.
using BelongsRule = bool (*)(const StateIdentity &recorded, const StateIdentity &game);
// Why the file must not be written over as game's, as a sentence's
// predicate ("belongs to another game (NAME, CRC XXXXXXXX)"); empty when it
// may: no such file, no record, or a record of this game (by rule). A
// damaged record, or a record where the game itself is not known, never
// lets a write through: the file may be another game's. Nor does a folder
// or anything else that is not a regular file in the file's place ("is a
// folder", "is not a regular file").
std::string overwriteRefusal(const std::string &path, const StateIdentity &game, BelongsRule rule = stateBelongs);

// ---- Where a game's states and save RAM are read and written
// (library_state_files.cpp). No write is ever dropped and no file is ever
// lost: readers take a slot's newest file of the game under either of its
// names; a write the last guard refuses goes under the game's own name, or
// under a free name ("saved apart"); and a file without a record that a
// known game is about to replace is first kept under a free name that says
// so ("before records").

// The words of the free names: "game (before records)", "game (before
// records 2)", ...; "game (saved apart)", ...
extern const char *const kKeptWord;
extern const char *const kApartWord;

// The save-RAM form of stateBelongs: a save is also the game's when its
// record names the game's own file (the same path and patch identity), so a
// cartridge rebuilt or replaced in place keeps its save.
bool saveRamBelongs(const StateIdentity &recorded, const StateIdentity &game);
// The files a state of the slot may lie in, in folder: the plain name's
// and, for a known game, its own name's.
std::vector<std::string> slotFiles(const std::string &plain, const StateIdentity &game, const std::string &folder,
                                   int32_t slot);
// Of the files, the newest existing one that is the game's by its record (a
// file without a readable record counts, as for loading); of equal times
// the later in the list. Empty when none is.
std::string newestOwnFile(const std::vector<std::string> &files, const StateIdentity &game);
// A game's states in a listing of listStatesFor, one per slot: the newest
// of the game's under the plain or its own name, newest first.
std::vector<StateInfo> ownStatesIn(const std::vector<StateGame> &listing, const std::string &plain,
                                   const StateIdentity &game);
// The thumbnail beside a state file; empty for a name that is no state's.
std::string thumbBeside(const std::string &statePath);
// The first free name of "name (word)", "name (word 2)", "name (word 3)",
// ...: no state file, record or thumbnail of the slot has it in folder
// (freeStateName), or no ".srm" file or record (freeSaveStem). Empty when
// none of the first thousand is free.
std::string freeStateName(const std::string &name, const char *word, const std::string &folder, int32_t slot);
std::string freeSaveStem(const std::string &name, const char *word, const std::string &folder);
// The plain name a base of the free names was made from ("game" for "game
// (before records 2)"), and which word it carries; false for any other base.
bool freeNameOf(const std::string &base, std::string &plain, std::string &word);
// A file that must be kept before a known game's write replaces it: it
// exists and has no record at all (from before records, or written by a
// game that was not known).
bool needsKeeping(const std::string &path);
// Copies the state file with its thumbnail and achievements companion to a
// free "before records" name in its folder, each with its own modification
// time; the copy's path, empty when it could not be made whole (nothing of
// it is left then).
std::string keepStateCopy(const std::string &statePath);
// The same for a save-RAM file.
std::string keepSaveCopy(const std::string &savePath);
// The newest kept save-RAM copy of the plain stem in folder; empty when
// there is none.
std::string keptSaveOf(const std::string &plain, const std::string &folder);
// Where save RAM goes that its own folder cannot take at all (not
// writable, gone): "rescued-saves/" in the data folder, with a folder
// "instance-N/" in it for instance N > 1, since each copy keeps its own saves.
std::string rescuedSavesDir(const std::string &dataDir, int32_t instance);
// A file of folder for a save of the stem that nothing holds yet: the stem's
// own ".srm" when neither it nor its record is there, else a free "saved
// apart" name; empty when none is free.
std::string freeSavePath(const std::string &stem, const std::string &folder);
// Of the game's saves in the folders under its plain or own name or a free
// "saved apart" name of either (a known game's by a record that names it,
// an unknown game's without a record), the one modified after current (a
// file, or empty for none); empty when none is.
std::string newerSaveOf(const std::string &current, const std::string &plain, const StateIdentity &game,
                        const std::vector<std::string> &folders);
// Once a save read from a kept copy in folder (a copy's rescued saves) is
// home again (in the file home), the kept copies it supersedes go: the
// game's saves there that newerSaveOf would take, modified no later than
// readTime (the one read had when it was read), each with its record. One
// modified later (written after the read, so never read) stays, and so does
// home itself and anything that is not the game's. The files removed.
std::vector<std::string> retireKeptSaves(const std::string &folder, int64_t readTime, const std::string &home,
                                         const std::string &plain, const StateIdentity &game);

}  // namespace lib
}  // namespace cx
