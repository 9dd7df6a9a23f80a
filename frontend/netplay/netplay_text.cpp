// The controller's readers of outside text: the core's statistics line, the
// host option's labels (names chosen by peers on the LAN) and the Join host
// the user typed. Pure functions, fed by the fuzz target too.
#include "netplay/netplay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cx {

// Names of their own: the front-end is compiled in unity batches.
namespace nptext {

// Reads a decimal number right at pos; false when no character was read.
bool numberAt(const std::string &text, size_t pos, double &value)
{
    if (pos >= text.size())
        return false;
    const char *start = text.c_str() + pos;
    char *end = nullptr;
    // strtod skips leading whitespace and also reads signs, exponents, "inf" and "nan", so "right
    // at pos" allows spaces before the number.
    const double v = strtod(start, &end);
    if (end == start)
        return false;
    value = v;
    return true;
}

// The number after key's first occurrence; false when absent or unreadable.
bool numberAfter(const std::string &text, const char *key, double &value)
{
    const size_t at = text.find(key);
    // Only the key's first occurrence counts, even if a later one carries a number.
    return at != std::string::npos && numberAt(text, at + strlen(key), value);
}

// Whole-number fields take the value truncated toward zero, kept inside
// the field's range (a hostile line may carry any magnitude).
uint32_t toU32(double v)
{
    // The !(v > 0.0) test catches both NaN and negatives: 3.9 gives 3, -2 gives 0, and 1e12 gives
    // 0xFFFFFFFF.
    if (!(v > 0.0))
        return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)v;
}

int32_t toI32(double v)
{
    // NaN is the only value that compares unequal to itself.
    if (v != v)
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    // The cast truncates toward zero: -7.8 gives -7.
    return (int32_t)v;
}

void setU32(const std::string &text, const char *key, uint32_t &field)
{
    double v = 0;
    // When the key is absent or its number is unreadable, the field keeps its previous value.
    if (numberAfter(text, key, v))
        field = toU32(v);
}

