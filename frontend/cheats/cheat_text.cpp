// Cheat files and codes as text: the libretro cheat format with the program's
// value keys and revision guard, code checks against the core's own parser,
// and the conversions between codes, RAM bytes and adjustable values. Needs
// neither SDL nor the rest of the front-end, so the fuzz build compiles it
// alone with the core.
#include "cheats/cheats.h"

#include "host/fnv1a.h"
#include "host/paths.h"
#include "host/text_util.h"
#include "machine/cheat.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <utility>

namespace cx {

namespace {

// 2 MB of main RAM; every write a cheat makes must end within it.
const uint32_t kChtMainRamSize = 0x200000;
// Longest single code segment validateCode lets through.
const size_t kChtSegmentMax = 63;
// Cap on the number in a "cheat<N>_" key; since 999999 times 10 plus 9 fits easily, the digit loop
// cannot overflow 32 bits.
const uint32_t kChtEntryMax = 999999;
// Most named choices a description may list.
const size_t kChtChoiceMax = 64;
const char kChtGuardKey[] = "cx_rom_crc32";
const char kChtGuardError[] = "Invalid or duplicate cartridge revision guard.";

// C-locale white space: space, tab, LF, vertical tab, form feed, CR.
bool chtSpace(char c)
{
    // The range '\t' to '\r' covers tab, LF, vertical tab, form feed and CR.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool chtDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool chtAlnum(char c)
{
    return chtDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char chtLowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

std::string chtTrim(const std::string &text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && chtSpace(text[begin]))
        begin++;
    while (end > begin && chtSpace(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

bool chtEqualsIgnoreCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (chtLowerChar(a[i]) != chtLowerChar(b[i]))
            return false;
    return true;
}

// A value of two or more characters in double quotes loses them.
std::string chtUnquote(const std::string &value)
{
    // Example: "\"abc\"" becomes "abc"; a lone '"' of size one is kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// The text without a leading UTF-8 byte-order mark.
std::string chtWithoutBom(const std::string &text)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return text.substr(3);
    return text;
}

// Each line cut at LF and trimmed, in order.
template <class Visit>
void chtForEachLine(const std::string &text, Visit visit)
{
    // Lines are cut at LF; a CR left at a line's end is removed by chtTrim.
    for (const std::string_view line : text::lines(text))
        visit(chtTrim(std::string(line)));
}

// Decimal, or hexadecimal after "0x"/"0X" with at least one character more;
// every character a digit of that base, the number within 64 bits. On
// failure out is untouched.
bool parseU64(const std::string &raw, uint64_t &out)
{
    const std::string digits = chtTrim(raw);
    // Example: "0x1F" gives 31; "0x" alone has size 2, is not taken as hex and fails as a decimal
    // number.
    const bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    const size_t first = hex ? 2 : 0;
    if (first == digits.size())
        return false;
    uint64_t v = 0;
    for (size_t i = first; i < digits.size(); i++) {
        const uint64_t base = hex ? 16 : 10;
        const int digit = text::hexDigit(digits[i]);
        // A digit at or above the base, such as 'A' in a decimal number, fails.
        if (digit < 0 || (uint64_t)digit >= base)
            return false;
        const uint64_t d = (uint64_t)digit;
        // Overflow guard: for "18446744073709551615" the last step has v 1844674407370955161 and d
        // 5, exactly in range; ending in 6 instead exceeds (UINT64_MAX-6)/10 and fails.
        if (v > (UINT64_MAX - d) / base)
            return false;
        v = v * base + d;
    }
    out = v;
    return true;
}

std::string chtSegmentCode(uint32_t address, const uint8_t *bytes, size_t n)
{
    char text[24];
    // Address masked to 24 bits and printed as 8 hex digits: address 0x7D3D with byte 0x05 gives
    // "00007D3D:05".
    snprintf(text, sizeof text, "%08X:", (unsigned)(address & 0xFFFFFF));
    std::string code = text;
    for (size_t i = 0; i < n; i++) {
        snprintf(text, sizeof text, "%02X", (unsigned)bytes[i]);
        code += text;
    }
    return code;
}

// The width's low bytes of value, most significant first when bigEndian.
void chtLayBytes(uint32_t value, uint32_t width, bool bigEndian, uint8_t *bytes)
{
    for (uint32_t i = 0; i < width; i++) {
        // Example: 0x1234 at width 2 lays out 12 34 big-endian and 34 12 little-endian.
        const uint32_t shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes[i] = (uint8_t)(value >> shift);
    }
}

uint32_t chtFullRange(uint32_t width)
{
    return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu;
}

// The checks of a one-time write, filling list with the writes on success.
bool chtPlanOnce(const std::string &code, CheatList &list)
{
    uint32_t count = 0;
    // The code is checked by validateCode and then parsed by the core's list; a count differing
    // from validateCode's means the core did not take every segment.
    if (!validateCode(code, &count) || count > CHEAT_LIST_MAX)
        return false;
    cheat_list_reset(&list);
    cheat_list_set(&list, 0, 1, code.c_str());
    if (list.count != count)
        return false;
    for (uint32_t i = 0; i < list.count; i++)
        if ((uint64_t)list.entries[i].address + list.entries[i].size > kChtMainRamSize)
            return false;
    return true;
}

using ChtFields = std::map<std::string, std::string>;

const std::string *chtField(const ChtFields &fields, const char *name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

// The entry number and field name of a key "cheat<N>_<field>".
bool chtEntryKey(const std::string &key, uint32_t &entry, std::string &field)
{
    if (key.compare(0, 5, "cheat") != 0)
        return false;
    size_t i = 5;
    uint32_t n = 0;
    while (i < key.size() && chtDigit(key[i])) {
        n = n * 10 + (uint32_t)(key[i] - '0');
        if (n > kChtEntryMax)
            return false;
        i++;
    }
    // "cheat12_desc" gives 12 and "desc"; "cheat_desc" (no digits) and "cheat3" (no '_') are
    // refused.
    if (i == 5 || i == key.size() || key[i] != '_')
        return false;
    entry = n;
    field = key.substr(i + 1);
    return true;
}

// Every entry's fields by ascending entry number; a later line wins.
std::map<uint32_t, ChtFields> chtEntries(const std::string &text)
{
    std::map<uint32_t, ChtFields> entries;
    chtForEachLine(chtWithoutBom(text), [&](const std::string &line) {
        const size_t eq = line.find('=');
        // Blank lines, '#' comments and lines without '=' are skipped.
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            return;
        uint32_t entry;
        std::string field;
        // Example: cheat0_desc = "Lives" stores Lives under entry 0, field "desc"; the map orders
        // entries by number, not by file position.
        if (chtEntryKey(chtTrim(line.substr(0, eq)), entry, field))
            entries[entry][field] = chtUnquote(chtTrim(line.substr(eq + 1)));
    });
    return entries;
}

// The named choices of a description ending in "(3 Normal, 9 Many, ...)";
// all of them or none.
std::vector<CheatChoice> chtChoices(const std::string &desc, const CheatValue &value)
{
    const size_t open = desc.rfind('(');
    // Example: "Lives (3 Normal, 9 Many)" yields the list "3 Normal, 9 Many".
    if (open == std::string::npos || desc.empty() || desc.back() != ')')
        return {};
    const std::string list = desc.substr(open + 1, desc.size() - open - 2);
    std::vector<CheatChoice> choices;
    size_t pos = 0;
    while (true) {
        size_t comma = list.find(',', pos);
        const std::string item = chtTrim(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        const size_t blank = item.find_first_of(" \t");
        // An item without a blank between number and label, or a 65th item, rejects the whole
        // list.
        if (blank == std::string::npos || choices.size() == kChtChoiceMax)
            return {};
        uint64_t number;
        CheatChoice choice;
        choice.label = chtTrim(item.substr(blank + 1));
        // value.choices is still empty at this point, so accepts checks only width, range and
        // step.
        if (!parseU64(item.substr(0, blank), number) || number > 0xFFFFFFFFu || choice.label.empty() ||
            !value.accepts((uint32_t)number))
            return {};
        choice.value = (uint32_t)number;
        for (const CheatChoice &c : choices)
            if (c.value == choice.value)
                return {};
        choices.push_back(std::move(choice));
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    // Fewer than two choices, or none equal to the default, give no choices at all.
    if (choices.size() < 2)
        return {};
    for (const CheatChoice &c : choices)
        if (c.value == value.defaultValue)
            return choices;
    return {};
}

// Range, step and choices of a fresh value of width 1, 2 or 4 from the
// entry's value keys and description; a range that does not hold drops the
// value.
void chtValueMetadata(CheatValue &value, const ChtFields &fields, const std::string &desc)
{
    // Without value keys the range is the width's full range, e.g. up to 0xFFFF for width 2.
    value.max = chtFullRange(value.width);
    const std::string *minText = chtField(fields, "cx_value_min");
    const std::string *maxText = chtField(fields, "cx_value_max");
    const std::string *stepText = chtField(fields, "cx_value_step");
    if (minText || maxText || stepText) {
        uint64_t lo = 0, hi = 0, step = 1;
        // Any one of the keys demands both min and max, step defaulting to 1. Example: default 5,
        // min 1, max 9, step 2 holds since 5-1 is even; min 0 with step 2 fails and the value is
        // dropped before choices are read.
        const bool holds = minText && maxText && parseU64(*minText, lo) && parseU64(*maxText, hi) &&
                           (!stepText || (parseU64(*stepText, step) && step >= 1 && step <= 0xFFFFFFFFu)) &&
                           lo <= hi && hi <= value.max && lo <= value.defaultValue && value.defaultValue <= hi &&
                           (value.defaultValue - lo) % step == 0;
        if (!holds) {
            value = CheatValue();
            return;
        }
        value.min = (uint32_t)lo;
        value.max = (uint32_t)hi;
        value.step = (uint32_t)step;
        value.explicitRange = true;
    }
    value.choices = chtChoices(desc, value);
}

// One file entry turned into a cheat, before parts are joined.
struct Raw {
    CheatValue value;
    std::string desc, code, reason;
    bool supported = false;
    uint32_t writes = 0;
};

void chtReadCodeEntry(Raw &raw, const std::string &code, const ChtFields &fields)
{
    // A code the core cannot read leaves raw unsupported with validateCode's reason.
    if (!validateCode(code, &raw.writes, &raw.reason))
        return;
    raw.code = code;
    raw.supported = true;
    uint32_t address, value, size;
    // Only a single-write code inside main RAM becomes an adjustable value; longer codes stay
    // fixed.
    if (raw.writes == 1 && cheat_parse_one(code.c_str(), &address, &value, &size) &&
        address + size <= kChtMainRamSize) {
        raw.value.width = size;
        raw.value.address = address;
        raw.value.defaultValue = value;
        chtValueMetadata(raw.value, fields, raw.desc);
    }
}

// The reason a memory cheat (address, value, width) cannot be used, or empty.
std::string chtMemoryRefusal(const ChtFields &fields)
{
    // plain returns the field only when it is present, non-empty and not among the allowed values;
    // missing or empty keys pass.
    auto plain = [&](const char *name, std::initializer_list<const char *> allowed) -> const std::string * {
        const std::string *v = chtField(fields, name);
        if (!v || v->empty())
            return nullptr;
        for (const char *a : allowed)
            if (*v == a)
                return nullptr;
        return v;
    };
    if (const std::string *h = plain("handler", {"1"}))
        return "cheat handler " + *h + " is not a memory cheat";
    if (const std::string *t = plain("cheat_type", {"1"}))
        return "cheat type " + *t + " is not supported (only 'set to value')";
    if (const std::string *r = plain("repeat_count", {"0", "1"}))
        return "repeat count " + *r + " is not supported";
    return std::string();
}

void chtReadMemoryEntry(Raw &raw, const ChtFields &fields)
{
    raw.reason = chtMemoryRefusal(fields);
    if (!raw.reason.empty())
        return;
    const std::string *sizeText = chtField(fields, "memory_search_size");
    const std::string size = sizeText ? *sizeText : std::string();
    // memory_search_size 3, 4 and 5 map to 1, 2 and 4 bytes; anything else, a missing key
    // included, is refused.
    const uint32_t width = size == "3" ? 1 : size == "4" ? 2 : size == "5" ? 4 : 0;
    if (!width) {
        raw.reason = "memory width '" + size + "' is not supported (8, 16 and 32 bit are)";
        return;
    }
    const std::string *addressText = chtField(fields, "address");
    const std::string *valueText = chtField(fields, "value");
    uint64_t address = 0, value = 0;
    // addressText is non-null here because parseCht calls this only for a non-empty address field.
    if (!parseU64(*addressText, address) || !valueText || !parseU64(*valueText, value)) {
        raw.reason = "address or value is not a number";
        return;
    }
    // Example: width 4 allows address 0x1FFFFC, the last four bytes; 0x1FFFFD is refused.
    if (address > kChtMainRamSize - width) {
        raw.reason = "address is outside the 2 MB main RAM";
        return;
    }
    if (value > chtFullRange(width)) {
        raw.reason = "value does not fit the memory width";
        return;
    }
    const std::string *endian = chtField(fields, "big_endian");
    // Big-endian for "true" in any case or "1"; anything else is little-endian.
    const bool bigEndian = endian && (text::asciiLower(*endian) == "true" || *endian == "1");
    uint8_t bytes[4];
    chtLayBytes((uint32_t)value, width, bigEndian, bytes);
    raw.code = memoryCheatToCode((uint32_t)address, bytes, width);
    // The built code goes through the same check as a typed code; on failure the code is cleared
    // but the reason kept.
    raw.supported = validateCode(raw.code, &raw.writes, &raw.reason);
    if (!raw.supported)
        raw.code.clear();
    raw.value.width = width;
    raw.value.address = (uint32_t)address;
    raw.value.defaultValue = (uint32_t)value;
    raw.value.bigEndian = bigEndian;
    chtValueMetadata(raw.value, fields, raw.desc);
}

// The base name of a description ending in " (Part N)", or false.
bool chtPartBase(const std::string &desc, std::string &base)
{
    const size_t open = desc.rfind(" (");
    if (open == std::string::npos || desc.empty() || desc.back() != ')')
        return false;
    // Example: "Max HP (Part 2)" gives inner "part 2" and base "Max HP"; case is ignored, and
    // "part " needs at least one digit after it.
    const std::string inner = text::asciiLower(desc.substr(open + 2, desc.size() - open - 3));
    if (inner.size() < 6 || inner.compare(0, 5, "part ") != 0)
        return false;
    for (size_t i = 5; i < inner.size(); i++)
        if (!chtDigit(inner[i]))
            return false;
    base = chtTrim(desc.substr(0, open));
    return true;
}

// Consecutive entries that make one cheat.
struct ChtGroup {
    // display is the name shown; base is the name later entries are matched against.
    std::string display, base;
    bool part = false;
    Raw raw;
    uint32_t parts = 1;
};

void chtJoin(ChtGroup &group, const Raw &raw, bool part)
{
    // Once a part fails, the group stays unsupported with the first failing reason; later parts
    // add nothing to its code.
    if (group.raw.supported && raw.supported) {
        group.raw.code += "+" + raw.code;
        group.raw.writes += raw.writes;
    } else if (group.raw.supported) {
        group.raw.reason = "a later part is not supported: " + raw.reason;
        group.raw.supported = false;
        group.raw.code.clear();
    }
    group.parts++;
    // Any part entry in the group makes the display name the base, without the "(Part N)" suffix.
    if (group.part || part) {
        group.part = true;
        group.display = group.base;
    }
}

ChtCheat chtCheatOf(const ChtGroup &group)
{
    ChtCheat cheat;
    cheat.desc = group.display;
    // Joined parts have no single write, so only a one-part supported cheat keeps its adjustable
    // value.
    if (group.parts == 1 && group.raw.supported)
        cheat.value = group.raw.value;
    cheat.supported = group.raw.supported;
    cheat.code = cheat.supported ? group.raw.code : std::string();
    cheat.writes = cheat.supported ? group.raw.writes : 0;
    cheat.parts = group.parts;
    cheat.reason = cheat.supported ? std::string() : group.raw.reason;
    // The key hashes description plus code, or plus the reason when unsupported, so a change to
    // either gives a new key.
    const std::string keyed = cheat.desc + "\n" + (cheat.supported ? cheat.code : "unsupported:" + cheat.reason);
    char key[9];
    // FNV-1a of that text, written as eight lower-case hex digits.
    snprintf(key, sizeof key, "%08x", (unsigned)fnv1a(keyed.data(), keyed.size()));
    cheat.key = key;
    return cheat;
}

}  // namespace

bool parseCheatValue(const std::string &text, uint32_t &out)
{
    uint64_t v;
    if (!parseU64(text, v) || v > 0xFFFFFFFFu)
        return false;
    out = (uint32_t)v;
    return true;
}

std::string normalizeTitle(const std::string &title)
{
    // Example: "Super Game (USA) [!]" gives "supergame": bracketed text is dropped and only
    // letters and digits are kept, lower-cased.
    std::string out;
    int depth = 0;
    for (char c : title) {
        if (c == '(' || c == '[')
            depth++;
        else if ((c == ')' || c == ']') && depth > 0)
            depth--;
        else if (depth == 0 && chtAlnum(c))
            out += chtLowerChar(c);
    }
    return out;
}

std::string slugify(const std::string &text)
{
    std::string out;
    bool gap = false;
    // Example: "  Hello, World! " gives "hello-world": each run of other characters becomes one
    // '-', none at either end.
    for (char c : text) {
        if (!chtAlnum(c)) {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += '-';
        gap = false;
        out += chtLowerChar(c);
    }
    return out;
}

bool validateCode(const std::string &code, uint32_t *count, std::string *message)
{
    uint32_t segments = 0;
    size_t pos = 0;
    // pos runs up to size inclusive so the last segment is read; segments split at '+', CR and LF,
    // and empty ones are skipped. Example: "00007D3D:05+00007D3E:01" counts 2.
    while (pos <= code.size()) {
        size_t end = code.find_first_of("+\r\n", pos);
        if (end == std::string::npos)
            end = code.size();
        const std::string segment = chtTrim(code.substr(pos, end - pos));
        pos = end + 1;
        if (segment.empty())
            continue;
        std::string why;
        uint32_t address, value, size;
        if (segment.size() > kChtSegmentMax)
            why = "a code segment is longer than " + std::to_string(kChtSegmentMax) + " characters";
        // The core reads a code as a C string: a NUL byte would hide the rest.
        else if (segment.find('\0') != std::string::npos ||
                 !cheat_parse_one(segment.c_str(), &address, &value, &size))
            why = "the core cannot read '" + segment + "' (expected hex ADDRESS:VALUE, e.g. 00007D3D:05)";
        if (!why.empty()) {
            if (message)
                *message = why;
            return false;
        }
        segments++;
    }
    if (segments == 0) {
        if (message)
            *message = "empty code";
        return false;
    }
    if (count)
        *count = segments;
    return true;
}

bool canApplyCheatOnce(const std::string &code)
{
    CheatList list;
    return chtPlanOnce(code, list);
}

bool writeCheatOnce(const std::string &code, const CheatWriter &writer)
{
    CheatList list;
    // Every check runs before the first write, so a refused code writes nothing.
    if (!writer || !chtPlanOnce(code, list))
        return false;
    for (uint32_t i = 0; i < list.count; i++)
        writer(list.entries[i].address, list.entries[i].value, list.entries[i].size);
    return true;
}

std::string memoryCheatToCode(uint32_t start, const uint8_t *bytes, size_t count)
{
    std::string code;
    if (!bytes)
        return code;
    size_t offset = 0;
    while (offset < count) {
        const uint32_t address = (uint32_t)(start + offset) & 0xFFFFFF;
        const size_t left = count - offset;
        // An odd address or a last byte takes 1, else 4 when four remain, else 2. Example: 6 bytes
        // from 0x101 give segments of 1, 4 and 1 bytes.
        const size_t n = (address & 1) || left == 1 ? 1 : left >= 4 ? 4 : 2;
        if (!code.empty())
            code += '+';
        code += chtSegmentCode(address, bytes + offset, n);
        offset += n;
    }
    return code;
}

bool CheatValue::accepts(uint32_t v) const
{
    // Width 0 means no adjustable value; the step test also keeps the modulo off zero. Example:
    // min 1, step 2 accepts 3 and refuses 4.
    if (width == 0 || v < min || v > max || step == 0 || (v - min) % step != 0)
        return false;
    if (choices.empty())
        return true;
    for (const CheatChoice &c : choices)
        if (c.value == v)
            return true;
    return false;
}

std::string CheatValue::code(uint32_t v) const
{
    // A width over 4 would overrun bytes.
    if (!accepts(v) || width > 4)
        return std::string();
    uint8_t bytes[4];
    chtLayBytes(v, width, bigEndian, bytes);
    return memoryCheatToCode(address, bytes, width);
}

bool parseCht(const std::string &text, std::vector<ChtCheat> &out)
{
    out.clear();
    std::vector<ChtGroup> groups;
    for (const auto &[number, fields] : chtEntries(text)) {
        const std::string *code = chtField(fields, "code");
        const std::string *address = chtField(fields, "address");
        const std::string *desc = chtField(fields, "desc");
        // Entries with none of code, address or desc make no cheat; a lone cheat0_enable line is
        // ignored.
        if (!code && !address && !desc)
            continue;
        Raw raw;
        // An empty or missing desc becomes "Cheat N+1": entry 0 is "Cheat 1".
        raw.desc = desc && !desc->empty() ? *desc : "Cheat " + std::to_string(number + 1);
        // A code takes precedence over an address when both are given.
        if (code && !code->empty())
            chtReadCodeEntry(raw, *code, fields);
        else if (address && !address->empty())
            chtReadMemoryEntry(raw, fields);
        else
            raw.reason = "no code or address";

        std::string base;
        const bool part = chtPartBase(raw.desc, base);
        if (!part)
            base = raw.desc;
        if (!groups.empty()) {
            ChtGroup &last = groups.back();
            // Part entries join when their bases match ignoring case; plain entries join when
            // their descriptions are identical. Example: "Max Money (Part 1)" then "max money
            // (part 2)" make one cheat "Max Money" with two parts.
            const bool joins = (last.part || part) ? chtEqualsIgnoreCase(last.base, base) : last.display == raw.desc;
            if (joins) {
                chtJoin(last, raw, part);
                continue;
            }
        }
        ChtGroup group;
        group.display = part ? base : raw.desc;
        group.base = base;
        group.part = part;
        group.raw = std::move(raw);
        groups.push_back(std::move(group));
    }
    for (const ChtGroup &group : groups)
        out.push_back(chtCheatOf(group));
    // True only when at least one cheat came out, supported or not.
    return !out.empty();
}

bool loadChtText(const std::string &text, const std::string &path, ChtSet &set)
{
    set = ChtSet();
    set.name = pathStem(path);
    set.path = path;
    const std::string body = chtWithoutBom(text);
    chtForEachLine(body, [&](const std::string &line) {
        const size_t eq = line.find('=');
        // The key must match exactly after trimming; a line without '=' is compared whole.
        if (chtTrim(line.substr(0, eq)) != kChtGuardKey)
            return;
        const bool first = !set.hasGuard;
        set.hasGuard = true;
        const std::string value = eq == std::string::npos ? std::string() : chtUnquote(chtTrim(line.substr(eq + 1)));
        uint32_t crc = 0;
        // The value must be exactly eight hex digits: "0001ABCD" gives 0x1ABCD.
        bool hex = value.size() == 8;
        for (size_t i = 0; hex && i < value.size(); i++) {
            const int digit = text::hexDigit(value[i]);
            hex = digit >= 0;
            crc = crc << 4 | (uint32_t)(digit & 15);
        }
        // Only the first guard line's crc is taken; a second guard line, or a first that is not
        // eight hex digits, sets error.
        if (first && hex)
            set.guardCrc = crc;
        else
            set.error = kChtGuardError;
    });
    // A guard error does not change the return value, which is parseCht's.
    return parseCht(body, set.cheats);
}

}  // namespace cx
