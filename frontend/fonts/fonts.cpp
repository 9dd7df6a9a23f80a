/*
 * Reads, cleans and writes the interface font settings in the config, and converts between
 * Settings and the choice ids the font picker uses. load and applySpec end in sanitized, and store
 * sanitizes a copy before writing, so the values it writes have passed the same clamps and checks.
 * A choice id is "@retro", "@system", "@mono", "@custom:" followed by a file name, or an installed
 * font id that parseFontId accepts. Favourites and recents are lists of such ids, newest first,
 * kept under numbered keys.
 */
#include "fonts/fonts.h"

#include "fonts/fonts_system.h"
#include "host/config.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cx {
namespace fonts {

namespace {

const char kFamilyKey[] = "ui.font.family";
const char kSizeKey[] = "ui.font.size";
const char kHintKey[] = "ui.font.hint";
const char kAntialiasKey[] = "ui.font.aa";
const char kCustomKey[] = "ui.font.custom";
const char kInstalledKey[] = "ui.font.os";
const char kDebugKey[] = "ui.font.debug";
const char kFavoritesPrefix[] = "ui.font.fav.";
const char kRecentsPrefix[] = "ui.font.recent.";

// Numbered list keys read at most this far (0 to 4095).
constexpr int kListKeyLimit = 4096;

// sanitized clamps sizes into kMinSize to kMaxSize, and a non-finite size becomes kDefaultSize.
constexpr float kDefaultSize = 13.0f;
constexpr float kMinSize = 11.0f;
constexpr float kMaxSize = 24.0f;

const char kRetroId[] = "@retro";
const char kSystemId[] = "@system";
const char kMonoId[] = "@mono";
const char kCustomPrefix[] = "@custom:";
// sizeof counts the terminating null, so one is taken off to get the prefix's length in
// characters.
constexpr size_t kCustomPrefixLength = sizeof kCustomPrefix - 1;

struct FamilyRow {
    const char *key;
    const char *label;
};

// Rows follow the Family enum's order: familyKey, familyLabel and parseFamily index and cast by
// position, and the literal 5 they use is this table's row count.
const FamilyRow kFamilies[] = {
    {"retro", "Retro (pixel font)"},
    {"system", "System UI"},
    {"mono", "Monospace (system)"},
    {"custom", "Custom file..."},
    {"installed", "Installed font"},
};

// The same scheme for Hinting, with the literal 3 as the row count.
const FamilyRow kHintings[] = {
    {"none", "None (smoothest)"},
    {"light", "Light (recommended)"},
    {"full", "Full (sharpest)"},
};

// A text the settings file cannot hold on one line: the store refuses it.
bool unstorable(const std::string &text)
{
    // The length-3 constructor keeps the null byte in the set of refused characters; a plain
    // literal would end before it.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

bool wellFormedId(const std::string &id)
{
    // Only whether the parse succeeds matters; the parsed file is thrown away.
    FontFile file;
    return parseFontId(id, file);
}

// Empty, unstorable and repeated entries go (the first of a repeat stays, so
// newest-first order survives), and the list ends at max entries.
void tidyList(std::vector<std::string> &list, size_t max)
{
    std::vector<std::string> kept;
    for (std::string &entry : list) {
        // The cap counts kept entries, so dropped ones use no room: with max 2, {"a", "", "a",
        // "b", "c"} becomes {"a", "b"}.
        if (kept.size() >= max)
            break;
        if (entry.empty() || unstorable(entry) || std::find(kept.begin(), kept.end(), entry) != kept.end())
            continue;
        kept.push_back(std::move(entry));
    }
    list = std::move(kept);
}

std::vector<std::string> loadList(const Config &config, const std::string &prefix)
{
    std::vector<std::string> list;
    // Reading stops at the first missing or empty index, so an entry after a gap is not read.
    for (int i = 0; i < kListKeyLimit; i++) {
        std::string value = config.get(prefix + std::to_string(i));
        if (value.empty())
            break;
        list.push_back(std::move(value));
    }
    return list;
}

// Rewrites the numbered keys only when the list reads back differently, so
// an unchanged list leaves the settings file alone.
void storeList(Config &config, const std::string &prefix, const std::vector<std::string> &list)
{
    // Example: stored keys 0=a and 1=b with the list {a, b} return here and leave the settings
    // untouched.
    if (loadList(config, prefix) == list)
        return;
    // Every key under the prefix is erased first, including any past a gap or past the new length,
    // and then indexes 0 to n-1 are written afresh.
    for (const auto &[rest, value] : config.withPrefix(prefix))
        config.erase(prefix + rest);
    for (size_t i = 0; i < list.size(); i++)
        config.set(prefix + std::to_string(i), list[i]);
}

// An empty text, or one the file cannot hold, leaves no key behind rather
// than keeping an older value the settings no longer have.
void storeText(Config &config, const char *key, const std::string &text)
{
    if (text.empty() || unstorable(text))
        config.erase(key);
    else
        config.set(key, text);
}

void eraseFirst(std::vector<std::string> &list, const std::string &id)
{
    auto it = std::find(list.begin(), list.end(), id);
    if (it != list.end())
        list.erase(it);
}

bool startsWithDigit(const std::string &text)
{
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// At least one character read as a number that is finite as a float;
// anything after the number is ignored.
bool parseSize(const std::string &text, float &out)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    // strtod parses as a double, and a value too large for a float may turn to infinity in the
    // cast, which isfinite then refuses; "13px" reads as 13.
    const float value = (float)strtod(begin, &end);
    if (end == begin || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

}  // namespace

const char *familyKey(Family family)
{
    const int i = (int)family;
    // An enum value outside the table falls back to "retro", so the stored key always parses
    // again.
    return i >= 0 && i < 5 ? kFamilies[i].key : "retro";
}

const char *familyLabel(Family family)
{
    const int i = (int)family;
    return i >= 0 && i < 5 ? kFamilies[i].label : "Retro";
}

const char *hintingKey(Hinting hinting)
{
    const int i = (int)hinting;
    // An out-of-range hinting falls back to "light".
    return i >= 0 && i < 3 ? kHintings[i].key : "light";
}

const char *hintingLabel(Hinting hinting)
{
    const int i = (int)hinting;
    return i >= 0 && i < 3 ? kHintings[i].label : "Light";
}

bool parseFamily(const std::string &text, Family &out)
{
    // Keys must match exactly, case included; on no match, out is left as it was.
    for (int i = 0; i < 5; i++)
        if (text == kFamilies[i].key) {
            out = (Family)i;
            return true;
        }
    return false;
}

bool parseHinting(const std::string &text, Hinting &out)
{
    for (int i = 0; i < 3; i++)
        if (text == kHintings[i].key) {
            out = (Hinting)i;
            return true;
        }
    return false;
}

Settings sanitized(Settings s)
{
    // Together with the check below, a size of 30 becomes 24, a size of 9 becomes 11, and 11
    // itself stays 11.
    if (!std::isfinite(s.size))
        s.size = kDefaultSize;
    else if (s.size <= kMinSize)
        s.size = kMinSize;
    if (s.size > kMaxSize)
        s.size = kMaxSize;
    // A chosen family whose file is empty, or whose id does not parse, falls back to Retro.
    if (s.family == Family::Custom && s.customFile.empty())
        s.family = Family::Retro;
    if (s.family == Family::Installed && !wellFormedId(s.installedId))
        s.family = Family::Retro;
    // A malformed installed id is cleared even when another family is chosen, so it is not stored
    // for later.
    if (!s.installedId.empty() && !wellFormedId(s.installedId))
        s.installedId.clear();
    // The debug font may only be empty, "@retro", or a well-formed installed id; anything else is
    // cleared.
    if (!s.debugFont.empty() && s.debugFont != kRetroId && !wellFormedId(s.debugFont))
        s.debugFont.clear();
    tidyList(s.favorites, kMaxFavorites);
    tidyList(s.recents, kMaxRecents);
    return s;
}

Settings load(const Config &config)
{
    Settings s;
    // A missing key gives the default words "retro" and "light", which parse; an unknown stored
    // word leaves the Settings default in place.
    parseFamily(config.get(kFamilyKey, "retro"), s.family);
    s.size = config.getFloat(kSizeKey, kDefaultSize);
    parseHinting(config.get(kHintKey, "light"), s.hinting);
    s.antialias = config.getBool(kAntialiasKey, true);
    s.customFile = config.get(kCustomKey);
    s.installedId = config.get(kInstalledKey);
    s.debugFont = config.get(kDebugKey);
    s.favorites = loadList(config, kFavoritesPrefix);
    s.recents = loadList(config, kRecentsPrefix);
    return sanitized(std::move(s));
}

void store(Config &config, const Settings &settings)
{
    // Sanitizing a copy leaves the caller's settings as they were.
    const Settings s = sanitized(settings);
    config.set(kFamilyKey, familyKey(s.family));
    config.setFloat(kSizeKey, s.size);
    config.set(kHintKey, hintingKey(s.hinting));
    config.setBool(kAntialiasKey, s.antialias);
    storeText(config, kCustomKey, s.customFile);
    storeText(config, kInstalledKey, s.installedId);
    storeText(config, kDebugKey, s.debugFont);
    storeList(config, kFavoritesPrefix, s.favorites);
    storeList(config, kRecentsPrefix, s.recents);
}

void erase(Config &config)
{
    for (const char *key : {kFamilyKey, kSizeKey, kHintKey, kAntialiasKey, kCustomKey, kInstalledKey, kDebugKey})
        config.erase(key);
    // Storing empty lists erases every numbered key under both prefixes.
    storeList(config, kFavoritesPrefix, {});
    storeList(config, kRecentsPrefix, {});
}

std::string choiceId(const Settings &s)
{
    switch (s.family) {
    case Family::Retro:
        return kRetroId;
    case Family::System:
        return kSystemId;
    case Family::Mono:
        return kMonoId;
    case Family::Custom:
        // The id is the prefix followed by the file name as stored; applyChoice takes it apart
        // again.
        return kCustomPrefix + s.customFile;
    case Family::Installed:
        return s.installedId;
    }
    // Reached only for a Family value outside the enum's named cases.
    return kRetroId;
}

bool applyChoice(Settings &s, const std::string &id)
{
    if (id == kRetroId || id == kSystemId || id == kMonoId) {
        s.family = id == kRetroId ? Family::Retro : id == kSystemId ? Family::System : Family::Mono;
        return true;
    }
    // The prefix alone, with no file name, is not a custom choice and goes on to the installed-id
    // check.
    if (id.size() > kCustomPrefixLength && id.compare(0, kCustomPrefixLength, kCustomPrefix) == 0) {
        s.family = Family::Custom;
        s.customFile = id.substr(kCustomPrefixLength);
        return true;
    }
    // Anything else must parse as an installed font id; if it does not, s is left unchanged and
    // false is returned.
    if (wellFormedId(id)) {
        s.family = Family::Installed;
        s.installedId = id;
        return true;
    }
    return false;
}

bool isFavorite(const Settings &s, const std::string &id)
{
    return std::find(s.favorites.begin(), s.favorites.end(), id) != s.favorites.end();
}

void setFavorite(Settings &s, const std::string &id, bool on)
{
    if (on) {
        // New favourites go to the front; an empty or already listed id changes nothing except the
        // size cap.
        if (!id.empty() && !isFavorite(s, id))
            s.favorites.insert(s.favorites.begin(), id);
    } else {
        eraseFirst(s.favorites, id);
    }
    if (s.favorites.size() > kMaxFavorites)
        s.favorites.resize(kMaxFavorites);
}

void forgetChoice(Settings &s, const std::string &id)
{
    eraseFirst(s.favorites, id);
    eraseFirst(s.recents, id);
}

void noteRecent(Settings &s, const std::string &id)
{
    // The three built-in families are never recorded as recent.
    if (id.empty() || id == kRetroId || id == kSystemId || id == kMonoId)
        return;
    // An id already in the list moves to the front: recents {a, b, c} and id b give {b, a, c}.
    eraseFirst(s.recents, id);
    s.recents.insert(s.recents.begin(), id);
    if (s.recents.size() > kMaxRecents)
        s.recents.resize(kMaxRecents);
}

std::string customPath(const std::string &folder, const std::string &name)
{
    // A name holding a slash, a backslash or ".." gives an empty path, so only a plain file name
    // is joined to folder; no separator is added between them.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
        return {};
    return folder + name;
}

bool applySpec(const std::string &spec, Settings &settings)
{
    // The first colon: a drive letter in a path value keeps its own.
    const size_t colon = spec.find(':');
    // Example: "custom:C:\f.ttf" gives the word "custom" and the value "C:\f.ttf"; with no colon,
    // the word is the whole spec and the value is empty.
    const std::string word = spec.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : spec.substr(colon + 1);

    // The work is done on a copy, so a failed parse leaves settings untouched.
    Settings s = settings;
    if (!parseFamily(word, s.family))
        return false;
    if (!value.empty()) {
        const bool named = s.family == Family::Custom || s.family == Family::Installed;
        // A value starting with a digit is a size even for a named family, so "installed:14" sets
        // the size to 14; families without a name, such as "system:16", take any value as a size.
        if (!named || startsWithDigit(value)) {
            if (!parseSize(value, s.size))
                return false;
        } else if (s.family == Family::Custom) {
            s.customFile = value;
        } else {
            // A value that is not already an id becomes one through makeFontId with index 0.
            s.installedId = wellFormedId(value) ? value : makeFontId(value, 0);
        }
    }
    settings = sanitized(std::move(s));
    return true;
}

}  // namespace fonts
}  // namespace cx
