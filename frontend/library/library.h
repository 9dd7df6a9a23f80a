// The game library's records and rules: scanned files, sections and library
// entries with their CRC-32 helper, the BIOS classification and install
// names, file titles, and the save-state file naming and resume rules that
// the application's state slots follow. The service that owns the library
// is in library_service.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The game database's DATs (cx::lib::Dat) and their name keys.
#include "library/dat.h"
// Why a disc's first-track checksum failed (cx::lib::DiscHashFailure).
#include "library/disc_hash.h"

namespace cx {
namespace lib {

// One file found by a folder scan; a plain copyable value.
struct ScanFile {
    std::string path;   // UTF-8, lexically normalised
    int kind = 0;       // 0 cartridge-kind file, 1 disc image or playlist
    uint64_t size = 0;  // bytes (of the track-1 data file for a cue sheet or playlist)
    int64_t mtime = 0;  // modification time in whole seconds
    uint32_t crc = 0;   // CRC-32 of the file (of track 1 for a disc), 0 when unknown
    uint32_t crc2 = 0;  // CRC-32 past a 512-byte cartridge header, else 0
    bool valid = false; // may be cached and reused by the next scan
};

enum Section : int32_t { Cart = 0, Cd = 1, Bios = 2 };

enum BiosRole : int32_t { None = 0, CartBootRom = 1, CdBios = 2, MemoryTrack = 3, SystemFile = 4 };

// What a file is as BIOS material.
struct BiosInfo {
    BiosRole role = None;
    bool known = false; // recognised by its CRC-32
    std::string label;
};

// One game or system file of the library. Moves leave the source's strings
// empty; the numbers are copied.
struct Entry {
    ScanFile file;        // a playlist member carries its playlist's row with the disc's path
    std::string playlist; // for a playlist member: the .m3u that lists this disc
    Section section = Cart;
    BiosInfo bios;        // role None outside the BIOS section
    std::string title;
    std::string datName;  // empty when no DAT game matched
    std::string region;
    int match = 0;        // 2 by checksum, 1 by name, 0 not identified
    std::string matchedBy;

