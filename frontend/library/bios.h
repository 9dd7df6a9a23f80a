// BIOS images: the two roles with their settings keys and exact sizes, the
// user's choice per role, the identity of a file under several path texts,
// what booting a file does, the line that describes the BIOS the core used
// (bios.cpp), and the import of image files into the system folder with the
// library's candidates per role (bios_import.cpp). Everything here runs on
// the UI thread: the identity cache has no lock.
#pragma once

#include "library/library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cx {

class Config;

namespace bios {

// The same numbers as lib::CartBootRom and lib::CdBios, and the role numbers
// the core asks its host with.
enum Role : int32_t { None = 0, CartBoot = 1, CdBios = 2 };

// The chosen file per role; empty means Auto (the core's own search).
struct Selection {
    std::string cart;
    std::string cd;
};

struct ImportResult {
    bool ok = false;         // the image is in the bios folder, new or already there
    int32_t role = None;     // set once the image is classified, even on a later failure
    std::string storedPath;  // the copy's full path when ok
    std::string message;     // one sentence for the user, always
    bool known = false;      // its checksum is one of the known dumps
};

// What an import of a file outside the known dumps adds: such dumps exist,
// so the file is taken, but the user is told it may not start the console.
extern const char kUnknownDumpNote[];
// The notice after an import: the result's message and, once the file is
// in use as a role's BIOS, that it is and whether it is a known dump.
std::string importNotice(const ImportResult &result);

// What the Boot action does with a file: target 0 nothing, 1 the console
// through this cartridge boot ROM, 2 the CD player with this CD BIOS, 3 the
// file as cartridge content (the Memory Track's manager).
struct BootInfo {
    int32_t target = 0;
    std::string text;
};

// One library file that can fill a role.
struct Pick {
    std::string path;
    std::string label;    // unique within one list
    std::string identity; // fileIdentity(path)
};

// "Cart boot ROM", "CD BIOS", or empty for any other role.
std::string roleLabel(int32_t role);
// "bios.cart", "bios.cd", or empty for any other role: a caller that stores
// by role stores nothing under an empty key.
std::string roleKey(int32_t role);
// 131072, 262144, or 0 for any other role.
uint64_t roleBytes(int32_t role);

// Reads bios.cart and bios.cd; an absent key is Auto.
Selection loadSelection(const Config &config);
// Writes both keys; an Auto role erases its key.
void storeSelection(Config &config, const Selection &selection);

// The role a classified file of that size can fill: it needs the role's
// exact size; 0 for any other file.
int32_t roleOf(const lib::BiosInfo &info, uint64_t size);

// The file's canonical path (links resolved), or the absolute, lexically
// normalised text when there is none (a missing file). Answers from a cache
// for 2000 ms; the cache is emptied when it holds more than 1024 paths.
std::string fileIdentity(const std::string &path);
// Whether two path texts name the same file; an empty text only matches an
// empty one.
bool samePath(const std::string &a, const std::string &b);
// Test seams of the identity cache: the millisecond clock it stamps entries
// with (null: SDL's tick count; setting it also empties the cache) and the
// number of paths it holds.
void setIdentityClockForTest(uint64_t (*clock)());
size_t identityCacheSizeForTest();

BootInfo bootInfo(const lib::BiosInfo &info, uint64_t size);

// One line describing the BIOS image the core staged: "built-in " and the
// name as the core gives it (source 0), else "system-folder file " (1) or
// "your file " (2) and the file name without its folders, then the known
// dump's label and the CRC-32 in parentheses.
std::string describeStaged(int32_t source, const std::string &name, uint32_t crc);

// The role a file would be imported as without force: a regular file of a
// role's exact size that classifies as that role; 0 otherwise.
int32_t importRole(const std::string &path);
// Copies a BIOS image into systemDir + "bios/" under its own name, numbered
// " (2)" to " (99)" when other bytes hold that name; never overwrites. With
// acceptBySize an image of a role's size is taken under any name.
ImportResult importFile(const std::string &source, const std::string &systemDir, bool acceptBySize);
// The BIOS-section entries that fill the role, once per file, in entry
// order, with labels that tell them apart.
std::vector<Pick> picksFor(const std::vector<lib::Entry> &entries, int32_t role);

}  // namespace bios
}  // namespace cx
