/*
 * Parses the vector runner's rules text and decides whether a rule applies to a test. Each rule is
 * one non-blank line not starting with #, split into five |-separated fields: name, files,
 * &-joined conditions, comma-joined actions, reason. parseRules builds each Rule through
 * parseCondition and parseAction, which set flags or append (mask, value) pairs. Rule::matches
 * then requires every condition that was set to hold on the test's initial and final state.
 * endsInException finds the vector handlers' addresses in the test's initial RAM.
 */
#include "tests/core/m68k/vector_rules.h"

#include <sstream>

namespace vectors {

namespace {

// This strips spaces, tabs and CRs, and gives an empty string when nothing else is left.
std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    size_t e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Every piece is trimmed. Empty pieces between separators are kept, but a trailing separator adds
// no empty piece, and empty input yields no pieces at all.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        out.push_back(trim(item));
    return out;
}

std::vector<std::string> words(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// This accepts 1 to 4 hex digits with no prefix, so stoul cannot exceed 0xFFFF.
bool hex16(const std::string &s, uint16_t &v)
{
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    v = uint16_t(std::stoul(s, nullptr, 16));
    return true;
}

// A single keyword sets a flag and returns the assigned true; "always" adds nothing. The
// three-word forms append one (mask, value) pair each, and they may repeat. An empty condition has
// no words and is rejected.
bool parseCondition(const std::string &c, Rule &r)
{
    auto w = words(c);
    if (w.size() == 1 && w[0] == "always")
        return true;
    if (w.size() == 1 && w[0] == "address-error")
        return r.addressError = true;
    if (w.size() == 1 && w[0] == "exception")
        return r.exception = true;
    if (w.size() == 1 && w[0] == "trace")
        return r.trace = true;
    if (w.size() == 1 && w[0] == "supervisor")
        return r.supervisor = true;
    uint16_t mask, value;
    if (w.size() == 3 && w[0] == "opcode" && hex16(w[1], mask) && hex16(w[2], value)) {
        r.opcodeMasks.push_back({mask, value});
        return true;
    }
    if (w.size() == 3 && w[0] == "irc" && hex16(w[1], mask) && hex16(w[2], value)) {
        r.ircMasks.push_back({mask, value});
        return true;
    }
    if (w.size() == 3 && w[0] == "final-sr" && hex16(w[1], mask) && hex16(w[2], value)) {
        r.finalSrMasks.push_back({mask, value});
        return true;
    }
    return false;
}

// "cycles" needs a nonzero decimal from -1000 to 1000 with nothing after it, so "cycles 0" and
// "cycles 4x" fail. A later ignore-sr replaces the mask of an earlier one.
bool parseAction(const std::string &a, Rule &r)
{
    auto w = words(a);
    if (w.size() == 1) {
        if (w[0] == "exclude")
            return r.exclude = true;
        if (w[0] == "vector3-only")
            return r.vector3Only = true;
        if (w[0] == "no-cycles")
            return r.noCycles = true;
        if (w[0] == "report-only")
            return r.reportOnly = true;
        if (w[0] == "note")
            return r.note = true;
        if (w[0] == "stopped-pc")
            return r.stoppedPc = true;
    }
    if (w.size() == 2 && w[0] == "cycles") {
        char *end = nullptr;
        long n = strtol(w[1].c_str(), &end, 10);
        if (*end || n == 0 || n < -1000 || n > 1000)
            return false;
        r.cyclesDelta = int(n);
        return true;
    }
    uint16_t mask;
    if (w.size() == 2 && w[0] == "ignore-sr" && hex16(w[1], mask)) {
        r.ignoreSr = mask;
        return true;
    }
    return false;
}

// This builds a big-endian long from the initial RAM words at address and address+2. It returns
// 0xFFFFFFFF unless exactly two matching entries are found.
uint32_t initialLong(const Test &t, uint32_t address)
{
    int found = 0;
    uint32_t v = 0;
    for (const auto &w : t.initial.ram) {
        if (w.first == address) {
            v |= uint32_t(w.second) << 16;
            found++;
        } else if (w.first == address + 2) {
            v |= w.second;
            found++;
        }
    }
    return found == 2 ? v : 0xFFFFFFFFu;
}

} // namespace

bool Rule::coversFile(const std::string &file) const
{
    if (files.empty())
        return true;
    for (const auto &f : files)
        if (f == file)
            return true;
    return false;
}

// A note rule never matches. All set conditions are ANDed: trace tests SR bit 15, supervisor tests
// bit 13, opcode masks test prefetch[0], and irc masks test prefetch[1].
bool Rule::matches(const std::string &file, const Test &t) const
{
    if (note || !coversFile(file))
        return false;
    if (addressError && !t.hasAddressError())
        return false;
    if (exception && !endsInException(t))
        return false;
    if (trace && !(t.initial.sr & 0x8000))
        return false;
    if (supervisor && !(t.initial.sr & 0x2000))
        return false;
    for (const auto &m : finalSrMasks)
        if ((t.final.sr & m.first) != m.second)
            return false;
    for (const auto &m : opcodeMasks)
        if ((t.initial.prefetch[0] & m.first) != m.second)
            return false;
    for (const auto &m : ircMasks)
        if ((t.initial.prefetch[1] & m.first) != m.second)
            return false;
    return true;
}

bool endsInException(const Test &t)
{
    // An exception always ends with the S bit set, so a final SR without it cannot be one.
    if (!(t.final.sr & 0x2000))
        return false;
    // Vectors 4 to 11 are checked, then the jump at 12 goes to 32 to 47. For example, vector 4 is
    // read from 0x10; a handler at 0x1000 matches a final pc of 0x1004. The comparison uses only
    // 24 address bits.
    for (uint32_t v = 4; v <= 47; v++) {
        if (v == 12)
            v = 32;
        uint32_t handler = initialLong(t, v * 4);
        if (handler != 0xFFFFFFFFu && ((handler + 4) & 0xFFFFFF) == (t.final.pc & 0xFFFFFF))
            return true;
    }
    return false;
}

bool parseRules(const std::string &text, std::vector<Rule> &rules, std::string &error)
{
    // Because rules is cleared first, after an error it holds the rules from the lines before the
    // bad one.
    rules.clear();
    std::istringstream in(text);
    std::string line;
    // lineNo counts every line, blank and # lines included, so the message points at the real line
    // in the file.
    int lineNo = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        auto fields = split(t, '|');
        auto fail = [&](const std::string &why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (fields.size() != 5)
            return fail("expected 5 fields separated by |");
        Rule r;
        r.name = fields[0];
        r.why = fields[4];
        if (r.name.empty() || r.why.empty())
            return fail("a rule needs a name and a reason");
        // "*" leaves files empty, which covers every file. A field that is empty after trimming is
        // rejected.
        if (fields[1] != "*")
            r.files = words(fields[1]);
        if (fields[1].empty())
            return fail("no files named");
        // An empty conditions field yields no conditions, so the rule then matches every test in
        // its files. Likewise, an empty actions field yields no actions.
        for (const auto &c : split(fields[2], '&'))
            if (!parseCondition(c, r))
                return fail("unknown condition '" + c + "'");
        for (const auto &a : split(fields[3], ','))
            if (!parseAction(a, r))
                return fail("unknown action '" + a + "'");
        rules.push_back(std::move(r));
    }
    return true;
}

} // namespace vectors
