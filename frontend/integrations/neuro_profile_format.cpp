/*
 * Turns one profile's JSON text into a Profile, checking each member in turn, and serves the two
 * later uses of a profile: choosing one for the running game and showing a watched RAM value as
 * text. parseProfile builds into a local Profile and copies it out only after every member has
 * passed, so a failed read leaves the caller's profile as it was. Each small reader returns false
 * after writing a one-line error, and the callers that know which watch or action is being read
 * put its name in front. Action steps and whole-number limits come from the shared step readers,
 * so profile actions obey the same frame limits as the actions the AI sends.
 */
#include "integrations/neuro_profile_format.h"

#include "host/neuro_json.h"
#include "host/text_util.h"
#include "integrations/neuro_actions.h"
#include "integrations/neuro_step_json.h"

#include <algorithm>
#include <utility>

namespace cx {
namespace neuro {

namespace {

// An optional string member: absent leaves out as it is.
bool readText(const Json &object, const char *key, std::string &out, std::string &error)
{
    // The code treats a null value as an absent member, which is how every optional member here is
    // told apart from a present one of the wrong type.
    const Json &value = object[key];
    if (value.type == Json::kNullType)
        return true;
    if (value.type != Json::kStringType) {
        error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    out = value.stringValue;
    return true;
}

// Exactly eight hexadecimal digits.
bool readHexChecksum(const std::string &text, uint32_t &out)
{
    // Exactly eight digits, so each value has one spelling and cannot overflow 32 bits; unlike
    // addresses, no "0x" prefix is accepted.
    if (text.size() != 8)
        return false;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = text::hexDigit(c);
        if (digit < 0)
            return false;
        // Each digit shifts in one nibble: "00000010" gives 16.
        value = value << 4 | (uint32_t)digit;
    }
    out = value;
    return true;
}

bool readChecksums(const Json &list, std::vector<uint32_t> &out, std::string &error)
{
    if (list.type == Json::kNullType)
        return true;
    const char *rule = "\"crc32\" must be a list of numbers or 8-digit hex strings";
    if (list.type != Json::kArrayType) {
        error = rule;
        return false;
    }
    for (const Json &item : list.items) {
        uint32_t crc = 0;
        // Strings go through the hex reader, anything else must be a whole number from 0 to
        // UINT32_MAX; both kinds of failure report the same rule.
        const bool ok = item.type == Json::kStringType ? readHexChecksum(item.stringValue, crc)
                                                        : readWhole(item, 0, UINT32_MAX, crc);
        if (!ok) {
            error = rule;
            return false;
        }
        out.push_back(crc);
    }
    return true;
}

bool readTitles(const Json &list, std::vector<std::string> &out, std::string &error)
{
    if (list.type == Json::kNullType)
        return true;
    // Every element is checked before any is copied, so a bad list adds nothing to out.
    const bool strings = list.type == Json::kArrayType &&
                         std::all_of(list.items.begin(), list.items.end(),
                                     [](const Json &item) { return item.type == Json::kStringType; });
    if (!strings) {
        error = "\"titles\" must be a list of strings";
        return false;
    }
    for (const Json &item : list.items)
        out.push_back(item.stringValue);
    return true;
}

// A main-RAM address: a number or "0x" and hexadecimal digits.
bool readAddress(const Json &value, uint32_t &out)
{
    // A number is range-checked directly against main RAM; text needs "0x" or "0X" followed by one
    // to eight digits (3 to 10 characters in all).
    if (value.type != Json::kStringType)
        return readWhole(value, 0, kMainRamSize - 1, out);
    const std::string &text = value.stringValue;
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X'))
        return false;
    uint64_t address = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const int digit = text::hexDigit(text[i]);
        if (digit < 0)
            return false;
        address = address << 4 | (uint64_t)digit;
    }
    // "0x1FFFFF" passes, "0x200000" equals the RAM size and is refused.
    if (address >= kMainRamSize)
        return false;
    out = (uint32_t)address;
    return true;
}

bool readWatch(const Json &item, Watch &out, std::string &error)
{
    // The name is read first so every later error can name the watch.
    if (item.type != Json::kObjectType || item["name"].type != Json::kStringType ||
        item["name"].stringValue.empty()) {
        error = "every watch needs a \"name\"";
        return false;
    }
    Watch watch;
    watch.name = item["name"].stringValue;
    const std::string where = "watch " + jsonQuote(watch.name) + ": ";
    if (!readAddress(item["address"], watch.address)) {
        error = where + "\"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)";
        return false;
    }
    const Json &size = item["size"];
    // readWhole allows 1 to 4 and 3 is then refused, leaving 1, 2 or 4; an absent size keeps the
    // default of 1.
    if (size.type != Json::kNullType &&
        (!readWhole(size, 1, 4, watch.size) || watch.size == 3)) {
        error = where + "\"size\" must be 1, 2 or 4";
        return false;
    }
    // Checked once both address and size are known: 0x1FFFFE with size 4 ends at 0x200002 and is
    // refused, with size 2 it ends exactly at the RAM size and passes.
    if (watch.address + watch.size > kMainRamSize) {
        error = where + "the value runs past the end of main RAM";
        return false;
    }
    const Json &format = item["format"];
    if (format.type != Json::kNullType) {
        const std::string &f = format.stringValue;
        if (format.type != Json::kStringType || (f != "dec" && f != "hex" && f != "bcd")) {
            error = where + "\"format\" must be \"dec\", \"hex\" or \"bcd\"";
            return false;
        }
        watch.format = f;
    }
    // readText writes its own message, so the watch name is put in front after the call.
    if (!readText(item, "note", watch.note, error)) {
        error = where + error;
        return false;
    }
    out = std::move(watch);
    return true;
}

bool isActionName(const std::string &name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// `earlier` holds the actions already read from this profile, which is what the duplicate check
// runs against. A bad entry reports the first rule it breaks, in this order: name, characters,
// duplicate, controller clash, description and steps, gap, max_times.
bool readMacro(const Json &item, const std::vector<Macro> &earlier, Macro &out, std::string &error)
{
    if (item.type != Json::kObjectType || item["name"].type != Json::kStringType) {
        error = "every action needs a \"name\"";
        return false;
    }
    Macro macro;
    macro.name = item["name"].stringValue;
    if (!isActionName(macro.name)) {
        error = "action names are lowercase_with_underscores";
        return false;
    }
    const std::string where = "action " + jsonQuote(macro.name) + ": ";
    if (std::any_of(earlier.begin(), earlier.end(), [&](const Macro &m) { return m.name == macro.name; })) {
        error = where + "the name is used twice";
        return false;
    }
    // Profile actions are offered beside the controller actions, so a name those already use is
    // refused.
    if (isGenericActionName(macro.name)) {
        error = where + "the name is taken by a controller action";
        return false;
    }
    // Unlike the other members, "steps" is required: readSteps refuses anything but a list of 1 to
    // 64 steps, an absent member included.
    if (!readText(item, "description", macro.description, error) ||
        !readSteps(item["steps"], macro.steps, error)) {
        error = where + error;
        return false;
    }
    const Json &gap = item["gap"];
    // An absent gap keeps 0 frames between repetitions.
    if (gap.type != Json::kNullType && !readWhole(gap, 0, kMaxStepFrames, macro.gap)) {
        error = where + "\"gap\" must be a whole number from 0 to " + std::to_string(kMaxStepFrames);
        return false;
    }
    const Json &maxTimes = item["max_times"];
    // An absent max_times keeps 1, so the action plays once.
    if (maxTimes.type != Json::kNullType && !readWhole(maxTimes, 1, kMaxProfileTimes, macro.maxTimes)) {
        error = where + "\"max_times\" must be a whole number from 1 to " + std::to_string(kMaxProfileTimes);
        return false;
    }
    out = std::move(macro);
    return true;
}

// Reads an optional list member whose elements `readOne` reads.
template <typename T, typename Reader>
bool readList(const Json &root, const char *key, std::vector<T> &out, std::string &error, Reader readOne)
{
    // The first element readOne refuses stops the read with that reader's error; elements already
    // pushed stay in out, which parseProfile then drops with its local profile.
    const Json &list = root[key];
    if (list.type == Json::kNullType)
        return true;
    if (list.type != Json::kArrayType) {
        error = std::string("\"") + key + "\" must be a list";
        return false;
    }
    for (const Json &item : list.items) {
        T value;
        if (!readOne(item, value))
            return false;
        out.push_back(std::move(value));
    }
    return true;
}

// Case folding covers ASCII letters only; every other byte, UTF-8 included, must match exactly.
bool sameIgnoringCase(const std::string &a, const std::string &b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool parseProfile(const std::string &text, Profile &profile, std::string &error)
{
    Json root;
    // The JSON parser's own error is passed on unchanged.
    if (!Json::parse(text, root, error))
        return false;
    if (root.type != Json::kObjectType) {
        error = "a profile is a JSON object";
        return false;
    }
    // Built apart from the caller's profile so it is replaced only at the end; source is carried
    // over because no member of the text sets it.
    Profile read;
    read.source = profile.source;
    const Json &name = root["game_name"];
    if (name.type != Json::kStringType || name.stringValue.empty()) {
        error = "\"game_name\" is missing";
        return false;
    }
    read.gameName = name.stringValue;
    // Titles are read before checksums, so when both are malformed the titles error is the one
    // reported.
    if (!readTitles(root["titles"], read.titles, error) || !readChecksums(root["crc32"], read.checksums, error))
        return false;
    if (read.titles.empty() && read.checksums.empty()) {
        error = "a profile needs \"titles\" or \"crc32\" to match";
        return false;
    }
    if (!readText(root, "about", read.about, error))
        return false;
    const auto watch = [&](const Json &item, Watch &out) { return readWatch(item, out, error); };
    // This lambda reads read.actions while readList is still filling it, since each macro is
    // pushed before the next is read; that lets readMacro see the names before it.
    const auto macro = [&](const Json &item, Macro &out) { return readMacro(item, read.actions, out, error); };
    if (!readList(root, "watch", read.watches, error, watch) ||
        !readList(root, "actions", read.actions, error, macro))
        return false;
    // An absent "generic_actions" keeps the default true.
    const Json &generic = root["generic_actions"];
    if (generic.type != Json::kNullType) {
        if (generic.type != Json::kBoolType) {
            error = "\"generic_actions\" must be true or false";
            return false;
        }
        read.genericActions = generic.boolValue;
    }
    profile = std::move(read);
    return true;
}

// Each profile is tried by checksum, then by title, before the next one, so an earlier profile
// that matches only by title wins over a later one that matches the checksum. A crc of 0 turns
// checksum matching off, so a profile listing 0 is found only by title.
const Profile *findProfile(const std::vector<Profile> &profiles, const std::string &title, uint32_t crc)
{
    for (const Profile &p : profiles) {
        if (crc != 0 && std::find(p.checksums.begin(), p.checksums.end(), crc) != p.checksums.end())
            return &p;
        for (const std::string &t : p.titles)
            if (sameIgnoringCase(t, title))
                return &p;
    }
    return nullptr;
}

std::string watchValue(const Watch &watch, const uint8_t *bytes, size_t size, uint32_t base)
{
    // Sizes other than 1, 2 and 4 also give "?", though the reader never produces them.
    if (size == 0 || watch.address < base || (watch.size != 1 && watch.size != 2 && watch.size != 4))
        return "?";
    // A 64-bit offset keeps offset + size from wrapping before it is compared with the buffer
    // size.
    const uint64_t offset = watch.address - base;
    if (offset + watch.size > size)
        return "?";
    uint32_t value = 0;
    // Most significant byte first: bytes 12 34 make 0x1234.
    for (uint32_t i = 0; i < watch.size; ++i)
        value = value << 8 | bytes[offset + i];
    static const char kDigits[] = "0123456789ABCDEF";
    if (watch.format == "hex" || watch.format == "bcd") {
        std::string digits;
        // One digit per nibble from the top, so a size-2 value of 0x0042 gives "0042": "0x0042" as
        // hex, "42" as bcd.
        for (int shift = (int)watch.size * 8 - 4; shift >= 0; shift -= 4)
            digits += kDigits[(value >> shift) & 0xF];
        if (watch.format == "hex")
            return "0x" + digits;
        // For an all-zero value find_first_not_of gives npos, and the min keeps the last digit, so
        // zero shows as "0" rather than as empty text.
        const size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 1);
        return digits.substr(first);
    }
    // "dec" and any other format end here as plain unsigned decimal.
    return std::to_string(value);
}

}  // namespace neuro
}  // namespace cx
