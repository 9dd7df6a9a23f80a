// The texts of --break and --watch: which processor and location a
// breakpoint names, and the location, length and access of the watchpoint.
// Only parsing: resolving the location and arming the debugger are the
// application's.
#pragma once

#include <cstdint>
#include <string>

namespace cx {

struct BreakSpec {
    int32_t target = -1;  // -1 when no processor prefix was given
    std::string location; // as typed: an address, a symbol or symbol+offset
};

struct WatchSpec {
    std::string location; // as typed
    uint32_t length = 1;  // bytes, 1 to $1000000
    uint32_t access = 0;  // 1 writes, 2 reads, 3 both
};

// "[68k:|gpu:|dsp:]ADDRESS|SYMBOL[+OFFSET]"; false with the reason in error
// and an empty location, success leaves error alone.
bool parseBreakSpec(const std::string &text, BreakSpec &spec, std::string &error);
// "ADDRESS|SYMBOL[:LENGTH][:r|w|rw]", the two optional fields in either
// order; writes by default. False with the reason in error, which success
// leaves alone.
bool parseWatchSpec(const std::string &text, WatchSpec &spec, std::string &error);

}  // namespace cx
