// What a file is as BIOS material, and the name under which the core finds
// it in its system folder. The name lists hold the core's own search names,
// so the library can explain and install without asking the core.
#include "library/library.h"

#include <cctype>
#include <vector>

namespace cx {
namespace lib {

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

namespace {

constexpr uint64_t kBiosNameRuleLimit = 524288;
constexpr uint64_t kBiosCartBootSize = 131072;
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

struct BiosExtraRow {
    uint32_t crc;
    BiosRole role;
    std::string label;
};

// Created on first use; rows are only ever appended.
std::vector<BiosExtraRow> &biosExtraRows()
{
    static std::vector<BiosExtraRow> rows;
    return rows;
}

std::string biosLower(std::string text)
{
    for (char &c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

std::string biosFileName(const std::string &path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    if (biosLower(stem).compare(0, 6, "[bios]") == 0)
        stem = stem.substr(6);
    return titleFromFileStem(stem);
}

}  // namespace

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
    if (size > kBiosNameRuleLimit)
        return info;

    const std::string name = biosFileName(path);
    const std::string lname = biosLower(name);
    const bool startsBios = lname.compare(0, 6, "[bios]") == 0;
    BiosRole role = None;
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
    info.label = biosNameLabel(path);
    return info;
}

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
