// Valid option values: the listed presets, and for the free-text options of
// the typed table, whole numbers, percentages and host names in range.
#include "host/core_options.h"

#include <cstring>

namespace cx {

namespace {

// Rows are key, kind, min, max, unit and range text. The range text is shown verbatim in messages,
// so it has to be kept in step with min and max by hand. Host rows leave min and max at zero
// because their check ignores them.
const TypedOption kTyped[] = {
    {"corvane_netlink_port", 0, 1, 65535, "", "1-65535"},
    {"corvane_netlink_host", 1, 0, 0, "", "name or IPv4 address"},
    {"corvane_gdb_port", 0, 1, 65535, "", "1-65535"},
    {"corvane_gdb_halt_timeout", 0, 1, 3600, "seconds", "1-3600"},
    {"corvane_mouse_sensitivity", 0, 1, 1600, "%", "1-1600"},
    {"corvane_rotary_sensitivity", 0, 1, 1600, "%", "1-1600"},
    {"corvane_m68k_clock_scale", 2, 25, 400, "%", "25-400"},
    {"corvane_risc_clock_scale", 2, 25, 400, "%", "25-400"},
    {"corvane_mouse_deadzone_x", 0, 0, 64, "units", "0-64"},
    {"corvane_mouse_deadzone_y", 0, 0, 64, "units", "0-64"},
    {"corvane_mouse_offset_x", 0, -64, 64, "units", "-64 to 64"},
    {"corvane_mouse_offset_y", 0, -64, 64, "units", "-64 to 64"},
    {"corvane_mouse_exponent_x", 0, 1, 800, "% of linear", "1-800 (100 = linear)"},
    {"corvane_mouse_exponent_y", 0, 1, 800, "% of linear", "1-800 (100 = linear)"},
    {"corvane_rotary_deadzone", 0, 0, 64, "units", "0-64"},
    {"corvane_rotary_offset", 0, -64, 64, "units", "-64 to 64"},
    {"corvane_rotary_exponent", 0, 1, 800, "% of linear", "1-800 (100 = linear)"},
    {"corvane_analog_deadzone_x", 0, 0, 64, "units", "0-64"},
    {"corvane_analog_deadzone_y", 0, 0, 64, "units", "0-64"},
    {"corvane_analog_offset_x", 0, -64, 64, "units", "-64 to 64"},
    {"corvane_analog_offset_y", 0, -64, 64, "units", "-64 to 64"},
    {"corvane_analog_exponent_x", 0, 1, 800, "% of linear", "1-800 (100 = linear)"},
    {"corvane_analog_exponent_y", 0, 1, 800, "% of linear", "1-800 (100 = linear)"},
};

// Plain ASCII comparisons, so the result does not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// digits holds only decimal digits, at most 9 of them: no overflow.
int32_t decimal(const std::string &digits)
{
    // Accumulates left to right, so "255" goes 2, 25, 255. An empty string gives 0.
    int32_t v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    return v;
}

bool allDigits(const std::string &s, size_t minLen, size_t maxLen)
{
    // With minLen 1 an empty string fails. For example, "12345" fails a maximum of 4.
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (char c : s)
        if (!isDigit(c))
            return false;
    return true;
}

bool fail(std::string *reason, const std::string &text)
{
    // Always returns false, so a check can report and reject in one statement. A null reason just
    // drops the message.
    if (reason)
        *reason = text;
    return false;
}

std::vector<std::string> splitDots(const std::string &text)
{
    // "a.b.c" gives {"a","b","c"} and text without a dot gives one part. Doubled or edge dots
    // would give empty parts, but validHost rejects those before splitting.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = text.find('.', start);
        if (dot == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

bool validHost(const std::string &text, std::string *reason)
{
    if (text.empty())
        return fail(reason, "type an address or a name");
    // The limit is 127 characters, so a 128-character text fails here.
    if (text.size() >= 128)
        return fail(reason, "too long (127 characters at most)");
    bool onlyDigitsAndDots = true;
    for (char c : text) {
        if (!isLetter(c) && !isDigit(c) && c != '.' && c != '-' && c != '_')
            return fail(reason, "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)");
        // Any letter, '-' or '_' makes the text a host name rather than an IPv4 address.
        if (!isDigit(c) && c != '.')
            onlyDigitsAndDots = false;
    }
    if (text.front() == '.' || text.back() == '.' || text.find("..") != std::string::npos)
        return fail(reason, "empty part between dots");
    const std::vector<std::string> parts = splitDots(text);
    // Text made only of digits and dots is judged only as IPv4, so "123" fails as having too few
    // numbers rather than passing as a name. The size and value test on each part runs before the
    // count, so "300.1.1" reports an invalid address, not the part count.
    if (onlyDigitsAndDots) {
        for (const std::string &p : parts)
            if (p.size() > 3 || decimal(p) > 255)
                return fail(reason, "not a valid IPv4 address");
        if (parts.size() != 4)
            return fail(reason, "an IPv4 address has four numbers");
        return true;
    }
    // Name labels: "my-host.local" passes, while "host-.local" fails for the trailing '-'.
    for (const std::string &p : parts) {
        if (p.empty() || p.size() > 63)
            return fail(reason, "each part must be 1-63 characters");
        if (p.front() == '-' || p.back() == '-')
            return fail(reason, "a part may not start or end with '-'");
    }
    return true;
}

}  // namespace

namespace typed_detail {

const TypedOption *table(size_t &count)
{
    // The count comes from sizeof, so rows added to kTyped are counted without further changes.
    count = sizeof kTyped / sizeof kTyped[0];
    return kTyped;
}

}  // namespace typed_detail

const TypedOption *typedOption(const std::string &key)
{
    // A linear scan with exact, case-sensitive key comparison. Keys not in kTyped give null.
    for (const TypedOption &row : kTyped)
        if (key == row.key)
            return &row;
    return nullptr;
}

bool validTypedValue(const TypedOption &row, const std::string &text, std::string *reason)
{
    // Copied into a std::string so the messages below can join it with string literals using +.
    const std::string range = row.range;
    if (row.kind == 1)
        return validHost(text, reason);
    int32_t value;
    // Percentages take one optional trailing '%' and 1 to 4 digits, so "150%" and "150" both give
    // 150, while "-5%" and " 50" fail.
    if (row.kind == 2) {
        std::string digits = text;
        if (!digits.empty() && digits.back() == '%')
            digits.pop_back();
        if (!allDigits(digits, 1, 4))
            return fail(reason, "type a percentage, " + range);
        value = decimal(digits);
    } else {
        // Whole numbers take one optional leading '-' and 1 to 9 digits. A lone "-" fails, and the
        // 9-digit cap keeps decimal inside int32_t.
        const bool negative = !text.empty() && text.front() == '-';
        const std::string digits = negative ? text.substr(1) : text;
        if (!allDigits(digits, 1, 9))
            return fail(reason, "type a whole number, " + range);
        value = negative ? -decimal(digits) : decimal(digits);
    }
    // Both ends are inclusive. For example, -64 passes for the offset rows and -65 reports out of
    // range.
    if (value < row.min || value > row.max)
        return fail(reason, "out of range, " + range);
    return true;
}

bool validFor(const OptionDef &def, const std::string &text)
{
    // Listed presets are tried first. An option with no typed row accepts nothing else.
    for (const OptionValue &v : def.values)
        if (v.value == text)
            return true;
    const TypedOption *row = typedOption(def.key);
    return row && validTypedValue(*row, text);
}

}  // namespace cx