    Entry() = default;
    Entry(const Entry &) = default;
    Entry &operator=(const Entry &) = default;
    Entry(Entry &&other) noexcept;
    Entry &operator=(Entry &&other) noexcept;
    ~Entry() = default;
};

// Continues a standard CRC-32 (zlib's polynomial, reflected, inverted in and
// out) over the bytes; a computation starts with 0.
unsigned crc32Update(unsigned crc, const void *data, unsigned long long len);

// ---- Cue sheets and disc playlists ------------------------------------------
// What the folder scan needs to find a disc's first track; the CHD and CDI
// checksums are in disc_hash.h. Stateless, safe on any thread.

// The names of a cue sheet's FILE entries in sheet order, as the sheet
// writes them (quotes removed); an entry without a name is skipped. Only the
// first 1 MiB is read; empty when the file cannot be read.
std::vector<std::string> cueFiles(const std::string &path);
// The path of folder + name as it exists on disk: backslashes in the name are
// folder separators, an absolute name stands alone, and the last component
// may differ in letter case (an exact match wins, else the first one listed).
// Empty when there is no such file.
std::string resolveCueFile(const std::string &folder, std::string name);
// The member discs of an .m3u playlist, absolute and normalised, in order.
// Empty when the playlist cannot be read, lists nothing, or lists anything
// that is not an existing .cue, .cdi, .chd or .iso file.
std::vector<std::string> playlistDiscs(const std::string &path);

// ---- Folder scan and scan cache (library_scan.cpp) ---------------------------

// What a scan walks.
struct ScanOptions {
    std::vector<std::string> folders; // library folders, walked in this order
    std::string systemDir;            // the core's system folder (BIOS files only); empty for none
    int maxDepth = 8;                 // folder levels entered below a library folder
};

// Cartridge-kind and disc extensions (lower-cased, without the dot).
bool isCartExt(const std::string &ext);
bool isDiscExt(const std::string &ext);
// 512 when the bytes look like a cartridge image behind a 512-byte copier
// header, else 0.
int cartHeaderSize(const unsigned char *data, unsigned long long len);
// Walks the library folders, then the system folder, and returns the game
// and BIOS files sorted by path. Rows of the cache with the same path, kind,
// size and time are reused without reading the file. The cancel flag (may be
// null) ends the scan early; progress (may be empty) gets (checksummed so
// far, to checksum). Never throws.
std::vector<ScanFile> scanFolders(const ScanOptions &options, const std::map<std::string, ScanFile> &cache,
                                  const std::atomic<bool> *cancel,
                                  const std::function<void(unsigned long long, unsigned long long)> &progress);
// One disc file (a cue sheet, playlist, CHD or CDI image) checksummed as the
// scan checksums it, for a disc opened outside the library: row gets its
// path, the size and time the scan gives it, and the CRC-32 of its first
// track (of a cue sheet's first file, of a playlist's first disc). False when
// that CRC cannot be had (row.crc is then 0); failure, when given, says
// whether a file could not be read (or the cancel flag was set) or the
// layout gives no checksum (which includes a cue sheet whose first file is
// missing, and any other extension). Never throws.
bool scanDisc(const std::string &path, ScanFile &row, const std::atomic<bool> *cancel = nullptr,
              DiscHashFailure *failure = nullptr);
// The text of "scan.tsv": "CXLIB2", then one line per valid row whose path
// holds no tab, CR or LF.
std::string serializeCache(const std::vector<ScanFile> &files);
// The rows of a "CXLIB2" or "CXLIB1" text by path; empty for any other first
// line. Malformed rows are skipped; a later row of a path replaces an earlier.
std::map<std::string, ScanFile> parseCache(const std::string &text);

// Test seams of the scan. The count grows by one for every file whose
// contents a scan opens to checksum it. The hook, when set, is asked before
// each such read and makes it fail by returning false. Set the hook only
// while no scan runs.
unsigned long long scanReadCountForTest();
void setScanReadHookForTest(std::function<bool(const std::string &path)> hook);

// ---- Identification and titles (library_identify.cpp) -----------------------

// A library entry for a scanned file, matched against the cartridge DAT or
// the Jaguar CD DAT (either may be null) by checksum, then by name. Pure.
Entry identify(const ScanFile &file, const Dat *cartDat, const Dat *cdDat);
// A display title from a disc image or track file stem: image extensions
// and track numbers are dropped, doubled spaces closed up.
std::string titleFromDiscStem(const std::string &stem);
// The text after the last slash or backslash (the whole path without one).
std::string baseName(const std::string &path);
// baseName without its last extension (a name whose only '.' leads stays
// whole).
std::string stemOf(const std::string &path);
// Equal after ASCII letters are lower-cased.
bool sameName(const std::string &a, const std::string &b);

// The boot ROM and CD BIOS file names the core searches its system folder
// for; each list ends with a null.
extern const char *const kCartBootNames[];
extern const char *const kCdBiosNames[];

// The folders of the system folder the core searches for those names (the
// empty entry is the system folder itself); each list ends with a null.
extern const char *const kCartBootDirs[];
extern const char *const kCdBiosDirs[];

// Whether the core's own search reads a file as it lies, and why (one or two
// sentences for the user).
struct BiosUse {
    bool read = false;
    std::string reason;
};

// "Cart boot ROM", "CD BIOS", "Memory Track", "System file"; empty for None
// and any other value.
const char *biosRoleLabel(BiosRole role);
// Adds a known dump that classifyBios consults before its built-in table.
// Only headless test runs add rows, and only before any classification can
// run on another thread.
void addKnownBiosForTest(uint32_t crc, BiosRole role, const char *label);
// Classifies a file by its CRC-32 (0: not computed), else by its name when
// it has at most 524288 bytes. Pure apart from the extra rows; never fails.
BiosInfo classifyBios(const std::string &path, uint64_t size, uint32_t crc);
// Predicts the core's own search for a classified file of that size at that
// path, without reading it: its fixed names, sub-folders and exact sizes.
// Names and folders compare as the file system does (exactly on Linux);
// with an empty system folder nothing is read. Pure.
BiosUse biosUse(const BiosInfo &info, const std::string &path, uint64_t size, const std::string &systemDir);
// The name under which the core finds the file in its system folder; empty
// when it cannot be installed.
std::string biosInstallName(const BiosInfo &info, uint64_t size);

// The base address of the libretro thumbnail server, and that of the
// program's own thumbnail mirror (a second source of Jaguar CD covers). The
// program has no mirror of its own yet, so the built-in mirror is off; the
// setting kLibraryArtMirrorKey (library_service.h) can name one.
extern const char kThumbBase[];
extern const char kMirrorBase[];

// A copy without leading and trailing white space (C-locale isspace; bytes
// above 127 are never white space).
std::string trimStr(const std::string &text);
// The same bytes with A-Z turned into a-z (C-locale tolower).
std::string lowerStr(std::string text);

// A display title from a file stem: every "_" becomes a space, then white
// space is trimmed from both ends.
std::string titleFromFileStem(const std::string &stem);

// The mode when it is 0 (off), 1 (ask) or 2 (always); any other value 1.
int32_t clampResumeMode(int32_t mode);
// "Off", "Ask" or "Always" for the modes 0, 1 and 2; empty for any other.
const char *resumeModeLabel(int mode);
// base + ".slot" + N + ".state"; base + ".auto.state" for slot -1.
std::string stateFileName(const std::string &base, int32_t slot);
// base + ".slot" + N + ".png"; base + ".auto.png" for slot -1.
std::string thumbFileName(const std::string &base, int32_t slot);
// The states folder for instance 1 (and below), else its "instance-N/".
std::string autoStatesDir(const std::string &statesDir, int32_t instance);
// "Slot N", or "Auto-save" for slot -1.
std::string stateLabel(int32_t slot);
// What to do with an automatic state after a load: 0 nothing (mode off,
// hardcore, netplay or no state), 1 resume at once (mode 2), 2 ask.
int32_t resumeAction(int32_t mode, bool hardcore, bool netplay, bool stateExists);
// Whether the automatic state is written when a game is left: the mode is
// not off, no hardcore, no netplay, no watchdog report, and at least 5 s
// were played.
bool shouldAutoSave(int32_t mode, bool hardcore, bool netplay, double secondsPlayed, bool watchdogFlagged);
// ---- Cover keys, cover files and thumbnail addresses (library_covers.cpp) --
// Pure, callable on any thread; all strings are UTF-8 byte strings. The data
// folder ends in a separator and paths are joined to it as they are.

// The name under which a game's covers are filed: the DAT game name, else
// "crc-%08X" of the file's CRC-32, else "path-%08X" of the CRC-32 of the
// path's bytes. Also the key column of the favourites and recents.
std::string coverKey(const Entry &entry);

// The thumbnail kind folders in the order they are tried.
constexpr int kThumbTypeCount = 3;
extern const char *const kThumbTypes[kThumbTypeCount];
// The thumbnail system folders.
extern const char kThumbSystemCart[]; // "Atari - Jaguar"
extern const char kThumbSystemCd[];   // "Atari - Jaguar CD"

// One place to download thumbnails from.
struct ArtSource {
    std::string base;                     // ends in "/"
    const char *system = kThumbSystemCart; // kThumbSystemCart or kThumbSystemCd
    int64_t missLifetime = 0;             // seconds a ".miss" marker is trusted
    bool mirror = false;                  // the program's own mirror
};

// The sources for a section's games: the main server (folder "Atari -
// Jaguar", misses trusted 30 days) for every section, and for Jaguar CD
// games also the mirror while its base is set.
std::vector<ArtSource> artSources(Section section, const std::string &mainBase, const std::string &mirrorBase);
// The thumbnail server's name for a title: each of " & * / : < > ? \ | and
// the backquote becomes "_"; every other byte stays.
std::string sanitizeThumbName(const std::string &name);
// A file name for a cover: sanitizeThumbName, control bytes as "_",
// trailing dots and spaces dropped, "_" for what is then empty.
std::string coverFileName(const std::string &name);
// DATA + "covers/custom/" + coverFileName(key) + ".png".
std::string customCoverPath(const std::string &dataDir, const std::string &key);
// DATA + "covers/" + coverFileName(name) + ".png".
std::string localCoverPath(const std::string &dataDir, const std::string &name);
// The custom cover, then the hand-placed covers by DAT name and by title
// (each only when the name is not empty), without repeats.
std::vector<std::string> localCoverPaths(const std::string &dataDir, const std::string &key,
                                         const std::string &title, const std::string &datName);
// Which cover a game would show, asking exists instead of reading files:
// (1, custom cover), (2, hand-placed cover), (3, cached thumbnail of the DAT
// name, kinds in order, the cartridge folder before the CD folder) or (0, "").
std::pair<int, std::string> chooseCover(const std::string &dataDir, const std::string &key,
                                        const std::string &title, const std::string &datName,
                                        const std::function<bool(const std::string &)> &exists);
// DATA + "thumbnails/" + system + "/" + kind + "/" + the title's thumbnail
// name with control bytes as "_" + ".png". A control byte (a NUL above all)
// would cut the name short or make it another file's.
std::string thumbnailCachePath(const std::string &dataDir, const std::string &kind, const std::string &title,
                               const char *system);
// thumbnailCachePath + ".miss": the main server has no such thumbnail.
std::string thumbnailMissPath(const std::string &dataDir, const std::string &kind, const std::string &title,
                              const char *system);
// base + urlEncode(system) + "/" + kind + "/" + urlEncode(sanitizeThumbName(
// title)) + ".png".
std::string thumbnailUrl(const std::string &kind, const std::string &title, const std::string &base,
                         const char *system);

// The tile scale after a pinch: the factor is held to 0.5..2, the result to
// 0.5..2.5; a factor that is not finite or not above 0 leaves the scale as
// clampTileScale makes it (library_view.cpp).
float pinchTileScale(float scale, float factor);

}  // namespace lib
}  // namespace cx
