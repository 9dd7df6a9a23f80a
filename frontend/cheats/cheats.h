// Cheats: cheat files and codes, the per-game cheat manager with its state
// files and the hooks the application calls around loads, state loads and
// headless checks (the community store is in cheat_store.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/config.h"

namespace cx {

// One named value of an adjustable cheat.
struct CheatChoice {
    uint32_t value = 0;
    std::string label;
};

// The adjustable value of a cheat that writes one value into one place.
struct CheatValue {
    uint32_t width = 0;  // bytes written: 1, 2 or 4; 0: no adjustable value
    uint32_t address = 0;
    uint32_t defaultValue = 0;  // what the file or the code gives
    uint32_t min = 0;
    uint32_t max = 0;
    uint32_t step = 1;  // accepted: min plus a whole multiple of step
    bool bigEndian = true;  // most significant byte first (at address)
    bool explicitRange = false;  // min, max and step came from the file
    std::vector<CheatChoice> choices;  // when not empty, only these values

    bool accepts(uint32_t v) const;
    // The code that writes v at address; empty when v is not accepted.
    std::string code(uint32_t v) const;
};

// One cheat as the user sees it; it may join several entries of its file.
struct ChtCheat {
    std::string desc;
    CheatValue value;  // only a supported cheat of one part has one
    std::string code;  // segments joined by "+"; empty when not supported
    std::string key;  // 8 lower-case hexadecimal digits: name and code hashed
    uint32_t parts = 1;
    uint32_t writes = 0;  // RAM writes the code makes; 0 when not supported
    bool supported = false;
    std::string reason;  // why it cannot be used; empty when supported
};

// One parsed cheat file.
struct ChtSet {
    std::string name;  // file name without folder and last extension
    std::string path;
    std::vector<ChtCheat> cheats;  // in ascending entry order
    bool hasGuard = false;  // the file names the cartridge revision it is for
    uint32_t guardCrc = 0;
    std::string error;  // a problem of the whole file
};

// Called once per RAM write: 24-bit address, value, size in bytes (1, 2, 4).
using CheatWriter = std::function<void(uint32_t address, uint32_t value, uint8_t size)>;

// A typed value: decimal or "0x" hexadecimal, at most 0xFFFFFFFF; on failure
// out is untouched.
bool parseCheatValue(const std::string &text, uint32_t &out);
// The comparison form of a title: bracketed text dropped, letters and digits
// lower-cased, nothing else.
std::string normalizeTitle(const std::string &title);
// Letters and digits lower-cased, each run of anything else one "-" between
// them.
std::string slugify(const std::string &text);

// True when the code has segments (cut at "+", CR and LF, trimmed, empty
// ones skipped) and every one is one the core reads; count gets the number
// of segments, message (only on failure) why not.
bool validateCode(const std::string &code, uint32_t *count = nullptr, std::string *message = nullptr);
// Whether the code can be written once into main RAM: valid, at most 256
// writes, each wholly inside the 2 MB.
bool canApplyCheatOnce(const std::string &code);
// Those checks, then one writer call per write in code order; nothing is
// written when any check fails.
bool writeCheatOnce(const std::string &code, const CheatWriter &writer);
// The code that writes count bytes at start (addresses wrap to 24 bits).
std::string memoryCheatToCode(uint32_t start, const uint8_t *bytes, size_t count);

// Replaces out with the cheats of a libretro cheat text; true when at least
// one cheat (supported or not) resulted.
bool parseCht(const std::string &text, std::vector<ChtCheat> &out);
// Fills set from text read from path, its guard line included; the result is
// parseCht's. set.error is set only by a guard line: a second one, or one
// that is not eight hex digits.
bool loadChtText(const std::string &text, const std::string &path, ChtSet &set);
// The largest cheat file read, far above any real set: a larger one is
// refused before it is read.
inline constexpr uint64_t kMaxChtFile = 16u << 20;
// Reads the file into set; false when it cannot be read (set left empty,
// error, when given, the reason: "the cheat file is over 16 MiB" for one
// over kMaxChtFile) or holds no cheat (error untouched).
bool loadChtFile(const std::string &path, ChtSet &set, std::string *error = nullptr);

class App;
struct CliArgs;

// The loaded game as the cheat manager sees it; an empty key means no game.
struct GameIdentity {
    std::string key;  // names the game's state file
    std::string title;
    std::string file;  // the content file's name
    uint32_t crc = 0;  // CRC-32 of the cartridge image; 0 when unknown
};

// One cheat file of the library.
struct ChtRef {
    std::string name;  // the file name without ".cht"
    std::string path;
};

// One manual code.
struct UserCheat {
    std::string desc;
    std::string code;
    bool on = false;
};

// Where a cheat comes from: the chosen library set or the community pack.
// Their toggle keys are "on." and "cp." followed by the cheat's key.
enum class CheatOrigin { Database = 0, Community = 1 };

// One step of a batch for the core's cheat list.
struct CheatOp {
    bool reset = false;  // clear every cheat first (only the first step)
    uint32_t index = 0;  // set cheat i, pack cheat 5000 + i, manual code 10000 + i; 0 for a one-time code
    bool enabled = false;
    std::string code;
    bool once = false;  // write the code once instead of keeping it active
};

// The per-game cheat model: the library's cheat files matched to the loaded
// game, its community pack, what the user switched on or set, its manual
// codes and the state file that keeps them. Every change ends by saving the
// state (touch) and sending the whole active set again (apply), so the core
// never sees half a change. Used by one thread at a time; it takes no lock.
class CheatManager
{
public:
    // Each of these may be empty; every call checks first.
    std::function<void(std::vector<CheatOp>)> sink;  // receives every batch
    std::function<void(const std::string &)> message;  // problems for the user and the log
    std::function<bool()> blocked;  // true while cheats must stay away from the core

