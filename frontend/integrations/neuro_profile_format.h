// The game-profile format of the Neuro agent: one JSON object per game that
// says which titles or checksums it matches, what to tell the AI about the
// game, game-specific actions built from button steps and main-RAM values to
// report. The value types, the reader with its one-line errors, the choice of
// a profile for the running game and the formatting of a watched value.
//
//   {"game_name": "...", "titles": ["..."], "crc32": [123, "89ABCDEF"],
//    "about": "...",
//    "watch": [{"name": "score", "address": "0x1000", "size": 4,
//               "format": "bcd", "note": "points"}],
//    "actions": [{"name": "fire", "description": "...",
//                 "steps": [{"buttons": ["b"], "frames": 3}],
//                 "gap": 3, "max_times": 30}],
//    "generic_actions": true}
#pragma once

#include "integrations/neuro_step.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cx {
namespace neuro {

constexpr uint32_t kMainRamSize = 0x200000;
constexpr uint32_t kMaxProfileTimes = 1000;   // largest "max_times"

// One main-RAM value to report.
struct Watch {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 1;          // bytes, big-endian: 1, 2 or 4
    std::string format = "dec"; // "dec", "hex" or "bcd"
    std::string note;
};

// One game-specific action: its steps, played `times` times (1 to maxTimes)
// with `gap` empty frames between repetitions.
struct Macro {
    std::string name;
    std::string description;
    std::vector<Step> steps;
    uint32_t gap = 0;
    uint32_t maxTimes = 1;
};

struct Profile {
    std::string source;   // where it came from; set by the caller, kept by the reader
    std::string gameName;
    std::vector<std::string> titles;
    std::vector<uint32_t> checksums;
    std::string about;
    std::vector<Watch> watches;
    std::vector<Macro> actions;
    bool genericActions = true;  // the controller actions are offered beside its own
};

// Reads one profile. On success replaces every field but `source`; on failure
// leaves the profile as it was and sets error to one line: the JSON parser's
// error or the rule the profile breaks.
bool parseProfile(const std::string &text, Profile &profile, std::string &error);

// The first profile, in list order, whose checksums hold crc (when crc is not
// 0) or one of whose titles equals title ignoring ASCII letter case; nullptr
// when none does.
const Profile *findProfile(const std::vector<Profile> &profiles, const std::string &title, uint32_t crc);

// The watched value, read most significant byte first from bytes[address -
// base], as text: "dec" in decimal, "hex" as 0x and two upper-case digits per
// byte, "bcd" as its digits without leading zeros (a nibble above 9 shows as
// its hex digit). "?" when size is 0, the address is below base or the value
// does not lie within the bytes.
std::string watchValue(const Watch &watch, const uint8_t *bytes, size_t size, uint32_t base);

}  // namespace neuro
}  // namespace cx
