// The Neuro agent's game profiles: the built-in Tempest 2000 profile, and the
// agent's list rebuilt from it and the user's files in temporary folders:
// replacement by game name, the order of the merged list, the one-line
// reports of skipped files, and what a reload does to the followed game.
#include "integrations/neuro_agent.h"
#include "integrations/neuro_profiles.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Its own namespace: the test files are compiled together in batches.
namespace neuroprofilestest {

using cx::Ctl;
using cx::ctlBit;
using cx::neuro::Agent;
using cx::neuro::builtinProfileSources;
using cx::neuro::parseProfile;
using cx::neuro::Profile;
using cx::neuro::Step;

namespace {

// Builds the smallest profile JSON the tests need, with only game_name and titles and no actions.
// The titles argument is spliced in raw, so callers pass a JSON array literal. For example,
// profileText("T2K", R"(["T2K"])") gives {"game_name":"T2K","titles":["T2K"]}. The name is
// inserted without escaping, so the names used here contain no quote or backslash.
std::string profileText(const std::string &gameName, const std::string &titles = R"(["Some Game"])")
{
    return R"({"game_name":")" + gameName + R"(","titles":)" + titles + "}";
}

// Lists each profile's source in list order, so a test can check both the merged list's membership
// and its order with a single vector comparison.
std::vector<std::string> sourcesOf(const std::vector<Profile> &profiles)
{
    std::vector<std::string> sources;
    for (const Profile &profile : profiles)
        sources.push_back(profile.source);
    return sources;
}

// The parser's reason for a text, as the skip lines quote it.
std::string parserError(const std::string &text)
{
    Profile profile;
    std::string error;
    // A text that parses records a test failure here and returns an empty reason, so a wrong
    // expectation cannot pass silently.
    EXPECT_FALSE(parseProfile(text, profile, error));
    return error;
}

// The entries of a folder in the order the directory lists them, as the
// loader visits them.
std::vector<std::string> listingOrder(const std::string &dir)
{
    std::vector<std::string> names;
    // The stem drops the extension, so "good.json" gives "good". That matches the source of a
    // loaded profile and the text before the first dot in a skip line. std::filesystem leaves the
    // iteration order unspecified, which is why the tests sort by this listing rather than by
    // name.
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().stem().string());
    return names;
}

// Google Test builds a new fixture for each test, so every test starts with an empty temporary
// folder and an Agent that no earlier load has touched.
class NeuroProfiles : public TempDirTest
{
protected:
    Agent agent;
};

}  // namespace

TEST(NeuroBuiltinProfile, IsTempest2000WithItsMovesAndAbout)
{
    const std::vector<std::string> &sources = builtinProfileSources();
    // Exactly one built-in profile text exists, and the loader names it "builtin-0".
    ASSERT_EQ(sources.size(), 1u);
    Profile profile;
    // Setting source before parsing shows that parseProfile leaves source to its caller and only
    // fills the fields it reads from the text.
    profile.source = "kept";
    std::string error;
    ASSERT_TRUE(parseProfile(sources[0], profile, error)) << error;
    EXPECT_EQ(profile.source, "kept");
    EXPECT_EQ(profile.gameName, "Tempest 2000");
    EXPECT_EQ(profile.titles, (std::vector<std::string>{"Tempest 2000"}));
    EXPECT_TRUE(profile.checksums.empty());
    EXPECT_TRUE(profile.watches.empty());
    EXPECT_TRUE(profile.genericActions);
    // The long about text is pinned by its length and both ends, not quoted in full.
    EXPECT_EQ(profile.about.size(), 782u);
    EXPECT_EQ(profile.about.rfind("Tempest 2000 on the Atari Jaguar. You steer a claw-shaped ship", 0), 0u);
    const std::string end = "at the title screen B starts and left/right pick the game mode.";
    EXPECT_EQ(profile.about.substr(profile.about.size() - end.size()), end);

    // Each control maps to a bit, so a step that fires while moving is the OR of two bits, such as
    // left | b.
    const auto left = ctlBit(Ctl::Left), right = ctlBit(Ctl::Right), a = ctlBit(Ctl::A), b = ctlBit(Ctl::B),
               c = ctlBit(Ctl::C);
    struct Expected {
        const char *name;
        std::vector<Step> steps;
        uint32_t gap, maxTimes;
    };
    // Actions are compared by index, so this order must match the profile's. Index 0 (fire) and
    // index 5 (superzapper) are also checked for their exact descriptions below.
    const std::vector<Expected> expected = {
        {"fire", {{b, 3}}, 3, 30},
        {"move_left", {{left, 4}}, 0, 16},
        {"move_right", {{right, 4}}, 0, 16},
        {"fire_moving_left", {{left | b, 3}, {left, 2}}, 0, 16},
        {"fire_moving_right", {{right | b, 3}, {right, 2}}, 0, 16},
        {"superzapper", {{c, 4}}, 0, 1},
        {"jump", {{a, 4}}, 0, 1},
    };
    ASSERT_EQ(profile.actions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(profile.actions[i].name, expected[i].name);
        EXPECT_EQ(profile.actions[i].steps, expected[i].steps);
        EXPECT_EQ(profile.actions[i].gap, expected[i].gap);
        EXPECT_EQ(profile.actions[i].maxTimes, expected[i].maxTimes);
        EXPECT_FALSE(profile.actions[i].description.empty());
    }
    EXPECT_EQ(profile.actions[0].description, "Fire down the current lane (B). times = number of shots.");
    EXPECT_EQ(profile.actions[5].description,
              "Fire the Superzapper (C): destroys every enemy on screen. Once per level at full power.");
}

