/*
 * Parses the --break and --watch option texts into BreakSpec and WatchSpec; it only splits and
 * checks the text and never touches the core. A breakpoint splits at its first colon into an
 * optional processor prefix and a location. A watchpoint splits at every colon into a location
 * followed by up to two optional fields. Both parsers reset the spec's fields before reading the
 * text and give the reason for a failure through error.
 */
#include "debug/debug_specs.h"

#include "host/text_util.h"

#include <charconv>
#include <vector>

namespace cx {

namespace {

// A watch is at most the whole 24-bit bus.
constexpr uint64_t kMaxWatchLength = 0x1000000;

// The processor a prefix names (case does not matter), or -1.
int32_t breakTarget(const std::string &prefix)
{
    // The test is on the lowered text, so "GPU" and "M68K" match too; the numbers returned are the
    // target values BreakSpec stores.
    const std::string name = text::asciiLower(prefix);
    if (name == "68k" || name == "m68k" || name == "68000")
        return 0;
    if (name == "gpu")
        return 1;
    if (name == "dsp")
        return 2;
    return -1;
}

// Decimal digits only, the whole field: no sign, blank or suffix.
bool watchLength(const std::string &field, uint64_t &length)
{
    const char *end = field.data() + field.size();
    // from_chars into an unsigned type rejects a sign or a leading blank, stop == end rejects
    // trailing text such as "16k", and an overflow shows as a failure code. Example: "0" parses
    // but fails length >= 1; "16777216" ($1000000) passes; "16777217" fails.
    const auto [stop, failure] = std::from_chars(field.data(), end, length, 10);
    return failure == std::errc() && stop == end && length >= 1 && length <= kMaxWatchLength;
}

}  // namespace

bool parseBreakSpec(const std::string &text, BreakSpec &spec, std::string &error)
{
    // Cleared first, so every failure below leaves target -1 and an empty location.
    spec.target = -1;
    spec.location.clear();
    std::string location = text;
    // Only the first colon splits, so "gpu:foo:bar" keeps "foo:bar" as its location; a text with
    // no colon is all location, with target -1.
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        const std::string prefix = text.substr(0, colon);
        const int32_t target = breakTarget(prefix);
        if (target < 0) {
            error = "'" + prefix + "' is not a processor (68k, gpu or dsp)";
            return false;
        }
        spec.target = target;
        location = text.substr(colon + 1);
    }
    if (location.empty()) {
        error = "no address or symbol";
        return false;
    }
    spec.location = location;
    return true;
}

bool parseWatchSpec(const std::string &text, WatchSpec &spec, std::string &error)
{
    spec.location.clear();
    spec.length = 1;
    spec.access = 0;
    std::vector<std::string> fields;
    size_t start = 0;
    // Splits at every colon: "a:4:rw" gives three fields, and "a:" gives an empty second field,
    // which later fails as neither a length nor an access kind.
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        fields.push_back(text.substr(start, colon - start));
    fields.push_back(text.substr(start));
    if (fields[0].empty()) {
        error = "no address or symbol";
        return false;
    }
    if (fields.size() > 3) {
        error = "too many ':' fields (ADDRESS[:LENGTH][:r|w|rw])";
        return false;
    }
    // Set before the optional fields are checked, so a failure on a later field leaves the
    // location filled in.
    spec.location = fields[0];
    bool accessGiven = false;
    bool lengthGiven = false;
    for (size_t i = 1; i < fields.size(); ++i) {
        const std::string field = text::asciiLower(fields[i]);
        // Access and length may come in either order, each at most once; "wr" is taken the same as
        // "rw".
        if (field == "r" || field == "w" || field == "rw" || field == "wr") {
            if (accessGiven) {
                error = "the access kind is given twice";
                return false;
            }
            accessGiven = true;
            // Reads set bit value 2 and writes bit value 1, so "r" gives 2, "w" gives 1 and "rw"
            // gives 3.
            spec.access = (field.find('r') != std::string::npos ? 2u : 0u) |
                          (field.find('w') != std::string::npos ? 1u : 0u);
            continue;
        }
        uint64_t length = 0;
        if (lengthGiven || !watchLength(field, length)) {
            error = "'" + fields[i] + "' is neither a length in bytes nor r, w or rw";
            return false;
        }
        lengthGiven = true;
        // The cast cannot truncate, because watchLength caps the value at $1000000.
        spec.length = (uint32_t)length;
    }
    // With no access field, the watch covers writes only.
    if (!accessGiven)
        spec.access = 1;
    return true;
}

}  // namespace cx
