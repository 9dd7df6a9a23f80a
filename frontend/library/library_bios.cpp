// What a file is as BIOS material, whether the core's own search reads it
// where it lies, and the name under which the core finds it in its system
// folder. The name and folder lists hold the core's own search, so the
// library can explain and install without asking the core.
#include "library/library.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace cx {
namespace lib {

// Null-terminated names that the core's search takes as a cartridge boot ROM; the terminator ends
// the loops in biosListHas and biosInListCI. jagboot_m.rom is listed too, but biosCartBootUse
// handles it before this list with a stricter folder rule.
const char *const kCartBootNames[] = {
    "jagboot.rom",
    "boot.rom",
    "boot0.rom",
    "jagboot_m.rom",
    "[BIOS] Atari Jaguar (World).j64",
    "[BIOS] Atari Jaguar Stubulator '94 (World).j64",
    "[BIOS] Atari Jaguar Stubulator '93 (World).j64",
    nullptr,
};

// Null-terminated names that the core's search takes as a CD BIOS. biosCdUse matches them as the
// file system would, while classifyBios matches them ignoring case on every platform.
const char *const kCdBiosNames[] = {
    "[BIOS] Atari Jaguar CD (World).j64",
    "[BIOS] Atari Jaguar CD (World).rom",
    "[BIOS] Atari Jaguar CD (World).bin",
    "[BIOS] Atari Jaguar Developer CD (World).j64",
    "[BIOS] Atari Jaguar Developer CD (World).rom",
    "[BIOS] Atari Jaguar Developer CD (World).bin",
    "jaguarcd_bios.bin",
    "jagcd_bios.bin",
    "jaguarcd.bin",
    "jagcd.bin",
    "Jaguar CD BIOS.rom",
    "Jaguar CD BIOS.bin",
    nullptr,
};

// The empty entry stands for the system folder itself; biosInSearchedDir turns every other entry
// into systemDir + "/" + entry.
const char *const kCartBootDirs[] = {"", "Atari - Jaguar", "jaguar", nullptr};

// Folders searched for a CD BIOS, read the same way as kCartBootDirs, with the empty entry meaning
// the system folder itself.
const char *const kCdBiosDirs[] = {"", "Atari - Jaguar", "Atari - Jaguar CD", "jaguar", "jaguarcd", nullptr};

namespace {

// A file larger than this is classified only by its CRC; the name rules never give it a role.
constexpr uint64_t kBiosNameRuleLimit = 524288;
// The only size the core accepts for a cartridge boot ROM. Any other size is skipped in biosUse
// and gets no name from biosInstallName.
constexpr uint64_t kBiosCartBootSize = 131072;
// The only size the core accepts for a CD BIOS, used the same way as kBiosCartBootSize.
constexpr uint64_t kBiosCdSize = 262144;

struct BiosKnownRow {
    uint32_t crc;
    BiosRole role;
    const char *label;
};

// Published dumps of the console's firmware and of the Memory Track.
const BiosKnownRow kKnownBios[] = {
    {0xFB731AAAu, CartBootRom, "Series K boot ROM"},
    {0xAE25BDF5u, CartBootRom, "Model M boot ROM"},
    {0xE60277BBu, CartBootRom, "Stubulator '93 dev boot ROM"},
    {0x8D15DBC6u, CartBootRom, "Stubulator '94 dev boot ROM"},
    {0x687068D5u, CdBios, "Jaguar CD BIOS (retail)"},
    {0x55A0669Cu, CdBios, "Jaguar CD BIOS (developer)"},
    {0xFDF37F47u, MemoryTrack, "Memory Track cartridge"},
};

// Holds its label as a string of its own, so the pointer passed to addKnownBiosForTest need not
// outlive the call.
struct BiosExtraRow {
    uint32_t crc;
    BiosRole role;
    std::string label;
};

// Created on first use; rows are only ever appended.
std::vector<BiosExtraRow> &biosExtraRows()
{
    // A function-local static, built on the first call rather than at static initialisation.
    static std::vector<BiosExtraRow> rows;
    return rows;
}

std::string biosLower(std::string text)
{
    // The cast to unsigned char keeps tolower defined for bytes above 127; "JagBoot.ROM" becomes
    // "jagboot.rom".
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

std::string biosFileName(const std::string &path)
{
    // Both separators count, so "C:\\bios/jagcd.bin" gives "jagcd.bin"; a path with no separator
    // is returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Ignores letter case on every platform. It serves classification only, not the prediction of what
// the core opens.
bool biosInListCI(const char *const *list, const std::string &name)
{
    const std::string lname = biosLower(name);
    for (; *list; ++list)
        if (biosLower(*list) == lname)
            return true;
    return false;
}

bool biosContains(const std::string &text, const char *part)
{
    return text.find(part) != std::string::npos;
}

// The label of a name-rule result: the stem without a leading "[BIOS]",
// titled.
std::string biosNameLabel(const std::string &path)
{
    const std::string name = biosFileName(path);
    const size_t dot = name.find_last_of('.');
    // A dot at index 0 keeps the whole name, so ".rom" does not become an empty stem. "[BIOS]
    // Atari Jaguar CD (World).j64" gives the stem "[BIOS] Atari Jaguar CD (World)".
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    // compare on a stem shorter than 6 characters returns nonzero, so short stems are left as they
    // are; a match drops exactly the six bracketed characters.
    if (biosLower(stem).compare(0, 6, "[bios]") == 0)
        stem = stem.substr(6);
    return titleFromFileStem(stem);
}

// Names and folders as the file system compares them when the core opens
// its exact search paths: letter case counts except on Windows.
bool biosSameOnDisk(const std::string &a, const std::string &b)
{
#if defined(_WIN32)
    return biosLower(a) == biosLower(b);
#else
    return a == b;
#endif
}

// Unlike biosInListCI, this follows biosSameOnDisk, so "JAGCD.BIN" misses the list outside
// Windows.
bool biosListHas(const char *const *list, const std::string &name)
{
    for (; *list; ++list)
        if (biosSameOnDisk(*list, name))
            return true;
    return false;
}

// Backslashes become slashes and trailing slashes go ("C:/" becomes "C:", a
// lone "/" stays).
std::string biosNormalDir(std::string dir)
{
    for (char &c : dir)
        if (c == '\\')
            c = '/';
    // The size > 1 guard keeps a lone "/" from becoming empty.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// Whether dir is the system folder or one of its listed sub-folders; never
// with an empty system folder.
bool biosInSearchedDir(const std::string &dir, const std::string &systemDir, const char *const *subfolders)
{
    // Without this check, an empty systemDir would make the "" entry match an empty dir, that is,
    // a bare file name.
    if (systemDir.empty())
        return false;
    for (; *subfolders; ++subfolders) {
        const std::string candidate = **subfolders ? systemDir + "/" + *subfolders : systemDir;
        if (biosSameOnDisk(dir, candidate))
            return true;
    }
    return false;
}

std::string biosSizeReason(uint64_t size, uint64_t expected)
{
    return "It is " + std::to_string(size) + " bytes and the core only accepts exactly " + std::to_string(expected) +
           ", so it skips this file.";
}

BiosUse biosSkipped(std::string reason)
{
    return BiosUse{false, std::move(reason)};
}

BiosUse biosRead(std::string reason)
{
    return BiosUse{true, std::move(reason)};
}

// When the cartridge boot ROM image runs; the core reads its file at every
// load whether or not it runs.
const char kBootRomRuns[] = " The image runs with BIOS (Cartridges) = Real or Cart BIOS Type = Model M or Custom, for "
                            "GPU-only cartridges and for starts with an empty cartridge slot.";

// The checks run as name, then folder, then size, and the first one that fails gives the reason.
// dir and systemDir arrive already normalised by biosUse.
BiosUse biosCdUse(const BiosInfo &info, const std::string &name, const std::string &dir, uint64_t size,
                  const std::string &systemDir)
{
    if (!biosListHas(kCdBiosNames, name))
        return biosSkipped(
            "The core's own search only looks for CD BIOS files by a fixed set of names (jagcd.bin, jaguarcd.bin, "
            "jagcd_bios.bin, jaguarcd_bios.bin, Jaguar CD BIOS.rom/.bin, or '[BIOS] Atari Jaguar CD (World)' / "
            "'Developer CD' with .j64, .rom or .bin). Use this BIOS (below) makes the app hand the core this file "
            "under any name.");
    if (!biosInSearchedDir(dir, systemDir, kCdBiosDirs))
        return biosSkipped("Not in the system folder or its Atari - Jaguar, Atari - Jaguar CD, jaguar or jaguarcd "
                           "sub-folders, so the core does not look at it here.");
    if (size != kBiosCdSize)
        return biosSkipped(biosSizeReason(size, kBiosCdSize));
    std::string reason = "Read when a disc boots with CD Boot Mode = Real BIOS or Auto, for audio-only discs and for "
                         "a start without content; that boot also needs a cartridge boot ROM, since the core enters "
                         "the CD BIOS through it. With both a retail and a developer file present, CD BIOS Type "
                         "picks which one.";
    // The core also checks an image it does not know by its start address,
    // which a prediction from the name and size cannot see.
    if (!info.known)
        reason += " An image the core does not recognise is taken only when the long at offset $404 lies in "
                  "$800000-$840000; this file's was not checked here.";
    return biosRead(reason);
}

BiosUse biosCartBootUse(const std::string &name, const std::string &dir, uint64_t size,
                        const std::string &systemDir)
{
    // Checked before the general list, which also holds this name, because this file is read only
    // from the system folder itself and never from its sub-folders.
    if (biosSameOnDisk(name, "jagboot_m.rom")) {
        if (systemDir.empty() || !biosSameOnDisk(dir, systemDir))
            return biosSkipped(
                "The core only reads jagboot_m.rom from the system folder itself, not from a sub-folder or anywhere "
                "else.");
        if (size != kBiosCartBootSize)
            return biosSkipped(biosSizeReason(size, kBiosCartBootSize));
        return biosRead(std::string("Read at every start while Cart BIOS Type = Model M.") + kBootRomRuns);
    }
    if (!biosListHas(kCartBootNames, name))
        return biosSkipped("The core's own search only looks for a custom boot ROM by name (jagboot.rom, boot.rom, "
                           "boot0.rom or a '[BIOS] Atari Jaguar...' name). Use this BIOS (below) makes the app hand "
                           "the core this file under any name.");
    if (!biosInSearchedDir(dir, systemDir, kCartBootDirs))
        return biosSkipped(
            "Not in the system folder or its Atari - Jaguar or jaguar sub-folders, so the core does not look at it "
            "here.");
    if (size != kBiosCartBootSize)
        return biosSkipped(biosSizeReason(size, kBiosCartBootSize));
    return biosRead(std::string("Read at every start while Cart BIOS Type = Series K or Custom.") + kBootRomRuns);
}

}  // namespace

// Returns an empty string for any role without a label, None included.
const char *biosRoleLabel(BiosRole role)
{
    switch (role) {
    case CartBootRom:
        return "Cart boot ROM";
    case CdBios:
        return "CD BIOS";
    case MemoryTrack:
        return "Memory Track";
    case SystemFile:
        return "System file";
    default:
        return "";
    }
}

void addKnownBiosForTest(uint32_t crc, BiosRole role, const char *label)
{
    biosExtraRows().push_back({crc, role, label ? label : ""});
}

// A nonzero CRC is looked up first, in the extra rows and then in the built-in table, so a row
// added for a test takes precedence. A CRC of 0 skips both tables and goes straight to the name
// rules.
BiosInfo classifyBios(const std::string &path, uint64_t size, uint32_t crc)
{
    BiosInfo info;
    if (crc != 0) {
        for (const BiosExtraRow &row : biosExtraRows()) {
            if (row.crc == crc) {
                info.role = row.role;
                info.known = true;
                info.label = row.label;
                return info;
            }
        }
        for (const BiosKnownRow &row : kKnownBios) {
            if (row.crc == crc) {
                info.role = row.role;
                info.known = true;
                info.label = row.label;
                return info;
            }
        }
    }
    // Returns the default-constructed info untouched, with no role and no label.
    if (size > kBiosNameRuleLimit)
        return info;

    const std::string name = biosFileName(path);
    const std::string lname = biosLower(name);
    const bool startsBios = lname.compare(0, 6, "[bios]") == 0;
    BiosRole role = None;
    // The rules run in order and the first match wins. "Jaguar CD BIOS v2.bin" is in no list but
    // contains "bios" and " cd", so it becomes CdBios; "mybios.bin" becomes SystemFile; "Memory
    // Track.j64" becomes MemoryTrack; "game.j64" returns with no role.
    if (biosInListCI(kCdBiosNames, name)) {
        role = CdBios;
    } else if (biosInListCI(kCartBootNames, name) || lname == "jagboot.rom" || lname == "jagboot_m.rom" ||
               lname == "boot.rom" || lname == "boot0.rom") {
        role = CartBootRom;
    } else if (!startsBios && !biosContains(lname, "bios")) {
        if (biosContains(lname, "memory track") || biosContains(lname, "memtrack") ||
            biosContains(lname, "memorytrack"))
            role = MemoryTrack;
        else
            return info;
    } else if (biosContains(lname, " cd") || biosContains(lname, "jagcd") || biosContains(lname, "jaguarcd")) {
        role = CdBios;
    } else if (startsBios || biosContains(lname, "jag") || biosContains(lname, "boot")) {
        role = CartBootRom;
    } else {
        role = SystemFile;
    }
    info.role = role;
    // A role found by name leaves known false and takes its label from the file name.
    info.label = biosNameLabel(path);
    return info;
}

// The name and directory are split from one path. A bare file name gets an empty dir, which
// biosInSearchedDir never matches, so such a file is always reported as not searched.
BiosUse biosUse(const BiosInfo &info, const std::string &path, uint64_t size, const std::string &systemDir)
{
    const std::string name = biosFileName(path);
    const size_t slash = path.find_last_of("/\\");
    const std::string dir = biosNormalDir(slash == std::string::npos ? std::string() : path.substr(0, slash));
    const std::string system = biosNormalDir(systemDir);
    switch (info.role) {
    case CdBios:
        return biosCdUse(info, name, dir, size, system);
    case CartBootRom:
        return biosCartBootUse(name, dir, size, system);
    case MemoryTrack:
        return biosSkipped("The core emulates the Memory Track itself (its data is the .srm save): this image is not "
                           "read.");
    default:
        return biosSkipped("The core does not read this file.");
    }
}

// Returns an empty string when the role and size match neither accepted case. Known dumps are told
// apart by substrings of their lowercased label, so "Model M boot ROM" contains "model m" and
// becomes jagboot_m.rom. A row added through addKnownBiosForTest is matched by the same
// substrings.
std::string biosInstallName(const BiosInfo &info, uint64_t size)
{
    const std::string label = biosLower(info.label);
    if (info.role == CartBootRom && size == kBiosCartBootSize) {
        // A recognised Series K dump goes in as "jagboot.rom" like any other
        // boot ROM: the program ships no boot ROM, and the core reads the
        // Series K choice from that file.
        if (!info.known)
            return "jagboot.rom";
        if (biosContains(label, "model m"))
            return "jagboot_m.rom";
        if (biosContains(label, "stubulator '93"))
            return "[BIOS] Atari Jaguar Stubulator '93 (World).j64";
        if (biosContains(label, "stubulator '94"))
            return "[BIOS] Atari Jaguar Stubulator '94 (World).j64";
        return "jagboot.rom";
    }
    // A known CD dump whose label lacks "developer" gets the retail name.
    if (info.role == CdBios && size == kBiosCdSize) {
        if (!info.known)
            return "jagcd.bin";
        if (biosContains(label, "developer"))
            return "[BIOS] Atari Jaguar Developer CD (World).bin";
        return "[BIOS] Atari Jaguar CD (World).bin";
    }
    return {};
}

}  // namespace lib
}  // namespace cx