TEST(NeuroBuiltinProfileThreads, IsBuiltOnceForEveryThread)
{
    const std::vector<std::string> *seen[2] = {};
    std::thread other([&] { seen[0] = &builtinProfileSources(); });
    seen[1] = &builtinProfileSources();
    other.join();
    // Both threads must get the address of the same vector, which shows that a single shared
    // instance serves every caller.
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(NeuroProfiles, WithoutUsableFilesTheBuiltInProfileStandsAlone)
{
    std::filesystem::create_directory(Path("empty"));
    std::filesystem::create_directory(Path("other"));
    WriteFile(Path("other/notes.txt"), profileText("Tempest 2000"));
    WriteFile(Path("other/game.JSON"), profileText("Tempest 2000"));
    WriteFile(Path("other/file"), "not a folder");
    // None of these folders gives a usable profile. The empty string, a missing folder, an empty
    // folder, a folder holding only notes.txt and game.JSON (so the extension check is
    // case-sensitive), and a path to a regular file all produce no report lines.
    for (const std::string &folder : {std::string(), Path("missing"), Path("empty"), Path("other"), Path("other/file")}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(agent.loadProfiles(folder).empty());
        EXPECT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"builtin-0"}));
        EXPECT_EQ(agent.profiles[0].gameName, "Tempest 2000");
    }
}

TEST_F(NeuroProfiles, AUserProfileOfTheSameGameNameReplacesTheBuiltInOne)
{
    WriteFile(Path("tempest.json"), profileText("Tempest 2000", R"(["Tempest 2000"])"));
    EXPECT_TRUE(agent.loadProfiles(dir).empty());
    // The user file takes the built-in's place whole: its empty action list is kept, and none of
    // the built-in moves are merged in.
    ASSERT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"tempest"}));
    EXPECT_TRUE(agent.profiles[0].actions.empty());

    // Letter case counts: another name keeps the built-in profile.
    WriteFile(Path("tempest.json"), profileText("TEMPEST 2000", R"(["Tempest 2000"])"));
    EXPECT_TRUE(agent.loadProfiles(dir).empty());
    // User profiles come before the built-in ones in the merged list.
    EXPECT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"tempest", "builtin-0"}));
}

TEST_F(NeuroProfiles, AnotherNameForTheSameTitleComesFirstAndServesTheGame)
{
    WriteFile(Path("t2k.json"), profileText("T2K", R"(["tempest 2000", "T2K"])"));
    EXPECT_TRUE(agent.loadProfiles(dir).empty());
    // The profiles have different game names, so both are kept, with the user file first.
    ASSERT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"t2k", "builtin-0"}));

    cx::neuro::GameState state;
    state.loaded = true;
    state.title = "Tempest 2000";
    agent.gameChanged(state, true);
    ASSERT_NE(agent.actions.profile(), nullptr);
    // The game is served by the first matching profile in list order, so t2k wins even though the
    // built-in lists the title exactly.
    EXPECT_EQ(agent.actions.profile()->source, "t2k");
}

