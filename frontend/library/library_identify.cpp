// Identification of scanned files against the DATs, the display titles of
// files that no DAT game matches, and the path name helpers the BIOS rules
// share.
#include "library/library.h"

#include <cctype>
#include <cstring>

namespace cx {
namespace lib {

namespace {

// These texts go into matchedBy and describe how an entry was matched.
const char kIdentifyCartCrc[] = "CRC32 of the file";
const char kIdentifyDiscCrc[] = "CRC32 of track 1 (Redump)";
const char kIdentifyFileName[] = "file name";
const char kIdentifyFolderName[] = "folder name";
const char kIdentifyLongerTitle[] = "file name (start of a longer title)";
const char kIdentifyNone[] = "not identified";
// The tag is 6 characters long, which matches the compare(0, 6) and substr(6) calls in identify.
const char kIdentifyBiosTag[] = "[BIOS]";
// Each pass strips one layer. For example, "Game (Track 1).bin.cue" loses ".cue" in pass 1, then
// ".bin" and "(Track 1)" in pass 2.
constexpr int kIdentifyTitlePasses = 4;

// Compares the last strlen(suffix) characters ignoring case. A suffix longer than the text never
// matches.
bool identifyEndsWithNoCase(const std::string &text, const char *suffix)
{
    const size_t n = strlen(suffix);
    return text.size() >= n && sameName(text.substr(text.size() - n), suffix);
}

// An empty string is rejected here, so "(track )" is not taken as a track tag.
bool identifyAllDigits(const std::string &text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The name of the folder that holds the file, for the loose disc match.
std::string identifyFolderName(const std::string &path)
{
    // "D:\Games\Title (USA)\track01.bin" gives "Title (USA)". A path without a separator gives an
    // empty name, and the trailing-slash loop keeps a lone "/".
    const size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos)
        return {};
    std::string folder = path.substr(0, sep);
    for (char &c : folder)
        if (c == '\\')
            c = '/';
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return baseName(folder);
}

// One pass of the disc-title rules over t.
void identifyTitlePass(std::string &t)
{
    // Each extension is tested once per pass, in this order. That is why extensions stacked in
    // another order need a further pass.
    for (const char *suffix : {".bin", ".img", ".iso", ".cue"}) {
        if (identifyEndsWithNoCase(t, suffix))
            t = trimStr(t.substr(0, t.size() - 4));
    }
    for (const char *pair : {"()", "[]"}) {
        if (t.empty() || t.back() != pair[1])
            continue;
        const size_t open = t.rfind(pair[0]);
        if (open == std::string::npos)
            continue;
        const std::string inner = lowerStr(trimStr(t.substr(open + 1, t.size() - open - 2)));
        // The text after "track ". For example, "track 02" gives "02". More than 3 digits, or any
        // non-digit, leaves the bracket in place.
        const std::string digits = inner.size() > 6 ? inner.substr(6) : std::string();
        if (inner.compare(0, 6, "track ") == 0 && digits.size() <= 3 && identifyAllDigits(digits))
            t = trimStr(t.substr(0, open));
    }
    // Strips a bare trailing "Track NN" only when a dash precedes it. "Game - Track 01" becomes
    // "Game", while "Game Track 01" stays as it is.
    size_t digits = 0;
    while (digits < t.size() && t[t.size() - 1 - digits] >= '0' && t[t.size() - 1 - digits] <= '9')
        ++digits;
    if (digits >= 1 && digits <= 3 && t.size() - digits >= 6 &&
        lowerStr(t.substr(t.size() - digits - 6, 6)) == "track ") {
        const std::string head = trimStr(t.substr(0, t.size() - digits - 6));
        if (head.size() > 1 && head.back() == '-')
            t = trimStr(head.substr(0, head.size() - 1));
    }
}

}  // namespace

std::string baseName(const std::string &path)
{
    const size_t sep = path.find_last_of("/\\");
    // Either separator counts. A path with neither is returned whole.
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string stemOf(const std::string &path)
{
    const std::string name = baseName(path);
    const size_t dot = name.rfind('.');
    // Only the last extension is removed, as in "a.tar.gz" to "a.tar". A name with a leading dot,
    // such as ".bin", is kept whole.
    if (dot == std::string::npos || dot == 0)
        return name;
    return name.substr(0, dot);
}

bool sameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

std::string titleFromDiscStem(const std::string &stem)
{
    std::string t = titleFromFileStem(stem);
    for (int pass = 0; pass < kIdentifyTitlePasses; ++pass) {
        const std::string before = t;
        identifyTitlePass(t);
        if (t == before)
            break;
    }
    // Runs of spaces left by the stripping collapse to one space.
    std::string closed;
    for (char c : t)
        if (!(c == ' ' && !closed.empty() && closed.back() == ' '))
            closed += c;
    closed = trimStr(closed);
    // When stripping leaves nothing, as with a stem of "(Track 1)", the plain file-stem title is
    // used instead.
    return closed.empty() ? titleFromFileStem(stem) : closed;
}

Entry identify(const ScanFile &file, const Dat *cartDat, const Dat *cdDat)
{
    Entry entry;
    entry.file = file;
    const bool disc = file.kind == 1;
    const Dat *dat = disc ? cdDat : cartDat;
    const std::string stem = stemOf(file.path);
    const DatGame *game = nullptr;
    // A DAT with no games is treated like a missing one.
    if (dat && !dat->games.empty()) {
        // A match on either CRC is the strongest kind (match 2). Name matches give 1.
        game = dat->byCrc(file.crc);
        if (!game)
            game = dat->byCrc(file.crc2);
        if (game) {
            entry.match = 2;
            entry.matchedBy = disc ? kIdentifyDiscCrc : kIdentifyCartCrc;
        }
        if (!game && (game = dat->byName(stem)) != nullptr) {
            entry.match = 1;
            entry.matchedBy = kIdentifyFileName;
        }
        if (!game && disc) {
            int level = 0;
            game = dat->byLooseName(stem, identifyFolderName(file.path), &level);
            if (game) {
                entry.match = 1;
                // Level 2 means the folder name matched and level 3 means the start of a longer
                // title. Any other level is reported as a file-name match.
                entry.matchedBy = level == 2 ? kIdentifyFolderName
                                  : level == 3 ? kIdentifyLongerTitle
                                               : kIdentifyFileName;
            }
        }
    }
    if (game) {
        entry.title = game->name;
        entry.datName = game->name;
        entry.region = game->region;
    } else {
        entry.match = 0;
        entry.matchedBy = kIdentifyNone;
        entry.title = disc ? titleFromDiscStem(stem) : titleFromFileStem(stem);
    }

    // Discs are never classified as BIOS files.
    if (disc) {
        entry.section = Cd;
        return entry;
    }
    entry.section = Cart;
    // Unmatched entries have an empty datName, so only a DAT name beginning "[BIOS]" sets this
    // flag.
    const bool biosName = entry.datName.compare(0, 6, kIdentifyBiosTag) == 0;
    BiosInfo bios = classifyBios(file.path, file.size, file.crc);
    if (bios.role == None && biosName) {
        // Retries with the tag form of the DAT name and size and CRC of 0. If that is still
        // unknown, the entry becomes an unknown system file labelled from its DAT name.
        bios = classifyBios(std::string(kIdentifyBiosTag) + " " + entry.datName.substr(6), 0, 0);
        if (bios.role == None) {
            bios.role = SystemFile;
            bios.known = false;
            bios.label = trimStr(entry.datName.substr(6));
        }
    }
    if (bios.role == None)
        return entry;
    entry.section = Bios;
    // An unknown BIOS file with a BIOS-tagged DAT name takes its label from that name rather than
    // from the classifier.
    if (!bios.known && biosName)
        bios.label = trimStr(entry.datName.substr(6));
    // BIOS entries show their label as the title, in place of the DAT or file title.
    entry.title = bios.label;
    entry.bios = bios;
    return entry;
}

}  // namespace lib
}  // namespace cx
