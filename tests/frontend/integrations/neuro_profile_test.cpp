// The Neuro game-profile format: reading every field, the one-line reasons for
// profiles that break a rule, choosing the profile of the running game, and
// the text of a watched main-RAM value.
#include "integrations/neuro_profile_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neuroprofiletest {

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::findProfile;
using cx::neuro::parseProfile;
using cx::neuro::Profile;
using cx::neuro::Step;
using cx::neuro::Watch;
using cx::neuro::watchValue;

namespace {

// A profile text with `extra` members after a valid "game_name" and "titles".
std::string withMembers(const std::string &extra)
{
    // The comma is added only when there are extra members, so withMembers("") is still valid
    // JSON.
    return R"({"game_name":"Game","titles":["Game"])" + (extra.empty() ? "" : "," + extra) + "}";
}

}  // namespace

TEST(NeuroProfileFormat, ReadsEveryFieldAndKeepsTheSource)
{
    // crc32 accepts a number (305419896 is 0x12345678), an 8-digit hex string in either case, and
    // 0. Addresses may be "0x" text or a decimal number. unknown_member must be ignored rather
    // than rejected.
    const std::string text = R"({
      "game_name": "Tempest 2000",
      "titles": ["Tempest 2000", "T2K"],
      "crc32": [305419896, "89abcDEF", 0],
      "about": "Steer the claw.",
      "watch": [
        {"name": "score", "address": "0x1000", "size": 4, "format": "bcd", "note": "points"},
        {"name": "lives", "address": 8192},
        {"name": "end", "address": "0x1FFFFE", "size": 2, "format": "hex"}
      ],
      "actions": [
        {"name": "fire", "description": "Fire.", "steps": [{"buttons": ["b"], "frames": 3}], "gap": 3, "max_times": 30},
        {"name": "fire_moving_left", "steps": [{"buttons": ["left", "b"], "frames": 3}, {"buttons": ["left"]}, {"frames": 2}]}
      ],
      "generic_actions": false,
      "unknown_member": [1, 2, 3]
    })";
    // source, about and error are preset. A successful parse keeps source, replaces about, and
    // leaves error untouched.
    Profile p;
    p.source = "tempest";
    p.about = "left from before";
    std::string error = "untouched";
    ASSERT_TRUE(parseProfile(text, p, error));
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(p.source, "tempest");
    EXPECT_EQ(p.gameName, "Tempest 2000");
    EXPECT_EQ(p.titles, (std::vector<std::string>{"Tempest 2000", "T2K"}));
    EXPECT_EQ(p.checksums, (std::vector<uint32_t>{0x12345678, 0x89ABCDEF, 0}));
    EXPECT_EQ(p.about, "Steer the claw.");
    ASSERT_EQ(p.watches.size(), 3u);
    EXPECT_EQ(p.watches[0].name, "score");
    EXPECT_EQ(p.watches[0].address, 0x1000u);
    EXPECT_EQ(p.watches[0].size, 4u);
    EXPECT_EQ(p.watches[0].format, "bcd");
    EXPECT_EQ(p.watches[0].note, "points");
    EXPECT_EQ(p.watches[1].address, 8192u);
    EXPECT_EQ(p.watches[1].size, 1u) << "size 1 when absent";
    EXPECT_EQ(p.watches[1].format, "dec") << "dec when absent";
    EXPECT_EQ(p.watches[1].note, "");
    EXPECT_EQ(p.watches[2].address, 0x1FFFFEu) << "the last two bytes of main RAM";
    ASSERT_EQ(p.actions.size(), 2u);
    EXPECT_EQ(p.actions[0].name, "fire");
    EXPECT_EQ(p.actions[0].description, "Fire.");
    EXPECT_EQ(p.actions[0].steps, (std::vector<Step>{{ctlBit(Ctl::B), 3}}));
    EXPECT_EQ(p.actions[0].gap, 3u);
    EXPECT_EQ(p.actions[0].maxTimes, 30u);
    // The second step has buttons but no frames and takes 6. The third has frames but no buttons
    // and presses nothing for 2 frames.
    EXPECT_EQ(p.actions[1].steps,
              (std::vector<Step>{{ctlBit(Ctl::Left) | ctlBit(Ctl::B), 3}, {ctlBit(Ctl::Left), 6}, {0, 2}}))
        << "frames 6 when absent; a step without buttons is a pause";
    // An action without gap or max_times gets a gap of 0 and at most 1 run.
    EXPECT_EQ(p.actions[1].gap, 0u);
    EXPECT_EQ(p.actions[1].maxTimes, 1u);
    EXPECT_FALSE(p.genericActions);
}