TEST_F(NeuroProfiles, SkippedFilesGiveOneLineEachAndTheRestLoads)
{
    WriteFile(Path("broken.json"), "{\"game_name\": ");
    WriteFile(Path("list.json"), "[1, 2]");
    std::filesystem::create_directory(Path("old.json"));
    WriteFile(Path("good.json"), profileText("Good"));
    std::vector<std::string> lines = agent.loadProfiles(dir);

    // list.json's reason comes from the loader rather than the parser. The folder named old.json
    // is reported with the same reason as empty text.
    std::vector<std::string> expected = {
        "broken.json: " + parserError("{\"game_name\": "),
        "list.json: a profile is a JSON object",
        "old.json: " + parserError(""),
    };
    // Parser reasons carry a byte position, so a malformed file's line points into its text.
    EXPECT_NE(expected[0].find(" at byte "), std::string::npos);
    // Reported in the order the directory lists them.
    const std::vector<std::string> order = listingOrder(dir);
    auto rank = [&](const std::string &line) {
        // For example, "broken.json: ..." is cut at its first dot to "broken", which is then
        // looked up in the listing. Each name here has only one dot.
        return std::find(order.begin(), order.end(), line.substr(0, line.find('.'))) - order.begin();
    };
    std::sort(expected.begin(), expected.end(),
              [&](const std::string &x, const std::string &y) { return rank(x) < rank(y); });
    EXPECT_EQ(lines, expected);
    // The skipped files do not stop the good one from loading ahead of the built-in.
    EXPECT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"good", "builtin-0"}));
}

TEST_F(NeuroProfiles, AFileThatCannotBeOpenedIsReportedLikeAnEmptyOne)
{
    // A link to nothing cannot be opened, whoever runs the test.
    std::filesystem::create_symlink(Path("nowhere"), Path("gone.json"));
    // A file that cannot be read is parsed as empty text, so it gets the empty-text reason.
    EXPECT_EQ(agent.loadProfiles(dir), (std::vector<std::string>{"gone.json: " + parserError("")}));
    EXPECT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"builtin-0"}));
}

TEST_F(NeuroProfiles, AFileNameThatIsNotUtf8IsSkippedWithOneLine)
{
    WriteFile(Path("bad\xFF.json"), profileText("Bad name"));
    WriteFile(Path("caf\xC3\xA9.json"), profileText("Cafe"));
    EXPECT_EQ(agent.loadProfiles(dir),
              (std::vector<std::string>{"bad\xEF\xBF\xBD.json: the file name is not valid UTF-8"}));
    // The name that is valid UTF-8 loads, with its stem as the source. The rejected file's profile
    // never enters the list.
    EXPECT_EQ(sourcesOf(agent.profiles), (std::vector<std::string>{"caf\xC3\xA9", "builtin-0"}));
}

TEST_F(NeuroProfiles, TwoFilesOfOneGameNameAreBothKeptInVisitingOrder)
{
    WriteFile(Path("first.json"), profileText("Tempest 2000", R"(["A"])"));
    WriteFile(Path("second.json"), profileText("Tempest 2000", R"(["B"])"));
    EXPECT_TRUE(agent.loadProfiles(dir).empty());
    std::vector<std::string> order = listingOrder(dir);
    // Neither file is dropped for sharing a game name with the other. Both replace the built-in
    // profile, which is absent from the list, and they keep the order in which the directory
    // listed them.
    EXPECT_EQ(sourcesOf(agent.profiles), order);
}

TEST_F(NeuroProfiles, LoadingForgetsTheProfileInUseAndTheFollowedGame)
{
    cx::neuro::GameState state;
    state.loaded = true;
    state.title = "Tempest 2000";
    state.crc = 7;
    // The key is built as title|crc, so title "Tempest 2000" with crc 7 gives "Tempest 2000|7".
    agent.followGame(state);
    ASSERT_NE(agent.actions.profile(), nullptr);
    ASSERT_EQ(agent.gameKey, "Tempest 2000|7");

    WriteFile(Path("tempest.json"), profileText("Tempest 2000", R"(["Tempest 2000"])"));
    EXPECT_TRUE(agent.loadProfiles(dir).empty());
    EXPECT_EQ(agent.actions.profile(), nullptr);
    // The key is set to a single 0x01 character, unlike any title|crc key, so the next followGame
    // call treats the game as new.
    EXPECT_EQ(agent.gameKey, std::string(1, '\x01'));

    // The next look at the game matches it against the new list.
    agent.followGame(state);
    ASSERT_NE(agent.actions.profile(), nullptr);
    // The reload picked the user file, which shows the profile was chosen again from the new list.
    EXPECT_EQ(agent.actions.profile()->source, "tempest");
}

}  // namespace neuroprofilestest