// "%u/%u" right at pos: both numbers or nothing.
bool pairAt(const std::string &text, size_t pos, uint32_t &first, uint32_t &second)
{
    double a = 0, b = 0;
    if (!numberAt(text, pos, a))
        return false;
    const size_t slash = text.find('/', pos);
    if (slash == std::string::npos)
        return false;
    // The slash must follow the first number directly.
    char *end = nullptr;
    // The first number is parsed again to learn where it ends. For "12/400)", end lands on the
    // slash and 400 is read; for "12 x/400" end stops before the space, so the pair is refused.
    strtod(text.c_str() + pos, &end);
    if ((size_t)(end - text.c_str()) != slash || !numberAt(text, slash + 1, b))
        return false;
    first = toU32(a);
    second = toU32(b);
    return true;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace nptext

bool Netplay::parseStatsLine(const std::string &text, LinkStats &out)
{
    static const char kTag[] = "link stats ";
    const size_t at = text.find(kTag);
    if (at == std::string::npos)
        return false;
    LinkStats s;
    // The line is cut at the tag, so any prefix before it, such as a log tag, is dropped from both
    // the display and the searches.
    s.line = text.substr(at);
    const std::string &line = s.line;
    double v = 0;
    // The window length is optional and is read right after the tag.
    if (nptext::numberAt(line, strlen(kTag), v))
        s.windowSec = nptext::toU32(v);
    double hops = 0, hop = 0;
    // The leading space in " hop=" keeps it from matching inside "wait/hop=".
    if (!nptext::numberAfter(line, "hops/s=", hops) || !nptext::numberAfter(line, " hop=", hop))
        return false;
    s.hopsPerSec = nptext::toU32(hops);
    s.hopMs = hop;
    if (nptext::numberAfter(line, "wait/hop=", v))
        s.waitPerHopMs = v;
    const size_t slipped = line.find("slipped=");
    if (slipped != std::string::npos) {
        // 8 is the length of "slipped=".
        if (nptext::numberAt(line, slipped + 8, v))
            s.slippedPercent = nptext::toU32(v);
        const size_t paren = line.find('(', slipped);
        if (paren != std::string::npos) {
            uint32_t a = 0, b = 0;
            // For "slipped=3% (12/400)": the percent is 3, then the pair after the '(' gives 12
            // slipped hops out of a window of 400.
            if (nptext::pairAt(line, paren + 1, a, b)) {
                s.slippedHops = a;
                s.windowHops = b;
            }
        }
    }
    nptext::setU32(line, "timeouts=", s.timeouts);
    nptext::setU32(line, "budget_cut=", s.budgetCut);
    if (nptext::numberAfter(line, "budget_us=", v))
        s.budgetUs = nptext::toI32(v);
    const size_t idle = line.find("idle_wait=");
    if (idle != std::string::npos)
        nptext::pairAt(line, idle + 10, s.idleWaitFirst, s.idleWaitSecond);
    s.valid = true;
    // out changes only here, after both required figures have been read.
    out = std::move(s);
    return true;
}

std::vector<DiscoveredHost> Netplay::hostsFromOptions(const std::vector<OptionDef> &defs)
{
    // The host option's own choices; a value equal to one of them is a
    // discovered peer only when its label says so.
    static const char *const kPresets[] = {"127.0.0.1", "jaglink.local", "cx_netlink.txt"};
    std::vector<DiscoveredHost> out;
    for (const OptionDef &def : defs) {
        if (def.key != "corvane_netlink_host")
            continue;
        for (const OptionValue &v : def.values) {
            DiscoveredHost h;
            std::string cut = v.label;
            // " (Voice Modem)" is 14 characters and " (JagLink)" is 10, so each size check
            // requires at least one character before the suffix.
            if (cut.size() >= 15 && cut.ends_with(" (Voice Modem)")) {
                h.device = "Voice Modem";
                cut.resize(cut.size() - 14);
            } else if (cut.size() >= 11 && cut.ends_with(" (JagLink)")) {
                h.device = "JagLink";
                cut.resize(cut.size() - 10);
            }
            const std::string tail = " - " + v.value;
            const bool named = cut.ends_with(tail);
            bool preset = false;
            for (const char *p : kPresets)
                preset = preset || v.value == p;
            // A preset value is a fixed choice of the option, not a peer, unless its label carries
            // a peer's name in front of the address.
            if (preset && !named)
                continue;
            h.address = v.value;
            h.label = v.label;
            if (named)
                h.name = cut.substr(0, cut.size() - tail.size());
            // A label that only repeats the address gives no name.
            if (h.name == h.address)
                h.name.clear();
            out.push_back(std::move(h));
        }
    }
    return out;
}

std::string Netplay::joinHostProblem(const std::string &host)
{
    if (host.empty())
        return {};
    if (host.size() > 127)
        return "too long (127 characters at most)";
    bool numeric = true;
    for (char c : host) {
        if (!nptext::isLetter(c) && !nptext::isDigit(c) && c != '.' && c != '-' && c != '_')
            return "use letters, digits, '.', '-' and '_' only (no port, no spaces; IPv6 is not supported)";
        // A host counts as numeric only when every character is a digit or a dot.
        if (c != '.' && !nptext::isDigit(c))
            numeric = false;
    }
    // These checks run before the split, so a part can only come out empty for a host that slips
    // past them.
    if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string::npos)
        return "empty part between dots";
    size_t parts = 0;
    size_t begin = 0;
    for (;;) {
        const size_t dot = host.find('.', begin);
        const std::string part = host.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        parts++;
        if (part.empty() || part.size() > 63)
            return "each part must be 1-63 characters";
        if (part.front() == '-' || part.back() == '-')
            return "a part may not start or end with '-'";
        // For numeric hosts, "0255" is refused for its four digits and "256" for its value.
        if (numeric && (part.size() > 3 || atoi(part.c_str()) > 255))
            return "not a valid IPv4 address";
        if (dot == std::string::npos)
            break;
        begin = dot + 1;
    }
    // "10.0.1" is refused here; "1234" has already been refused above, as a single part longer
    // than three digits.
    if (numeric && parts != 4)
        return "an IPv4 address has four numbers";
    return {};
}

std::string Netplay::joinHostValue(const std::string &host)
{
    // Names, and the empty string, are returned as they are.
    if (host.empty() || host.find_first_not_of("0123456789.") != std::string::npos)
        return host;
    std::string out;
    size_t begin = 0;
    for (;;) {
        const size_t dot = host.find('.', begin);
        const std::string part = host.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        const size_t digits = part.find_first_not_of('0');
        out += digits == std::string::npos ? (part.empty() ? "" : "0") : part.substr(digits);
        if (dot == std::string::npos)
            break;
        out += '.';
        begin = dot + 1;
    }
    return out;
}

}  // namespace cx