TEST(NeuroProfileFormat, MissingMembersReadAsEmptyAndGenericActionsAsTrue)
{
    Profile p;
    p.genericActions = false;
    p.watches.push_back({});
    std::string error;
    // Titles may be missing when crc32 is present. "0000ABCD" is accepted because it is exactly 8
    // hex digits.
    ASSERT_TRUE(parseProfile(R"({"game_name":"G","crc32":["0000ABCD"]})", p, error)) << error;
    EXPECT_TRUE(p.genericActions);
    EXPECT_TRUE(p.titles.empty());
    EXPECT_EQ(p.checksums, (std::vector<uint32_t>{0xABCD}));
    // The stale watch entry is gone, so a successful parse replaces the watches rather than
    // appending to them.
    EXPECT_TRUE(p.watches.empty()) << "every field but the source is replaced";
    EXPECT_TRUE(p.actions.empty());
    EXPECT_EQ(p.about, "");
}

TEST(NeuroProfileFormat, ABrokenProfileGivesOneLineAndLeavesTheProfileAlone)
{
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"", "unexpected end at byte 0"},
        {R"({"game_name": })", "unexpected character at byte 14"},
        {"[1,2]", "a profile is a JSON object"},
        {R"({"titles":["G"]})", "\"game_name\" is missing"},
        {R"({"game_name":"","titles":["G"]})", "\"game_name\" is missing"},
        {R"({"game_name":7,"titles":["G"]})", "\"game_name\" is missing"},
        {R"({"game_name":"G"})", "a profile needs \"titles\" or \"crc32\" to match"},
        {R"({"game_name":"G","titles":[],"crc32":[]})", "a profile needs \"titles\" or \"crc32\" to match"},
        {R"({"game_name":"G","titles":"G"})", "\"titles\" must be a list of strings"},
        {R"({"game_name":"G","crc32":["1234567"]})", "\"crc32\" must be a list of numbers or 8-digit hex strings"},
        {R"({"game_name":"G","crc32":["0x123456"]})", "\"crc32\" must be a list of numbers or 8-digit hex strings"},
        {R"({"game_name":"G","crc32":[4294967296]})", "\"crc32\" must be a list of numbers or 8-digit hex strings"},
        {R"({"game_name":"G","crc32":[1.5]})", "\"crc32\" must be a list of numbers or 8-digit hex strings"},
        {withMembers(R"("about":["x"])"), "\"about\" must be a string"},
        {withMembers(R"("generic_actions":1)"), "\"generic_actions\" must be true or false"},
        {withMembers(R"("watch":{})"), "\"watch\" must be a list"},
        {withMembers(R"("watch":[{"address":1}])"), "every watch needs a \"name\""},
        {withMembers(R"("watch":[{"name":"s"}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":"0x200000"}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":2097152}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":"4096"}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":"0x1g"}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":-1}])"),
         "watch \"s\": \"address\" must be in main RAM, 0 to 0x1FFFFF (a number or \"0x...\" text)"},
        {withMembers(R"("watch":[{"name":"s","address":0,"size":3}])"), "watch \"s\": \"size\" must be 1, 2 or 4"},
        {withMembers(R"("watch":[{"name":"s","address":0,"size":8}])"), "watch \"s\": \"size\" must be 1, 2 or 4"},
        {withMembers(R"("watch":[{"name":"s","address":"0x1FFFFE","size":4}])"),
         "watch \"s\": the value runs past the end of main RAM"},
        {withMembers(R"("watch":[{"name":"s","address":0,"format":"oct"}])"),
         "watch \"s\": \"format\" must be \"dec\", \"hex\" or \"bcd\""},
        {withMembers(R"("watch":[{"name":"s\nx","address":0,"format":"DEC"}])"),
         "watch \"s\\nx\": \"format\" must be \"dec\", \"hex\" or \"bcd\""},
        {withMembers(R"("watch":[{"name":"s","address":0,"note":5}])"), "watch \"s\": \"note\" must be a string"},
        {withMembers(R"("actions":[{"name":"Fire","steps":[{}]}])"), "action names are lowercase_with_underscores"},
        {withMembers(R"("actions":[{"name":"fire left","steps":[{}]}])"),
         "action names are lowercase_with_underscores"},
        {withMembers(R"("actions":[{"name":"","steps":[{}]}])"), "action names are lowercase_with_underscores"},
        {withMembers(R"("actions":[{"steps":[{}]}])"), "every action needs a \"name\""},
        {withMembers(R"("actions":[{"name":"fire"}])"), "action \"fire\": \"steps\" must be a list of 1 to 64 steps"},
        {withMembers(R"("actions":[{"name":"fire","steps":[{"buttons":["start"]}]}])"),
         "action \"fire\": unknown button \"start\""},
        {withMembers(R"("actions":[{"name":"fire","steps":[{"buttons":["B"]}]}])"),
         "action \"fire\": unknown button \"B\""},
        {withMembers(R"("actions":[{"name":"fire","steps":[{"buttons":"b"}]}])"),
         "action \"fire\": \"buttons\" must be an array of button names"},
        {withMembers(R"("actions":[{"name":"fire","steps":[{"frames":0}]}])"),
         "action \"fire\": \"frames\" must be a whole number from 1 to 600"},
        {withMembers(R"("actions":[{"name":"fire","steps":[{}],"gap":601}])"),
         "action \"fire\": \"gap\" must be a whole number from 0 to 600"},
        {withMembers(R"("actions":[{"name":"fire","steps":[{}],"max_times":0}])"),
         "action \"fire\": \"max_times\" must be a whole number from 1 to 1000"},
        {withMembers(R"("actions":[{"name":"fire","steps":[{}]},{"name":"fire","steps":[{}]}])"),
         "action \"fire\": the name is used twice"},
        {withMembers(R"("actions":[{"name":"press_buttons","steps":[{}]}])"),
         "action \"press_buttons\": the name is taken by a controller action"},
        {withMembers(R"("actions":[{"name":"fire","description":1,"steps":[{}]}])"),
         "action \"fire\": \"description\" must be a string"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // gameName and source are preset so the loop can check that a failed parse leaves the
        // profile as it was.
        Profile p;
        p.source = "src";
        p.gameName = "before";
        std::string error;
        EXPECT_FALSE(parseProfile(c.text, p, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_EQ(p.gameName, "before");
        EXPECT_EQ(p.source, "src");
    }
}

TEST(NeuroProfileFormat, ANestedOrLongProfileIsReadWithinTheLimits)
{
    std::string error;
    Profile p;
    // 40 nested arrays exceed the parser's depth limit; the exact byte is not pinned here.
    EXPECT_FALSE(parseProfile(withMembers("\"about\":" + std::string(40, '[') + std::string(40, ']')), p, error));
    EXPECT_NE(error.find("nested too deeply at byte"), std::string::npos) << error;

    std::string steps;
    for (int n = 0; n < 65; ++n)
        steps += std::string(n ? "," : "") + R"({"buttons":["a"],"frames":1})";
    // 65 steps are one over the 64-step limit.
    EXPECT_FALSE(parseProfile(withMembers(R"("actions":[{"name":"x","steps":[)" + steps + "]}]"), p, error));
    EXPECT_EQ(error, "action \"x\": \"steps\" must be a list of 1 to 64 steps");

    // Each step is within 600 frames, but together they last 6 × 600 + 1 = 3601 frames, one over
    // the 3600 total.
    EXPECT_FALSE(parseProfile(
        withMembers(R"("actions":[{"name":"x","steps":[{"frames":600},{"frames":600},{"frames":600},)"
                    R"({"frames":600},{"frames":600},{"frames":600},{"frames":1}]}])"),
        p, error));
    EXPECT_EQ(error, "action \"x\": the steps last 3601 frames, more than 3600");
}

TEST(NeuroFindProfile, TheFirstProfileMatchingTheChecksumOrTitleWins)
{
    std::vector<Profile> profiles(4);
    profiles[0].gameName = "by crc";
    profiles[0].checksums = {0x1111, 0x2222};
    profiles[1].gameName = "by title";
    profiles[1].titles = {"Tempest 2000", "Other"};
    profiles[2].gameName = "both";
    profiles[2].titles = {"Cybermorph"};
    profiles[2].checksums = {0x2222};
    profiles[3].gameName = "zero crc";
    profiles[3].checksums = {0};
    struct Case {
        const char *title;
        uint32_t crc;
        const char *found;  // nullptr: none
    };
    // Title matching ignores case ("tEMPEST 2000") but is otherwise exact, so a trailing space or
    // a prefix fails. With ("Cybermorph", 0x2222), profile 0 is returned over profile 2, which
    // matches on both title and checksum, because it comes earlier in the list.
    const Case cases[] = {
        {"", 0x1111, "by crc"},
        {"Cybermorph", 0x2222, "by crc"},
        {"Cybermorph", 0x3333, "both"},
        {"tEMPEST 2000", 0, "by title"},
        {"TEMPEST 2000", 0x2222, "by crc"},
        {"other", 0x9999, "by title"},
        {"Tempest 2000 ", 0, nullptr},
        {"Tempest", 0, nullptr},
        {"", 0, nullptr},
        {"Unknown", 0x4444, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + std::to_string(c.crc));
        const Profile *p = findProfile(profiles, c.title, c.crc);
        if (!c.found) {
            EXPECT_EQ(p, nullptr) << "a checksum of 0 is unknown, never matched";
            continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->gameName, c.found);
        // The result points into the given vector, so it is valid only while the vector is neither
        // resized nor destroyed.
        EXPECT_GE(p, profiles.data());
        EXPECT_LT(p, profiles.data() + profiles.size()) << "a reference into the list, not a copy";
    }
    // An empty list gives nullptr.
    EXPECT_EQ(findProfile({}, "Tempest 2000", 0x1111), nullptr);
}

TEST(NeuroWatchValue, ReadsBigEndianAndFormats)
{
    const uint8_t ram[] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xFF, 0x00};
    const uint32_t base = 0x1000;
    struct Case {
        uint32_t address, size;
        const char *format;
        size_t bytes;
        uint32_t base;
        const char *text;
    };
    // Values are read big-endian: 2 bytes at 0x1001 give 0x1234 = 4660, and 4 bytes at 0x1003 give
    // 0x56789AFF = 1450744575.
    const Case cases[] = {
        {0x1001, 1, "dec", 8, base, "18"},
        {0x1001, 2, "dec", 8, base, "4660"},
        {0x1000, 4, "dec", 8, base, "1193046"},
        {0x1003, 4, "dec", 8, base, "1450744575"},
        {0x1004, 4, "dec", 8, base, "2023423744"},
        {0x1001, 2, "hex", 8, base, "0x1234"},
        {0x1006, 1, "hex", 8, base, "0xFF"},
        {0x1000, 4, "hex", 8, base, "0x00123456"},
        {0x1000, 4, "bcd", 8, base, "123456"},
        {0x1007, 1, "bcd", 8, base, "0"},
        {0x1004, 2, "bcd", 8, base, "789A"},
        {0x1006, 2, "dec", 8, base, "65280"},
        {0x1007, 1, "dec", 8, base, "0"},
        {0x1006, 4, "dec", 8, base, "?"},   // runs past the bytes
        {0x1008, 1, "dec", 8, base, "?"},
        {0x0FFF, 1, "dec", 8, base, "?"},   // below the base
        {0x1000, 1, "dec", 0, base, "?"},   // no bytes
        {0x1000, 3, "dec", 8, base, "?"},   // not a watch size
        {0x0000, 1, "dec", 8, 0, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " " + std::to_string(c.size) + " " + c.format);
        Watch w;
        w.address = c.address;
        w.size = c.size;
        w.format = c.format;
        // The address is taken relative to base, so base 0 with address 0 reads ram[0].
        EXPECT_EQ(watchValue(w, ram, c.bytes, c.base), c.text);
    }
}

}  // namespace neuroprofiletest
