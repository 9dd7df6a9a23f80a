// The store's index format: the manifest, its entries (shared with the
// sidecars of installed packs) and the checks of a downloaded pack.
#include "cheats/cheat_store.h"

#include "cheats/sha256.h"
#include "host/neuro_json.h"
#include "host/text_util.h"

#include <cmath>
#include <cstdio>

namespace cx {

namespace {

using neuro::Json;

// Caps on a pack's path length, on the messages kept per entry and on each message's bytes.
const size_t kFileMaxChars = 128;
const size_t kMaxMessages = 8;
const size_t kMessageMaxBytes = 200;

// Incomplete means a required field is missing or has the wrong type and fails the whole manifest;
// Rejected means the fields are present but invalid, and only that entry is skipped.
enum EntryResult { kAccepted = 0, kRejected = 1, kIncomplete = 2 };

bool isHexText(const std::string &text, size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text)
        if (text::hexDigit(c) < 0)
            return false;
    return true;
}

std::string asciiUpper(std::string text)
{
    for (char &c : text)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return text;
}

// The only path form a pack may have below the base address: it can neither
// leave the store's folder on the server nor bend the URL.
bool isPackFile(const std::string &file)
{
    // "packs/1A2B.cht" passes; "/x", "../x", "a..b" and "a b" fail. Any ".." is refused, even
    // inside a name.
    if (file.empty() || file.size() > kFileMaxChars || file[0] == '/' || file.find("..") != std::string::npos)
        return false;
    for (char c : file) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '/' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

std::string stringOr(const Json &value, const std::string &fallback = {})
{
    return value.type == Json::kStringType ? value.stringValue : fallback;
}

// A count above 0 keeps its whole part, capped at the largest 32-bit value.
uint32_t countOf(const Json &value)
{
    // The negated comparison also refuses NaN; 3.7 gives 3.
    if (value.type != Json::kNumberType || !(value.numberValue > 0))
        return 0;
    if (value.numberValue >= 4294967295.0)
        return 4294967295u;
    return (uint32_t)value.numberValue;
}

bool flagOf(const Json &value)
{
    return value.type == Json::kBoolType && value.boolValue;
}

// A text longer than the limit is cut before the UTF-8 character that
// straddles it.
std::string cutMessage(const std::string &text)
{
    return text.substr(0, text::utf8Cut(text, kMessageMaxBytes));
}

int parseEntry(const Json &entry, PackMeta &meta)
{
    const Json &crc = entry["crc32"];
    const Json &file = entry["file"];
    const Json &sha = entry["sha256"];
    const Json &bytes = entry["bytes"];
    if (entry.type != Json::kObjectType || crc.type != Json::kStringType || file.type != Json::kStringType ||
        sha.type != Json::kStringType || bytes.type != Json::kNumberType)
        return kIncomplete;
    // The entry is reset only once the required fields are known to be present.
    meta = PackMeta();
    const double size = bytes.numberValue;
    // The size must be a whole number from 1 to kCheatPackMaxBytes: 0, 2.5 and anything larger are
    // rejected.
    if (!isHexText(crc.stringValue, 8) || !isHexText(sha.stringValue, 64) || !isPackFile(file.stringValue) ||
        !(size >= 1 && size <= kCheatPackMaxBytes && std::floor(size) == size))
        return kRejected;
    // The CRC is made uppercase so the repeat check in parseManifest treats "1a2b3c4d" and
    // "1A2B3C4D" as the same pack.
    meta.crc32 = asciiUpper(crc.stringValue);
    meta.sha256 = text::asciiLower(sha.stringValue);
    meta.file = file.stringValue;
    meta.bytes = (uint32_t)size;

    meta.name = stringOr(entry["name"]);
    meta.title = stringOr(entry["title"]);
    // The title falls back to the name, then to the CRC.
    if (meta.title.empty())
        meta.title = meta.name.empty() ? meta.crc32 : meta.name;
    meta.updated = stringOr(entry["updated"]);
    meta.credit = stringOr(entry["credit"]);
    meta.cheats = countOf(entry["cheats"]);
    meta.writes = countOf(entry["writes"]);
    meta.partial = flagOf(entry["partial"]);
    meta.exceeds_core_limit = flagOf(entry["exceeds_core_limit"]);

    const Json &notes = entry["notes"];
    for (const Json &note : notes.items)
        if (note.type == Json::kObjectType)
            meta.notes.emplace_back(stringOr(note["setting"]), stringOr(note["reason"]));
    const Json &messages = entry["messages"];
    for (const Json &text : messages.items) {
        if (meta.messages.size() >= kMaxMessages)
            break;
        if (text.type == Json::kStringType && !text.stringValue.empty())
            meta.messages.push_back(cutMessage(text.stringValue));
    }
    // The entry's own JSON text, which parsePackMeta can read back into the same fields.
    meta.raw = entry.dump();
    return kAccepted;
}

// The whole part of a format number as text, with its sign.
std::string formatNumber(double value)
{
    char text[400];
    // Truncated first, so 2.9 gives "2" and -1.5 gives "-1"; the buffer fits the longest whole
    // part a double can print.
    snprintf(text, sizeof text, "%.0f", std::trunc(value));
    return text;
}

}  // namespace

bool parseManifest(const std::string &text, std::vector<PackMeta> &packs, std::string &error)
{
    Json doc;
    std::string reason;
    if (!Json::parse(text, doc, reason) || doc.type != Json::kObjectType) {
        error = "Store manifest not understood: " + (reason.empty() ? std::string("not a JSON object") : reason) + ".";
        return false;
    }
    const Json &format = doc["format"];
    // Only format 1 is understood; a version 2 manifest fails with "format 2" in the error.
    if (format.type != Json::kNumberType || format.numberValue != 1) {
        error = "Store manifest not understood (format " +
                (format.type == Json::kNumberType ? formatNumber(format.numberValue) : std::string("?")) + ").";
        return false;
    }
    const Json &list = doc["packs"];
    if (list.type != Json::kArrayType) {
        error = "Store manifest not understood (format 1, no pack list).";
        return false;
    }
    std::vector<PackMeta> accepted;
    for (const Json &entry : list.items) {
        PackMeta meta;
        const int result = parseEntry(entry, meta);
        if (result == kIncomplete) {
            error = "Store manifest not understood (format 1, a pack entry is incomplete).";
            return false;
        }
        if (result == kRejected)
            continue;
        // For a repeated CRC the first accepted entry is kept and later ones are dropped.
        bool repeated = false;
        for (const PackMeta &earlier : accepted)
            repeated |= earlier.crc32 == meta.crc32;
        if (!repeated)
            accepted.push_back(std::move(meta));
    }
    // The caller's list is replaced only on success; every failure above leaves it as it was.
    packs = std::move(accepted);
    error.clear();
    return true;
}

bool parsePackMeta(const std::string &text, PackMeta &meta)
{
    Json doc;
    std::string reason;
    // A sidecar is a single entry, not a manifest, so any entry that is not fully accepted fails.
    if (!Json::parse(text, doc, reason))
        return false;
    PackMeta read;
    if (parseEntry(doc, read) != kAccepted)
        return false;
    meta = std::move(read);
    return true;
}

bool verifyPack(const PackMeta &meta, uint32_t crc, const std::string &text, std::string &error)
{
    // The size is checked before the checksum, and both come before the text is parsed as a cheat
    // file.
    if (text.size() != meta.bytes) {
        error = "Pack changed on the server (size differs from the index): check for updates again.";
        return false;
    }
    if (sha256Hex(text.data(), text.size()) != meta.sha256) {
        error = "Pack changed on the server (checksum differs from the index): check for updates again.";
        return false;
    }
    char name[16];
    snprintf(name, sizeof name, "%08X", (unsigned)crc);
    ChtSet set;
    if (!loadChtText(text, std::string(name) + ".cht", set) || set.cheats.empty()) {
        error = "Pack rejected: it contains no cheats.";
        return false;
    }
    // The pack must carry a guard for exactly this CRC and read without error, so a pack for
    // another revision is never stored.
    if (!set.hasGuard || !set.error.empty() || set.guardCrc != crc) {
        error = std::string("Pack rejected: it is not bound to this cartridge (CRC32 ") + name + ").";
        return false;
    }
    return true;
}

}  // namespace cx