    std::vector<std::string> libraryDirs;  // in search order
    std::vector<ChtRef> refs;  // the last scan's files, sorted
    std::string gamesDir;  // state files' folder, ending with a separator
    GameIdentity game;
    Config state;  // the loaded game's state file
    std::vector<size_t> exactMatches;  // indices into refs
    std::vector<size_t> similarMatches;
    std::string chosenSet;  // empty: none
    bool setPinned = false;  // chosen by the user or the state file: matching leaves it
    ChtSet set;
    bool setLoaded = false;
    std::string communityDir;  // installed community packs
    ChtSet community;
    bool communityLoaded = false;
    uint32_t droppedToggles = 0;  // switched-on pack cheats the last pack load no longer found
    std::map<std::string, bool> enabled;  // toggle keys of the switched-on cheats
    std::vector<UserCheat> users;
    uint32_t lastWrites = 0;  // RAM writes of the last batch

    // Library and game.
    void setLibraryDirs(const std::vector<std::string> &dirs);
    // Lists the cheat files of libraryDirs; with a game, matches and sends again.
    void rescan();
    void gameLoaded(const GameIdentity &identity);
    // Forgets the game (the library list stays) and sends a batch that only resets.
    void gameClosed();
    void pickSet();
    void loadSelectedSet();
    // The user's choice of a library file; an empty name means none.
    bool selectSet(const std::string &name);
    void loadCommunity();
    void reloadCommunity();
    void removeCommunityToggles();
    // The set picker's status line; empty when a set is in use.
    std::string setStatus() const;

    // Cheats of set (Database) and community (Community).
    bool isEnabled(const ChtCheat &cheat, CheatOrigin origin) const;
    void setEnabled(const ChtCheat &cheat, bool on, CheatOrigin origin);
    uint32_t valueOf(const ChtCheat &cheat, CheatOrigin origin) const;
    bool setValue(const ChtCheat &cheat, uint32_t value, CheatOrigin origin);
    // The code sent for the cheat: its chosen value's code for an adjustable one.
    std::string effectiveCode(const ChtCheat &cheat, CheatOrigin origin) const;
    // Writes the cheat once and switches it off.
    bool applyOnce(const ChtCheat &cheat, CheatOrigin origin);
    // Finds a cheat by description (any letter case), key or index in the set,
    // then in the pack, then a manual code by description, and switches it.
    bool setEnabledByName(const std::string &name, bool on);
    void disableAll();
    uint32_t enabledCount() const;

    // Manual codes.
    bool addUser(const std::string &desc, const std::string &code, std::string &error);
    void removeUser(size_t index);
    void setUserEnabled(size_t index, bool on);
    bool applyUserOnce(size_t index);

    // Batches.
    void apply();
    void applyWithOnce(const std::string &once);
    bool applyCodeOnce(const std::string &code);

    // The state file.
    std::string statePath() const;
    void loadState();
    // Records the game's names and saves the state when it changed.
    void touch();

private:
    std::string toggleKey(const ChtCheat &cheat, CheatOrigin origin) const;
    bool hasGame() const { return !game.key.empty(); }
    bool isBlocked() const { return blocked && blocked(); }
    void report(const std::string &text) const;
    // The first cheat of s named by text (trimmed, lower-cased): true when it
    // was switched; false when none was found or it cannot be switched on.
    bool switchNamed(const ChtSet &s, CheatOrigin origin, const std::string &text, bool on);
};

// The application's hooks; cheats_core.cpp says which thread calls each.
void cheatsInit(App &app, const CliArgs &args);
// Stores the extra library folder ("cheats.dir"; empty for none) and rescans.
void cheatsSetUserDir(App &app, const std::string &dir);
void cheatsShutdown(App &app);
void cheatsPump(App &app);
void cheatsAfterLoad(App &app);
void cheatsOnClose(App &app);
void cheatsAfterStateLoad(App &app);
// True when every --expect-ram byte matches and no cheat option was refused.
// Runs on the thread that owns the core.
bool cheatsHeadlessCheck(App &app, const CliArgs &args);
// For --cheats-community-install: installs the loaded cartridge's pack and
// returns whether it succeeded; true when the option is absent.
bool cheatsHeadlessCommunity(App &app, const CliArgs &args);

// The key of a game's state file: "crc-" and the CRC in lower-case hex, else
// "title-" or "file-" and the slug of the title or the content path.
std::string cheatGameKey(uint32_t crc, const std::string &title, const std::string &file);
// Performs a batch's steps on the core, in order. Emulation thread only.
void applyCheatBatch(const std::vector<CheatOp> &batch);

}  // namespace cx
